/*
 * Converts modes and states to and from their text, and keeps the evidence of who held the
 * microphone and for how long. Each update moves hosts between a map of current holds and a map of
 * finished ones, and the two queries measure the finished holds against a recording's start. Times
 * come from the caller, so nothing here reads a clock.
 */
#include "meeting/detection/MeetingDetectionTypes.h"

namespace velm {
namespace {

constexpr double kSustainedHoldSeconds = 60.0;
constexpr double kReleaseSettleSeconds = 0.5;

double secondsBetween(const QDateTime& from, const QDateTime& to)
{
    return double(from.msecsTo(to)) / 1000.0;
}

} // namespace

// The comparison is exact and case-sensitive, so "Prompt" or an empty string gives off.
MeetingDetectionMode meetingDetectionModeFromString(const QString& stored)
{
    if (stored == QLatin1String("autoStart"))
        return MeetingDetectionMode::autoStart;
    if (stored == QLatin1String("prompt"))
        return MeetingDetectionMode::prompt;
    return MeetingDetectionMode::off;
}

QString meetingDetectionModeName(MeetingDetectionMode mode)
{
    switch (mode) {
    case MeetingDetectionMode::prompt: return QStringLiteral("prompt");
    case MeetingDetectionMode::autoStart: return QStringLiteral("autoStart");
    case MeetingDetectionMode::off: break;
    }
    return QStringLiteral("off");
}

QString meetingSessionStateName(MeetingSessionState state)
{
    switch (state) {
    case MeetingSessionState::recording: return QStringLiteral("recording");
    case MeetingSessionState::processing: return QStringLiteral("processing");
    case MeetingSessionState::idle: break;
    }
    return QStringLiteral("idle");
}

// Keeps each host in one map at most. A hold seen first at 10:00:00 and missing at 10:01:10
// becomes a release of 70 s; if the host returns, that release is dropped and a new hold starts.
void MeetingMicrophoneEndEvidence::update(const QSet<QString>& holders, const QDateTime& now)
{
    for (auto it = m_activeSince.begin(); it != m_activeSince.end();) {
        if (holders.contains(it.key())) {
            ++it;
            continue;
        }
        m_releases.insert(it.key(), Release{it.value(), now});
        it = m_activeSince.erase(it);
    }
    for (const QString& host : holders) {
        if (!m_activeSince.contains(host))
            m_activeSince.insert(host, now);
        m_releases.remove(host);
    }
}

QSet<QString> MeetingMicrophoneEndEvidence::releasedHosts(const QDateTime& since) const
{
    QSet<QString> hosts;
    // Only time after `since` counts: a hold from 10:00:00 to 10:05:40 measured from 10:05:00
    // gives 40 s and is left out. A hold that ended before `since` comes out negative and fails
    // too.
    for (auto it = m_releases.cbegin(); it != m_releases.cend(); ++it)
        if (secondsBetween(std::max(since, it->began), it->ended) >= kSustainedHoldSeconds)
            hosts.insert(it.key());
    return hosts;
}

std::optional<QString> MeetingMicrophoneEndEvidence::sustainedRelease(const QDateTime& recordingStart,
                                                                      const QDateTime& now,
                                                                      const std::optional<QString>& confirmedHost) const
{
    for (auto it = m_releases.cbegin(); it != m_releases.cend(); ++it) { // QMap: ascending text order
        if (confirmedHost && *confirmedHost != it.key())
            continue;
        const double held = secondsBetween(std::max(recordingStart, it->began), it->ended);
        // The settle time lets a brief drop pass: a release 0.2 s old is not reported yet, and
        // update() removes it if the host returns.
        if (held >= kSustainedHoldSeconds && secondsBetween(it->ended, now) >= kReleaseSettleSeconds)
            return it.key();
    }
    return std::nullopt;
}

// Forgets current holds as well, so a host still holding starts again from the next update.
void MeetingMicrophoneEndEvidence::clear()
{
    m_activeSince.clear();
    m_releases.clear();
}

} // namespace velm
