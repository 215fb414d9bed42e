#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velm {

class ApplicationState;
class DeepLinkEnvironment;

/// Carries out the links other programs open: velmorandine:// and
/// velmorandine-debug:// commands (record, mode, settings, the coding-agent
/// hook's agent-* links) and file:// URLs. Links come from anyone who can
/// open a URL, so a link may only name a known mode, and an agent link only
/// wakes the agent inbox (it never shows, hides or answers a request);
/// anything else is refused and logged. Query contents never reach the log.
/// Main thread only.
class DeepLinkHandler : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    /// `agentExchangeFolder`: the private folder the hook program and the
    /// companion share. `now`: the wall clock unless given.
    DeepLinkHandler(DeepLinkEnvironment& environment, const ApplicationState& state, QString agentExchangeFolder,
                    Clock now = {}, QObject* parent = nullptr);

    /// velmorandine-agent in the per-user runtime folder, where the hook
    /// program writes.
    static QString defaultAgentExchangeFolder();
    /// The link without its scheme prefix; a file URL stays whole.
    static QString actionString(const QString& url);

    /// Handles the links in order; some actions end the call early.
    void openUrls(const QStringList& urls);
    void openUrl(const QString& url) { openUrls({url}); }

    /// velmorandine-debug://debug opens the developer's debug window only in
    /// a build that has it (`built`) and while the user has turned the
    /// developer tools on (`enabledByUser`, read at each link; none: off).
    /// Any other time the link is refused, so a page or a program cannot
    /// open the window on a user who never asked for it.
    void acceptDebugWindowLink(bool built, std::function<bool()> enabledByUser = {})
    {
        m_debugWindowBuilt = built;
        m_developerToolsEnabled = std::move(enabledByUser);
    }
    /// The user default that turns the developer tools on.
    static constexpr auto kDeveloperToolsEnabledKey = "developerToolsEnabled";

    /// Desktops repeat a bound command while its key is held: first after
    /// the key's repeat delay, then at its repeat rate. The same record link
    /// again within kKeyRepeatWindowMs of a press, and then within
    /// kKeyRepeatIntervalMs of the last repeat, is such a repeat and is
    /// ignored: one press of any length runs the link once, and a press
    /// after the key was let go counts again.
    static constexpr qint64 kKeyRepeatWindowMs = 700;
    static constexpr qint64 kKeyRepeatIntervalMs = 150;

    /// When the last link arrived; none before the first.
    std::optional<QDateTime> lastDeeplinkActivation() const { return m_lastDeeplinkActivation; }

signals:
    /// A link arrived (before it is handled).
    void linkActivated(const QDateTime& at);
    /// velmorandine-debug://debug arrived in a build with the debug window.
    void debugWindowRequested();

private:
    /// False: the remaining links of the call are dropped.
    bool handle(const QString& url, const QString& action);
    bool switchMode(const QString& action);
    void handleAgentInstalled(const QString& url);
    void handleFile(const QString& url, const QString& action);

    QCoro::Task<void> runRecordAction(QString action);
    bool isKeyRepeat(const QString& url, const QDateTime& at);
    QCoro::Task<void> runTranscribeFile(QString url);

    DeepLinkEnvironment& m_environment;
    const ApplicationState& m_state;
    QString m_agentExchangeFolder;
    Clock m_now;
    std::optional<QDateTime> m_lastDeeplinkActivation;
    QString m_lastRecordLink;
    QDateTime m_lastRecordLinkAt;
    bool m_recordLinkRepeating = false;
    bool m_debugWindowBuilt = false;
    std::function<bool()> m_developerToolsEnabled;
};

} // namespace velm
