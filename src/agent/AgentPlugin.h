#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace velm {

/// One coding agent as the plugin rows see it: whether its command-line
/// program and our hook plugin are installed, which plugin versions are
/// installed and latest, and its install. Main thread.
class AgentPlugin : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// A short lower-case identifier ("claude-code", "codex").
    virtual QString id() const = 0;
    virtual QString name() const = 0;
    virtual bool cliInstalled() const = 0;
    virtual bool pluginInstalled() const = 0;
    virtual bool isInstalling() const = 0;
    /// Empty when unknown.
    virtual QString installedVersion() const = 0;
    virtual QString latestVersion() const = 0;
    /// The process id of the running install; none when none runs.
    virtual std::optional<qint64> runningProcessId() const = 0;
    /// This system has an install for the agent; when not, the row only
    /// shows what is detected.
    virtual bool installAvailable() const { return true; }
    /// Why the last install failed, for the user; empty after a success.
    virtual QString installError() const { return {}; }

    /// Starts the install unless one runs.
    virtual void install() = 0;
    /// Detects the program, the plugin and the versions again.
    virtual void refresh() = 0;
    /// Ends the running install with every program it started; nothing when none runs.
    virtual void cancelInstall() = 0;

    /// The installed plugin is older than the latest one. Versions compare
    /// by number, part by part; one that does not parse gives false.
    bool hasUpdate() const { return isNewerPluginVersion(installedVersion(), latestVersion()); }
    static bool isNewerPluginVersion(const QString& installed, const QString& latest);

signals:
    /// Any of the values above changed.
    void changed();
};

/// The known coding agents, in display order. Main thread.
class AgentPluginInstaller {
public:
    virtual ~AgentPluginInstaller() = default;
    virtual QList<AgentPlugin*> agents() const = 0;
};

} // namespace velm
