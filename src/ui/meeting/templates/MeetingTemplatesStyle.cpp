/*
 * Replaces an empty icon name, or one without a symbol resource, by the document symbol.
 */
#include "ui/meeting/templates/MeetingTemplatesStyle.h"

#include "ui/kit/SymbolIcons.h"

namespace velm::MeetingTemplatesStyle {

QString displayedIcon(const QString& iconName)
{
    if (iconName.isEmpty() || SymbolIcons::resourcePath(iconName).isEmpty())
        return QStringLiteral("doc.text");
    return iconName;
}

} // namespace velm::MeetingTemplatesStyle
