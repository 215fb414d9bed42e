#include "ui/content/WebEngineSwitches.h"

#include <QRegularExpression>
#include <QStringList>

#include <utility>

namespace velm {

namespace {

bool hasSwitch(const QStringList& switches, QLatin1String name)
{
    for (const QString& item : switches) {
        if (item == name || item.startsWith(name + QLatin1Char('=')))
            return true;
    }
    return false;
}

} // namespace

QString chromiumFlagsForHtmlViews(const WebEngineStartConditions& conditions)
{
    // Each added unless given: one renderer, the low-memory mode, and no
    // extensions (the engine's built-in ones serve its PDF viewer, which the
    // pages turn off).
    const std::pair<QLatin1String, QLatin1String> added[] = {
        {QLatin1String("--renderer-process-limit"), QLatin1String("=1")},
        {QLatin1String("--enable-low-end-device-mode"), QLatin1String()},
        {QLatin1String("--disable-extensions"), QLatin1String()},
    };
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
    for (const auto& [name, value] : added) {
        if (!hasSwitch(switches, name))
            switches << QString(name) + value;
    }
    return switches.join(QLatin1Char(' '));
}

} // namespace velm
