#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTimer;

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
    /// `startedAtMs`: when the command that sent them started
    /// (CLOCK_MONOTONIC milliseconds); -1 when it did not say, and their
    /// arrival counts instead.
    void openUrls(const QStringList& urls, qint64 startedAtMs = -1);
    void openUrl(const QString& url, qint64 startedAtMs = -1) { openUrls({url}, startedAtMs); }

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
    /// the key's repeat delay, then at its repeat rate, at regular intervals
    /// of the commands' start times. The same record link again at most
    /// kKeyRepeatGapMs after the last one of a running repeat is one of them
    /// and ignored. One that comes within kKeyRepeatDelayMaxMs of the last,
    /// outside a running repeat, may be a repeat's first or a new press:
    /// it is held for kPressConfirmMs, and is a repeat's first when the same
    /// link follows it at the repeat rate, else a press and run then. One
    /// press of any length runs the link once; a deliberate second press
    /// runs, however soon.
    static constexpr qint64 kKeyRepeatGapMs = 150;
    static constexpr qint64 kKeyRepeatDelayMaxMs = 1000;
    static constexpr int kPressConfirmMs = 400;

    /// True while a record link waits to be told apart from a repeat.
    bool pressPending() const { return m_pending.has_value(); }

    /// When the last link arrived; none before the first.
    std::optional<QDateTime> lastDeeplinkActivation() const { return m_lastDeeplinkActivation; }

signals:
    /// A link arrived (before it is handled).
    void linkActivated(const QDateTime& at);
    /// An agent's link arrived: the application comes forward for a request.
    void agentLinkActivated(const QDateTime& at);
    /// velmorandine-debug://debug arrived in a build with the debug window.
    void debugWindowRequested();

private:
    /// False: the remaining links of the call are dropped.
    bool handle(const QString& url, const QString& action);
    bool switchMode(const QString& action);
    void handleAgentInstalled(const QString& url);
    void handleFile(const QString& url, const QString& action);

    QCoro::Task<void> runRecordAction(QString action);
    /// Runs, holds or ignores a record link that started at `at`.
    void judgeRecordLink(const QString& url, const QString& action, qint64 at, bool fromCommand);
    void runPendingPress();
    QCoro::Task<void> runTranscribeFile(QString url);

    DeepLinkEnvironment& m_environment;
    const ApplicationState& m_state;
    QString m_agentExchangeFolder;
    Clock m_now;
    std::optional<QDateTime> m_lastDeeplinkActivation;
    /// The record links of the current press and its repeats.
    struct RecordSeries {
        QString url;
        bool fromCommand = false; ///< times are the commands' starts, not arrivals
        qint64 last = 0;
        bool repeating = false;
    };
    struct PendingPress {
        QString url;
        QString action;
        qint64 at = 0;
    };
    std::optional<RecordSeries> m_series;
    std::optional<PendingPress> m_pending;
    QTimer* m_pendingTimer = nullptr;
    qint64 m_startedAtMs = -1; ///< of the links being handled
    bool m_debugWindowBuilt = false;
    std::function<bool()> m_developerToolsEnabled;
};

} // namespace velm
