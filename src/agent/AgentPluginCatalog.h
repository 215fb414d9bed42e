#pragma once

#include "agent/AgentPlugin.h"
#include "agent/AgentPluginDetection.h"
#include "agent/InstallProcess.h"

#include <QCoroTask>
#include <QPointer>
#include <QProcessEnvironment>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace velm {

class HttpClient;
class SerialExecutor;

/// How an agent is found and how our hook gets into it.
struct AgentPluginDefinition {
    QString id;
    QString name;
    QString cliBinaryName;
    /// Under the home folder, tried in this order.
    QStringList cliKnownPaths;
    std::function<bool(const AgentPluginDetection&)> detectPluginInstalled;
    std::function<std::optional<QString>(const AgentPluginDetection&)> detectInstalledVersion;
    /// The package path of the newest published plugin under the package
    /// registry ("/@velmorandine/opencode/latest"); empty: never looked up.
    QString latestVersionPath;
    /// The agent word of the shipped hook install ("claude", "codex",
    /// "grok"); empty: no install on this system.
    QString hookAgent;
};

/// One agent of the catalog. Its detection reads the agent's files on the
/// catalog's worker thread. The install runs the shipped hook script
/// through the login shell in a process group of its own with no input,
/// ended as a whole when it outlives its time limit or is cancelled. Main
/// thread.
class AgentPluginEntry final : public AgentPlugin {
    Q_OBJECT
public:
    struct Setup {
        QProcessEnvironment environment;
        QString hookScript;
        QString brontel;
        std::chrono::milliseconds installTimeLimit;
        QUrl packageRegistry;
        HttpClient* http = nullptr;
        /// Where the detection runs; outlives the entry.
        SerialExecutor* scanner = nullptr;
    };

    AgentPluginEntry(AgentPluginDefinition definition, const Setup& setup, QObject* parent = nullptr);
    ~AgentPluginEntry() override;

    QString id() const override { return m_definition.id; }
    QString name() const override { return m_definition.name; }
    bool cliInstalled() const override { return m_cliInstalled; }
    bool pluginInstalled() const override { return m_pluginInstalled; }
    bool isInstalling() const override { return bool(m_process); }
    QString installedVersion() const override { return m_installedVersion.value_or(QString()); }
    QString latestVersion() const override { return m_latestVersion.value_or(QString()); }
    std::optional<qint64> runningProcessId() const override;
    bool installAvailable() const override { return !m_definition.hookAgent.isEmpty(); }
    QString installError() const override { return m_installError; }

    void install() override;
    void refresh() override;
    void cancelInstall() override;

    /// A newest-version look-up is on its way.
    bool isLookingUpLatestVersion() const { return m_lookups > 0; }
    /// A detection started by refresh() has not published its result yet.
    bool isRefreshing() const { return m_scanning; }
    /// The shell line that installs the hook; empty when there is no install.
    QString installCommand() const;
    /// The login shell for `command`, not interactive (an rc file that
    /// prompts cannot stall it): $SHELL when it is one we know how to call
    /// (fish gets -l -c, the sh family -lc), else /bin/sh -lc.
    static std::pair<QString, QStringList> loginShellInvocation(const QString& command,
                                                                const QProcessEnvironment& environment);

private:
    struct Detected;
    QCoro::Task<void> scan();
    void publish(const Detected& detected);
    void finishInstall(int exitCode, bool crashed);
    QCoro::Task<void> lookUpLatestVersion(QUrl url);
    void endOverlongInstall();

    AgentPluginDefinition m_definition;
    Setup m_setup;
    bool m_cliInstalled = false;
    bool m_pluginInstalled = false;
    std::optional<QString> m_installedVersion;
    std::optional<QString> m_latestVersion;
    int m_lookups = 0;
    bool m_scanning = false;
    bool m_rescanWanted = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QString m_installError;
    /// An install still running when the entry goes is killed, not waited for.
    OwnedInstallProcess m_process;
    QTimer* m_limit;
    bool m_timedOut = false;
};

/// The coding agents we know, in display order: Claude Code, OpenCode,
/// Codex, Pi, Grok and DeepSeek. Main thread.
class AgentPluginCatalog final : public AgentPluginInstaller {
public:
    struct Options {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        /// The shipped hook install script; defaultHookScript() when empty.
        QString hookScript;
        /// The hook program the entries run; defaultBrontel() when empty.
        QString brontel;
        std::chrono::milliseconds installTimeLimit = std::chrono::minutes(5);
        /// Where the newest published plugin versions are looked up.
        QUrl packageRegistry = QUrl(QStringLiteral("https://registry.npmjs.org"));
    };

    AgentPluginCatalog();
    explicit AgentPluginCatalog(Options options);
    ~AgentPluginCatalog() override;

    QList<AgentPlugin*> agents() const override;
    AgentPluginEntry* entry(const QString& id) const;

    static QList<AgentPluginDefinition> knownAgents();
    /// Beside the program in the build tree, else the install's share folder.
    static QString defaultHookScript();
    /// brontel beside the program, else the install prefix's bin.
    static QString defaultBrontel();

private:
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<SerialExecutor> m_scanner;
    QList<AgentPluginEntry*> m_entries;
    std::unique_ptr<QObject> m_owner;
};

} // namespace velm
