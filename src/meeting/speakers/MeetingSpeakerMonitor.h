#pragma once

#include "meeting/speakers/MeetingParticipant.h"
#include "meeting/speakers/MeetingSpeakerPlatform.h"
#include "meeting/speakers/MeetingSpeakerTimeline.h"

#include <QObject>

#include <memory>
#include <optional>

namespace velm {

/// Follows the call application the user is in while a meeting records:
/// one capture per poll on a serial poll queue (polls never overlap; a
/// generation drops results that arrive after a reset or a stop), every
/// 3 s while nobody is known or heard, every second while a known roster
/// is heard. Publishes the roster, the host service, the user's own name,
/// the last capture's diagnosis and the speaking timeline. Withholds rather
/// than guesses: several hosts with participants give empty observations.
/// Main thread only.
class MeetingSpeakerMonitor final : public QObject {
    Q_OBJECT
public:
    static constexpr double kFastInterval = 1.0;
    static constexpr double kSlowInterval = 3.0;
    static constexpr double kAudioQuietSeconds = 2.5;
    static constexpr int kEmptyPollsBeforeClearing = 3;

    explicit MeetingSpeakerMonitor(MeetingSpeakerPlatform& platform, QObject* parent = nullptr);
    ~MeetingSpeakerMonitor() override;

    /// At launch: follows the running applications from now on. Once.
    void start();
    /// After every change of the recording state: true while recording.
    void setMeetingActive(bool active);
    /// When a meeting starts: a new timeline, no host, no own name.
    void resetForNewMeeting();
    /// The louder of the meeting's levels is above 0.04.
    void noteAudioActivity();
    /// An application started, quit or came to the front.
    void workspaceChanged() { refreshPolling(); }

    const QList<MeetingParticipant>& participants() const { return m_participants; }
    const std::optional<QString>& appName() const { return m_appName; }
    const QString& captureStatus() const { return m_captureStatus; }
    const QList<MeetingSpeakerSpan>& spans() const { return m_spans; }
    const QList<MeetingSpeakerSpan>& spansIncludingOpen() const { return m_spansIncludingOpen; }
    const std::optional<QString>& selfName() const { return m_selfName; }
    double currentInterval() const { return m_currentInterval; }
    bool isPolling() const { return m_isPolling; }

signals:
    void participantsChanged();
    void appNameChanged();
    void captureStatusChanged();
    void spansChanged();
    void spansIncludingOpenChanged();
    void selfNameChanged();

private:
    struct Host {
        MeetingApp app;
        qint32 processID;
    };
    struct PollResult {
        std::optional<MeetingAXCapture> capture;
        QString diagnostic;
        QList<MeetingParticipant> participants;
        bool isReliable = true;
    };

    void refreshPolling();
    void pollNow();
    void setPollInterval(double seconds);
    bool hasRunningMeetingApp();
    /// Poll queue: reads only its arguments and the platform.
    static PollResult capturePoll(MeetingSpeakerPlatform& platform, std::optional<Host> host);
    void applyPoll(const PollResult& result, int generation);
    void applyRoster(const QList<MeetingParticipant>& roster, const QDateTime& at, bool reliable);
    void publishSpans();
    void setParticipants(const QList<MeetingParticipant>& participants);
    void setAppName(const std::optional<QString>& name);
    void setSelfName(const std::optional<QString>& name);
    void setCaptureStatus(const QString& status);
    double secondsSinceAudio();
    /// Logs "polling on" or "polling off" with its reason when that differs
    /// from the last line (a new application name alone is no change).
    void logPollingState(const QString& state, const QString& reason);

    MeetingSpeakerPlatform& m_platform;
    QList<MeetingParticipant> m_participants;
    std::optional<QString> m_appName;
    QString m_captureStatus = QStringLiteral("Waiting for accessibility capture");
    QList<MeetingSpeakerSpan> m_spans;
    std::optional<QString> m_selfName;
    QList<MeetingSpeakerSpan> m_spansIncludingOpen;
    std::unique_ptr<MeetingSpeakerTimer> m_timer;
    /// Linux tells of no application launches: while a meeting records and
    /// polling is off, the running applications are looked at again on this timer.
    std::unique_ptr<MeetingSpeakerTimer> m_workspaceWatch;
    double m_currentInterval = 0;
    bool m_started = false;
    bool m_isPolling = false;
    int m_generation = 0;
    MeetingSpeakerTimeline m_timeline;
    std::optional<Host> m_activeHost;
    int m_consecutiveEmptyPolls = 0;
    bool m_isMeetingActive = false;
    /// The polling state last written to the log, within this meeting.
    std::optional<QString> m_loggedPollingState;
    std::optional<QDateTime> m_lastAudioActivityAt;
    /// Results that land after the monitor is gone are dropped.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velm
