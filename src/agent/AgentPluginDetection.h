#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

/// Where the coding agents keep their files: the home folder and the
/// environment the agent folders are taken from (CODEX_HOME, DSH_HOME,
/// GROK_HOME). The detectors only read; every missing, unreadable, huge or
/// malformed file makes them answer false or none. Any thread.
class AgentPluginDetection {
public:
    explicit AgentPluginDetection(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());

    QString home() const { return m_home; }
    const QProcessEnvironment& environment() const { return m_environment; }
    /// The folder named by `environmentKey` when it is set and not empty,
    /// else `defaultPath` under the home folder. Read afresh at every call.
    QString agentHome(const QString& environmentKey, const QString& defaultPath) const;

    /// The first executable of: the known paths under the home folder, the
    /// system program folders, every Node version under ~/.nvm.
    bool isCLIInstalled(const QString& binaryName, const QStringList& knownPaths) const;

    bool claudeCodePluginInstalled() const;
    bool openCodePluginInstalled(const QString& configDirectory = {}) const;
    std::optional<QString> openCodeInstalledVersion(const QString& configDirectory = {},
                                                    const QString& cacheDirectory = {}) const;
    bool codexPluginEnabled() const;
    bool codexHookInstalled() const;
    bool piPackageInstalled() const;
    bool grokHookInstalled() const;
    bool deepSeekPluginInstalled() const;

    /// Version order of the plugin packages: numeric parts split at ".",
    /// pieces that are not numbers dropped, missing parts count as 0.
    static bool isVersionOlder(const QString& version, const QString& than);
    /// A hook command that runs our hook program for `agentKind` ("claude",
    /// "codex", "grok"): "…/brontel codex", also with the program's other
    /// spelling and the environment markers earlier installs used.
    static bool isBrontelHookCommand(const QString& command, const QString& agentKind);

    /// Agent configuration files larger than this are not ours to read.
    static constexpr qint64 kConfigSizeLimit = qint64(4) << 20;

private:
    QString m_home;
    QProcessEnvironment m_environment;
};

} // namespace velm
