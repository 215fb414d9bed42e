#include "platform/Pasteboard.h"

namespace velm {

PasteboardItem textPasteboardItem(const QString& text)
{
    return PasteboardItem{{{QStringLiteral("text/plain"), text.toUtf8()}}};
}

} // namespace velm
