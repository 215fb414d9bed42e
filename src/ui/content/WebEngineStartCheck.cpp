/*
 * Decides whether Chromium's sandbox would stop the web engine from starting. One step collects
 * the process's state into a plain struct; the other judges only that struct, so it can be run on
 * any made-up conditions.
 */
#include "ui/content/WebEngineStartCheck.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <unistd.h>

namespace velm {

namespace {

bool hasNoSandboxSwitch(const QStringList& switches)
{
    for (const QString& item : switches) {
        // Matches the bare switch or one with a value; a longer name that merely begins the same
        // way does not count.
        if (item == QLatin1String("--no-sandbox") || item.startsWith(QLatin1String("--no-sandbox=")))
            return true;
    }
    return false;
}

} // namespace

WebEngineStartConditions WebEngineStartConditions::current()
{
    WebEngineStartConditions conditions;
    conditions.runsAsRoot = ::geteuid() == 0;
    conditions.sandboxDisabledByEnvironment = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
    // A variable that is set but empty still yields a value, and so still displaces the program's
    // arguments below.
    if (qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        conditions.chromiumFlags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS");
    // QCoreApplication::arguments() needs an application object; before one exists the list stays
    // empty.
    if (QCoreApplication::instance())
        conditions.arguments = QCoreApplication::arguments();
    return conditions;
}

std::optional<QString> webEngineStartBlocker(const WebEngineStartConditions& conditions)
{
    if (!conditions.runsAsRoot || conditions.sandboxDisabledByEnvironment)
        return std::nullopt;
    QStringList switches;
    if (conditions.chromiumFlags) {
        switches = conditions.chromiumFlags->split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    } else {
        // Only what follows the marker counts: a --no-sandbox placed before it, or without any
        // marker, is ignored.
        const qsizetype marker = conditions.arguments.indexOf(QStringLiteral("--webEngineArgs"));
        if (marker >= 0)
            switches = conditions.arguments.mid(marker + 1);
    }
    if (hasNoSandboxSwitch(switches))
        return std::nullopt;
    return QCoreApplication::translate("velm::HtmlViewModule",
                                       "The web engine cannot start while the application runs as the root user, "
                                       "so messages are shown as plain text. Run the application as your own user.");
}

} // namespace velm
