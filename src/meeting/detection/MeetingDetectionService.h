#pragma once

#include "meeting/detection/MeetingCallDecisions.h"
#include "meeting/detection/MeetingEndReminder.h"
#include "meeting/detection/MeetingSuggestions.h"

#include <QObject>
#include <QThread>

#include <mutex>

namespace velm {

class AudioClients;
class MeetingCallPresenceReader;
class MeetingManualAccessibility;
class MicrophoneUseReader;
class SerialExecutor;
class UserDefaults;

/// The confirmed call as the meeting toast reads it.
struct MeetingConfirmedCallSignal {
    QString hostBundleID;
    std::optional<QString> meetingCode; ///< Google Meet's code, lower case.
    bool operator==(const MeetingConfirmedCallSignal&) const = default;
};

/// Notices calls and offers to record them: watches which applications hold
/// the microphone, asks their accessibility trees whether a call is joined,
/// confirms calls after short holds, then prompts or starts the meeting, and
/// reminds once per recording when the meeting seems over. Its state lives on
/// a detection thread; trees are read on a presence thread; the properties,
/// callbacks and entry points below are main thread.
class MeetingDetectionService : public QObject {
    Q_OBJECT
public:
    static constexpr auto kModeKey = "meetingDetectionMode";
    static constexpr double kPollSeconds = 1.0;
    static constexpr double kBrowserRefreshSeconds = 30.0;

    struct Dependencies {
        UserDefaults* defaults = nullptr;
        AudioClients* audioClients = nullptr; ///< Called on the detection thread only.
        const class ProcessAttribution* attribution = nullptr;
        int64_t ownProcessID = 0;
        QString ownBundleIdentifier;
        /// Applications that open https addresses (detection thread).
        std::function<QSet<QString>()> installedBrowsers;
        /// Identifiers of the running applications (detection thread).
        std::function<QStringList()> runningBundleIDs;
        MeetingCallPresenceReader* presence = nullptr;
        MeetingManualAccessibility* holds = nullptr;
        MeetingSuggestionPorts* ports = nullptr;
        /// None: the system clock and Qt timers on the detection thread.
        MeetingDetectionTimers* timers = nullptr;
    };

    explicit MeetingDetectionService(Dependencies deps, QObject* parent = nullptr);
    ~MeetingDetectionService() override;

    std::function<void(const MeetingDetectionSuggestion&)> onSuggest;
    std::function<void()> onMeetingSeemsOver;
    std::function<void()> onWithdrawEndReminder;
    std::function<void()> onWithdraw;

    MeetingDetectionMode detectionMode() const;
    /// Whether the user has chosen a mode: a value stored under the key,
    /// not the registered "off". Main thread or any; no side effects.
    bool hasStoredMode() const;
    static bool hasStoredMode(const UserDefaults& defaults);
    /// Registers "off" as the mode read while nothing is stored (the
    /// service does it when it is made).
    static void registerModeDefault(UserDefaults& defaults);
    /// Follows the mode from now on; listens unless it is off.
    void start();
    void stop();
    void meetingRecordingDidStart(const QDateTime& at);
    void meetingRecordingDidEnd();
    void dismissPrompt();
    bool calendarNudge(const CalendarEvent& event);
    QCoro::Task<bool> startMeetingFromSuggestion(MeetingDetectionSuggestion suggestion, bool automatic, bool reveal);

    const std::optional<MeetingDetectionSuggestion>& activeSuggestion() const;
    const std::optional<MeetingConfirmedCallSignal>& confirmedCall() const { return m_confirmedCall; }
    bool isListening() const;

    /// Runs `job` on the detection thread and waits (tests only).
    void runOnDetectionThread(const std::function<void()>& job);

signals:
    void activeSuggestionChanged();
    void confirmedCallChanged();

private:
    struct PresenceInputs {
        QMap<QString, bool> hosts;
        QSet<QString> micHosts;
        QDateTime at;
    };
    void post(std::function<void()> job);
    void postToMain(std::function<void()> job);
    // Detection thread.
    void beginListening();
    void endListening();
    void poll();
    void scanMicrophoneUse();
    void refreshBrowsers(bool log);
    std::vector<struct MicrophoneUser> readMicrophoneUsers();
    QSet<QString> currentMicHosts();
    void requestPresenceRead(const QMap<QString, bool>& hosts, const QSet<QString>& micHosts);
    void applyPresenceRead(uint64_t sequence, const MeetingPresenceRead& read);
    void publishConfirmedCall();
    void clearDismissalIfReleased(const QSet<QString>& holders);
    void recordDismissal();
    void mirrorDismissal();

    Dependencies m_deps;
    QThread m_thread;
    QObject* m_context = nullptr; ///< Lives on the detection thread.
    std::unique_ptr<MeetingDetectionTimers> m_ownTimers;
    std::unique_ptr<SerialExecutor> m_presenceThread;
    std::unique_ptr<MicrophoneUseReader> m_reader;
    std::unique_ptr<MeetingCallDecisions> m_decisions;
    std::unique_ptr<MeetingDetectionJob> m_pollJob;
    std::unique_ptr<MeetingEndReminder> m_reminder;
    std::unique_ptr<MeetingSuggestions> m_suggestions;
    bool m_observing = false;

    // Detection thread state.
    bool m_running = false;
    QSet<QString> m_browsers;
    QDateTime m_browsersRefreshed;
    uint64_t m_sequence = 0;
    bool m_readInFlight = false;
    std::optional<PresenceInputs> m_lastRead;
    QSet<QString> m_lastLoggedUnattributed;

    mutable std::mutex m_mirrorMutex;
    std::optional<QString> m_dismissedMirror;
    bool m_runningMirror = false;

    std::optional<MeetingConfirmedCallSignal> m_confirmedCall;
};

} // namespace velm
