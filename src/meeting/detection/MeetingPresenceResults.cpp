// The detection thread's handling of a presence read: which candidate the
// read yields, the call title for the running meeting, and a browser call
// whose tab let the microphone go.
#include "meeting/detection/MeetingApp.h"
#include "meeting/detection/MeetingCallDecisions.h"
#include "util/Logger.h"

#include <QCoreApplication>

namespace velm {
namespace {

QString statusWord(MeetingPresenceResult::Kind kind)
{
    switch (kind) {
    case MeetingPresenceResult::Kind::joined: return QStringLiteral("joined controls");
    case MeetingPresenceResult::Kind::absent: return QStringLiteral("no joined call");
    case MeetingPresenceResult::Kind::noControls: return QStringLiteral("no call controls");
    case MeetingPresenceResult::Kind::left: return QStringLiteral("call ended page");
    case MeetingPresenceResult::Kind::unknown: break;
    }
    return QStringLiteral("accessibility unavailable or inconclusive");
}

} // namespace

MeetingCallCandidate MeetingCallDecisions::fallbackCandidate(const QString& host, bool isBrowser) const
{
    MeetingCallCandidate candidate;
    candidate.bundleID = host;
    const std::optional<QString> callApp = isBrowser ? std::nullopt : callAppDisplayName(host);
    //: Source line of the meeting prompt when the call app is not identified.
    candidate.appName = callApp.value_or(QCoreApplication::translate("MeetingDetection", "Meeting"));
    candidate.isBrowser = isBrowser;
    return candidate;
}

bool MeetingCallDecisions::callTabReleasedMicrophone(const QSet<QString>& microphoneTabs,
                                                     const QSet<QString>& otherTabs, const QSet<QString>& micHosts)
{
    if (!m_confirmed)
        return false;
    const std::optional<MeetingApp> service = meetingAppForDisplayName(m_confirmed->appName);
    const QSet<QString> callTabs = m_deps.callSurfaceTitles(microphoneTabs, service);
    if (!callTabs.isEmpty())
        m_callTabTitles = callTabs;
    if (!micHosts.contains(m_confirmed->bundleID) || m_callTabTitles.isEmpty() || microphoneTabs.isEmpty())
        return false;
    for (const QString& title : m_callTabTitles)
        if (!otherTabs.contains(title) || microphoneTabs.contains(title))
            return false;
    return true;
}

void MeetingCallDecisions::applyPresenceResults(const MeetingPresenceRead& read)
{
    for (auto it = m_lastPresenceStatus.begin(); it != m_lastPresenceStatus.end();)
        it = read.hosts.contains(it.key()) ? std::next(it) : m_lastPresenceStatus.erase(it);
    const bool tabReleased = read.microphoneTabTitles &&
                             callTabReleasedMicrophone(*read.microphoneTabTitles,
                                                       read.otherTabTitles.value_or(QSet<QString>()), read.micHosts);

    QSet<QString> joinedHosts;
    QStringList joinedIdentities;
    std::vector<MeetingCallCandidate> candidates;
    for (const auto& [host, result] : read.results) {
        const bool isBrowser = read.hosts.value(host);
        const bool heldByCallTab = tabReleased && m_confirmed && m_confirmed->bundleID == host && !result.call;
        MeetingPresenceResult::Kind kind = heldByCallTab ? MeetingPresenceResult::Kind::left : result.kind;
        const QString word = (kind == MeetingPresenceResult::Kind::left && tabReleased)
                                 ? QStringLiteral("call's tab released the microphone")
                                 : statusWord(kind);
        if (m_lastPresenceStatus.value(host) != word) {
            logMessage(
                QStringLiteral("[MeetingDetection] %1: %2; microphone=%3")
                    .arg(host, word, read.micHosts.contains(host) ? QStringLiteral("true") : QStringLiteral("false")));
            m_lastPresenceStatus.insert(host, word);
        }
        switch (kind) {
        case MeetingPresenceResult::Kind::joined: {
            if (!result.call)
                break;
            joinedHosts.insert(host);
            const MeetingCallCandidate joined{host, result.call->service, isBrowser, result.call->key,
                                              true, result.call->title};
            const bool ownCall = read.micHosts.contains(host) || (m_confirmed && m_confirmed->bundleID == host);
            if (m_trackedRecording && result.call->title && result.call->title != m_lastNotedCallTitle && ownCall) {
                m_lastNotedCallTitle = result.call->title;
                m_deps.setDetectedCallTitle(*result.call->title);
            }
            if (m_confirmed && m_confirmed->bundleID == host && !m_confirmed->meetingTitle) {
                const QString oldIdentity = m_confirmed->identity();
                m_confirmed = joined;
                m_deps.publishConfirmedCall();
                if (m_dismissedCandidateIdentity == oldIdentity)
                    m_dismissedCandidateIdentity = joined.identity();
                if (m_recordingCandidateIdentity == oldIdentity)
                    m_recordingCandidateIdentity = joined.identity();
            }
            candidates.push_back(joined);
            joinedIdentities << joined.identity();
            break;
        }
        case MeetingPresenceResult::Kind::left: break;
        case MeetingPresenceResult::Kind::noControls:
        case MeetingPresenceResult::Kind::unknown:
            if (m_confirmed && m_confirmed->bundleID == host && (read.micHosts.contains(host) || !m_confirmedHeldMic))
                candidates.push_back(*m_confirmed);
            else if (read.micHosts.contains(host))
                candidates.push_back(fallbackCandidate(host, isBrowser));
            break;
        case MeetingPresenceResult::Kind::absent:
            if (read.micHosts.contains(host))
                candidates.push_back(m_confirmed && m_confirmed->bundleID == host ? *m_confirmed
                                                                                  : fallbackCandidate(host, isBrowser));
            break;
        }
    }

    QStringList otherIdentities;
    for (const MeetingCallCandidate& candidate : candidates)
        if (!joinedIdentities.contains(candidate.identity()))
            otherIdentities << candidate.identity();
    const std::optional<QString> confirmedIdentity =
        m_confirmed ? std::optional(m_confirmed->identity()) : std::nullopt;
    std::optional<QString> preferred;
    if (confirmedIdentity && joinedIdentities.contains(*confirmedIdentity))
        preferred = confirmedIdentity;
    else if (!joinedIdentities.isEmpty())
        preferred = joinedIdentities.first();
    else if (confirmedIdentity && otherIdentities.contains(*confirmedIdentity))
        preferred = confirmedIdentity;
    else if (!otherIdentities.isEmpty())
        preferred = otherIdentities.first();
    std::optional<MeetingCallCandidate> chosen;
    for (const MeetingCallCandidate& candidate : candidates)
        if (preferred && candidate.identity() == *preferred) {
            chosen = candidate;
            break;
        }

    evaluateEnd(m_deps.currentMicHosts ? m_deps.currentMicHosts() : read.micHosts, joinedHosts);
    bool confirmedStillPresent = false;
    for (const MeetingCallCandidate& candidate : candidates)
        confirmedStillPresent =
            confirmedStillPresent || (m_confirmed && candidate.identity() == m_confirmed->identity());
    observeCandidate(chosen, confirmedStillPresent);
}

} // namespace velm
