#include "ui/content/WebEngineSwitches.h"

#include <QRegularExpression>
#include <QStringList>

namespace velm {

QString chromiumFlagsWithOneRenderer(const WebEngineStartConditions& conditions)
{
    const QLatin1String limit("--renderer-process-limit");
    QStringList switches;
    if (conditions.chromiumFlags) {
        switches = conditions.chromiumFlags->split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    } else {
        const qsizetype marker = conditions.arguments.indexOf(QStringLiteral("--webEngineArgs"));
        if (marker >= 0) {
            for (const QString& argument : conditions.arguments.mid(marker + 1)) {
                // The variable is split at white space, except inside quotes.
                switches << (argument.contains(QRegularExpression(QStringLiteral("\\s")))
                                 ? QLatin1Char('"') + argument + QLatin1Char('"')
                                 : argument);
            }
        }
    }
    bool limited = false;
    for (const QString& item : switches)
        limited = limited || item == limit || item.startsWith(limit + QLatin1Char('='));
    if (!limited)
        switches << limit + QStringLiteral("=1");
    return switches.join(QLatin1Char(' '));
}

} // namespace velm
