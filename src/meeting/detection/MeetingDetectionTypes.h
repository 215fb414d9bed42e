#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

/// "meetingDetectionMode": anything but "prompt" or "autoStart" is off.
enum class MeetingDetectionMode { off, prompt, autoStart };
MeetingDetectionMode meetingDetectionModeFromString(const QString& stored);
QString meetingDetectionModeName(MeetingDetectionMode mode);

/// The meeting controller's state as detection reads it.
enum class MeetingSessionState { idle, recording, processing };
QString meetingSessionStateName(MeetingSessionState state);

/// One call a presence read found: its host application and what showed.
struct MeetingCallCandidate {
    QString bundleID;
    QString appName;
    bool isBrowser = false;
    std::optional<QString> meetingTitle;
    bool surfaceConfirmed = false;
    std::optional<QString> displayTitle;

    /// Host, "|", meeting title: which call a recording, dismissal or hold is about.
    QString identity() const { return bundleID + QLatin1Char('|') + meetingTitle.value_or(QString()); }
    bool operator==(const MeetingCallCandidate&) const = default;
};

/// What one application's accessibility tree says about a call.
struct MeetingPresenceResult {
    enum class Kind { joined, absent, noControls, unknown, left };
    struct Call {
        QString key;     ///< What identifies the call within its service.
        QString service; ///< The service's display name.
        std::optional<QString> title;
        bool operator==(const Call&) const = default;
    };
    Kind kind = Kind::unknown;
    std::optional<Call> call; ///< For `joined`.
    bool operator==(const MeetingPresenceResult&) const = default;
};

/// The answers of one presence read, handed back to the detection thread.
struct MeetingPresenceRead {
    QMap<QString, bool> hosts; ///< Host → is a browser.
    std::optional<QSet<QString>> microphoneTabTitles;
    std::optional<QSet<QString>> otherTabTitles;
    QSet<QString> micHosts;
    QList<QPair<QString, MeetingPresenceResult>> results; ///< In host order.
};

/// Who held the microphone, since when, and the last hold of each host that
/// let it go.
class MeetingMicrophoneEndEvidence {
public:
    struct Release {
        QDateTime began;
        QDateTime ended;
        bool operator==(const Release&) const = default;
    };

    void update(const QSet<QString>& holders, const QDateTime& now);
    /// Hosts whose release ended at least 60 s after the later of `since` and its start.
    QSet<QString> releasedHosts(const QDateTime& since) const;
    /// The first host, in text order, that held the microphone at least 60 s
    /// of the recording and let it go at least 0.5 s ago; hosts other than the
    /// confirmed call's are skipped while a call is confirmed.
    std::optional<QString> sustainedRelease(const QDateTime& recordingStart, const QDateTime& now,
                                            const std::optional<QString>& confirmedHost) const;
    void clearReleases() { m_releases.clear(); }
    void clear();
    const QMap<QString, QDateTime>& activeSince() const { return m_activeSince; }
    const QMap<QString, Release>& releases() const { return m_releases; }

private:
    QMap<QString, QDateTime> m_activeSince;
    QMap<QString, Release> m_releases;
};

/// A delayed job; destroying the handle cancels it.
class MeetingDetectionJob {
public:
    virtual ~MeetingDetectionJob() = default;
};

/// The detection thread's clock and delayed jobs; tests run them in fake time.
class MeetingDetectionTimers {
public:
    virtual ~MeetingDetectionTimers() = default;
    virtual QDateTime now() const = 0;
    /// Runs `job` on the detection thread after `seconds`, unless the handle goes first.
    virtual std::unique_ptr<MeetingDetectionJob> after(double seconds, std::function<void()> job) = 0;
};

} // namespace velm
