/*
 * Walks a fixed list of commands for the requested panel, looks each program up and starts the
 * first that can be found and launched. Lookup and launch go through two replaceable functions,
 * which open() calls without knowing how they work.
 */
#include "platform/linux/ProgramSettingsLauncher.h"

#include "util/Logger.h"

#include <QProcess>
#include <QStandardPaths>

namespace velm {

// An empty function selects the default: a search of the executable path, or a detached QProcess
// that outlives this program.
ProgramSettingsLauncher::ProgramSettingsLauncher(Finder find, Starter start)
    : m_find(find ? std::move(find) : Finder([](const QString& program) {
          return QStandardPaths::findExecutable(program);
      })),
      m_start(start ? std::move(start) : Starter([](const QString& path, const QStringList& arguments) {
          return QProcess::startDetached(path, arguments);
      }))
{
}

QList<ProgramSettingsLauncher::Command> ProgramSettingsLauncher::candidates(Panel panel)
{
    switch (panel) {
    case Panel::sound:
        return {{QStringLiteral("gnome-control-center"), QStringLiteral("sound")},
                {QStringLiteral("systemsettings"), QStringLiteral("kcm_pulseaudio")},
                {QStringLiteral("pavucontrol")}};
    case Panel::accessibility:
        return {{QStringLiteral("gnome-control-center"), QStringLiteral("universal-access")},
                {QStringLiteral("systemsettings"), QStringLiteral("kcm_access")}};
    }
    return {};
}

bool ProgramSettingsLauncher::open(Panel panel)
{
    for (const Command& command : candidates(panel)) {
        const QString path = m_find(command.first());
        if (path.isEmpty())
            continue;
        // The first element is the program and the rest its arguments, so pavucontrol gets an
        // empty list. A failed start moves on to the next candidate.
        if (m_start(path, command.mid(1)))
            return true;
        logErrorMessage(QStringLiteral("Could not start ") + path);
    }
    logMessage(panel == Panel::sound ? "No sound settings program is installed"
                                     : "No accessibility settings program is installed");
    return false;
}

} // namespace velm
