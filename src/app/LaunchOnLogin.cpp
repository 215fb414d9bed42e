/*
 * Keeps an autostart desktop entry that starts the program at login. That file is the state
 * itself: isEnabled reads it back, and setEnabled deletes or rewrites it, so an entry switched off
 * by another tool reads as disabled. The Exec line gets the program path through execValue, and
 * applyAtLaunch compares the stored preference with the file.
 */
#include "app/LaunchOnLogin.h"

#include "app/DesktopEntryIcon.h"
#include "app/ProgramCommand.h"
#include "util/Logger.h"
#include "util/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace velm {

namespace {

QString defaultAutostartFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart"));
}

void reportFailure(const char* action, const QString& description)
{
    const std::runtime_error error(description.toStdString());
    logError(QStringLiteral("Failed to %1 launch at login: %2").arg(QLatin1String(action), description), error);
}

} // namespace

LaunchOnLogin::LaunchOnLogin(QString autostartFolder, QString executable)
    : m_folder(autostartFolder.isEmpty() ? defaultAutostartFolder() : std::move(autostartFolder)),
      m_executable(executable.isEmpty() ? ProgramCommand::path() : std::move(executable))
{
}

QString LaunchOnLogin::entryPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("velmorandine.desktop"));
}

QString LaunchOnLogin::execValue(const QString& program)
{
    // Inside double quotes, ", `, $ and \ take a backslash; the value itself
    // then escapes each backslash again, and % is doubled for field codes.
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = false;
    QString quoted;
    for (const QChar c : program) {
        if (kReserved.contains(c))
            needsQuotes = true;
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    if (needsQuotes)
        quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // Comes after the quoting, so that the backslashes added there are doubled too. The path
    // /opt/a b$c/5% leaves the loop as /opt/a b\$c/5%, gets double quotes for its space and dollar
    // sign, and ends as "/opt/a b\\$c/5%%".
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

bool LaunchOnLogin::isEnabled() const
{
    // A missing or unreadable entry counts as disabled.
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(file.readAll());
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Dropping the spaces lets "Hidden = true" match as well as "Hidden=true".
        line = line.trimmed().remove(QLatin1Char(' '));
        if (line.compare(QLatin1String("Hidden=true"), Qt::CaseInsensitive) == 0 ||
            line.compare(QLatin1String("X-GNOME-Autostart-enabled=false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

void LaunchOnLogin::setEnabled(bool enabled)
{
    const QString path = entryPath();
    if (!enabled) {
        // Disabling when no entry exists is a silent success.
        if (QFile::exists(path) && !QFile::remove(path))
            reportFailure("disable", QStringLiteral("could not remove ") + path);
        return;
    }
    if (isEnabled())
        QFile::remove(path); // registered anew below; a failure here is ignored
    if (!QDir().mkpath(m_folder)) {
        reportFailure("enable", QStringLiteral("could not create ") + m_folder);
        return;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        reportFailure("enable", file.errorString());
        return;
    }
    // Both values go into one arg() call, which substitutes them in a single pass: a percent sign
    // followed by a digit in the program path is not taken for a placeholder.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Velmorandine\n"
                                         "Comment=Voice input for the desktop\n"
                                         "Exec=%1\n"
                                         "Icon=%2\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execValue(m_executable), DesktopEntryIcon::value(m_executable));
    // The result needs no check here: QSaveFile remembers a write error and commit() then fails,
    // leaving any file already at the path as it was.
    file.write(entry.toUtf8());
    if (!file.commit())
        reportFailure("enable", file.errorString());
}

void LaunchOnLogin::applyAtLaunch(UserDefaults& defaults)
{
    if (defaults.boolValue(kLaunchOnLoginKey) && !isEnabled())
        setEnabled(true);
    // Written on every call, whatever the preference says. Code that tells a first launch by this
    // key has to read it before this runs.
    defaults.setValue(kHasLaunchedBeforeKey, true);
}

} // namespace velm
