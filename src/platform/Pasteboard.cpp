/*
 * Supplies the default asynchronous backup, which runs backup() in place, and builds plain-text
 * items.
 */
#include "platform/Pasteboard.h"

namespace velm {

QCoro::Task<PasteboardBackup> Pasteboard::backupAsync()
{
    co_return backup();
}

PasteboardItem textPasteboardItem(const QString& text)
{
    return PasteboardItem{{{QStringLiteral("text/plain"), text.toUtf8()}}};
}

} // namespace velm
