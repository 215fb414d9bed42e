#pragma once

#include "agent/GrokBotStore.h"

#include <QCoroTask>
#include <QObject>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>
#include <span>

namespace velm {

class AgentCLIInstaller;
class AgentPromptDelivery;
class UserDefaults;

/// The desktop agent applications that can read the user's meetings through
/// the companion program, in display order.
enum class AgentMCPClient { grokBot, claudeDesktop, codex, cursor };

/// How one client is found on this desktop and named to the companion program.
struct AgentMCPClientInfo {
    AgentMCPClient client;
    const char* rawValue;
    const char* displayName;
    /// Finds and opens the application through ApplicationIdentity.
    const char* bundleIdentifier;
    /// The client argument of "velmorandine mcp install"; none for Grok Bot.
    const char* cliName;
};

/// Connects the companion command-line program to the desktop agent
/// applications as their MCP server: detection, the connected set, connect
/// and disconnect one client at a time. Main thread.
class AgentMCPManager : public QObject {
    Q_OBJECT
public:
    enum class OutcomeKind { installed, needsRestart, removed, failed, cliMissing };
    struct Outcome {
        OutcomeKind kind;
        AgentMCPClient client = AgentMCPClient::grokBot;
        bool disconnecting = false;
        /// What went wrong, for the user (failed only).
        QString message;
        bool operator==(const Outcome&) const = default;
    };

    struct Options {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        /// Desktop entry ids that are installed; the XDG application folders when empty.
        std::function<bool(const QString& desktopFileId)> hasDesktopEntry;
        /// Opens a link with one desktop entry; GIO when empty.
        std::function<bool(const QUrl& link, const QString& desktopFileId)> launchWith;
        /// Candidates of the companion program before the login shell; the
        /// usual places when empty.
        QStringList cliCandidates;
        /// This application's own program, never taken for the companion;
        /// /proc/self/exe and the installed path when empty.
        QStringList ownPrograms;
        std::chrono::milliseconds shellLimit = std::chrono::seconds(5);
        std::chrono::milliseconds commandLimit = std::chrono::seconds(60);
        /// After the command limit, how long the program may take to end
        /// before its group is killed.
        std::chrono::milliseconds terminateGrace = std::chrono::seconds(3);
        /// Opens a link with its scheme's default handler; GIO when empty.
        std::function<bool(const QUrl& link)> openLink;
        /// Grok Bot's store; GrokBotStore::defaultFolder() when empty.
        QString grokBotStore;
    };

    static constexpr auto kStoredClientsKey = "meetingAgentCLIClients";
    static constexpr auto kGrokBotPinnedKey = "meetingGrokBotPinnedID";

    AgentMCPManager(UserDefaults& defaults, AgentCLIInstaller& cliInstaller, Options options,
                    QObject* parent = nullptr);
    AgentMCPManager(UserDefaults& defaults, AgentCLIInstaller& cliInstaller);
    ~AgentMCPManager() override;

    static std::span<const AgentMCPClientInfo> clients();
    static const AgentMCPClientInfo& info(AgentMCPClient client);
    static std::optional<AgentMCPClient> clientFromRawValue(const QString& rawValue);

    QSet<AgentMCPClient> detected() const { return m_detected; }
    QSet<AgentMCPClient> connected() const { return m_connected; }
    bool hasRefreshed() const { return m_hasRefreshed; }
    std::optional<Outcome> lastOutcome() const { return m_lastOutcome; }
    std::optional<AgentMCPClient> busy() const { return m_busy; }
    bool isInstallingCLI() const { return m_installingCLI; }
    std::optional<QString> cliPath() const { return m_cliPath; }
    QList<GrokBot> grokBots() const { return m_grokBots; }
    /// The bot meetings open in; stored under kGrokBotPinnedKey.
    std::optional<QString> grokBotPinnedID() const;
    void setGrokBotPinnedID(const std::optional<QString>& id);
    /// Asks the views to show the bot chooser.
    bool showsGrokBotChooser() const { return m_showsGrokBotChooser; }
    void setShowsGrokBotChooser(bool shows);
    /// Reads the bots again and shows the chooser, or creates a bot when there is none.
    void reloadGrokBots();
    /// Asks Grok Bot to create a bot from its template; nothing when it cannot open.
    void createGrokBot();

    void refresh();
    void connectClient(AgentMCPClient client);
    void disconnectClient(AgentMCPClient client);
    /// Opens `link` in the client's application; false when it is not installed.
    bool open(const QUrl& link, AgentMCPClient client) const;

    /// Opens a finished meeting in the client's application with the prompt
    /// that tells the agent which meeting to read; false when the link did
    /// not open (logged).
    bool handOff(const QUuid& meeting, const std::optional<QString>& title, AgentMCPClient client);
    /// Finishes hand-offs inside the application (the paste and Return); none: links only.
    void setPromptDelivery(AgentPromptDelivery* delivery) { m_delivery = delivery; }

    /// The companion program: the usual places, then the login shell; this
    /// application's own program is never taken.
    QCoro::Task<std::optional<QString>> locateCLI();
    /// "command -v <name>" in the login shell, given up after the shell limit.
    QCoro::Task<std::optional<QString>> lookUpInLoginShell(QString name);
    /// Runs the companion program; the failure text, none on success. A run
    /// past the command limit is ended with its whole process group.
    QCoro::Task<std::optional<QString>> runCLI(QString path, QStringList arguments);
    bool configListsServer(AgentMCPClient client) const;
    QSet<AgentMCPClient> storedClients() const;
    void storeClients(const QSet<AgentMCPClient>& clients);

    /// Longest companion output shown to the user.
    static constexpr qsizetype kMaxMessageChars = 500;

signals:
    void changed();

private:
    QCoro::Task<void> runRefresh();
    QCoro::Task<void> runConnect(AgentMCPClient client);
    QCoro::Task<void> runDisconnect(AgentMCPClient client);
    bool isDesktopEntryInstalled(const AgentMCPClientInfo& info) const;
    bool isOwnProgram(const QString& path) const;
    QString home() const;

    UserDefaults& m_defaults;
    AgentCLIInstaller& m_cliInstaller;
    Options m_options;
    QSet<AgentMCPClient> m_detected;
    QSet<AgentMCPClient> m_connected;
    bool m_hasRefreshed = false;
    std::optional<Outcome> m_lastOutcome;
    std::optional<AgentMCPClient> m_busy;
    bool m_installingCLI = false;
    std::optional<QString> m_cliPath;
    AgentPromptDelivery* m_delivery = nullptr;
    QList<GrokBot> m_grokBots;
    bool m_showsGrokBotChooser = false;
    qint64 m_connectionRevision = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velm
