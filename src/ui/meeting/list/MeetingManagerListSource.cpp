/*
 * Turns the meeting manager into the live source the list reads: six of its change signals are
 * forwarded as the one `changed`, and the getters ask the manager anew on each call. Nothing is
 * cached here, so the manager must outlive every call to a getter.
 */
#include "ui/meeting/list/MeetingManagerListSource.h"

#include "meeting/MeetingManager.h"
#include "meeting/session/MeetingLiveTranscriptRows.h"

namespace velm {

MeetingManagerListSource::MeetingManagerListSource(MeetingManager& manager, QObject* parent)
    : MeetingsListLiveSource(parent), m_manager(manager)
{
    // Signal is joined to signal with this object as receiver, so Qt drops the links when either
    // side is destroyed.
    connect(&manager, &MeetingManager::stateChanged, this, &MeetingsListLiveSource::changed);
    connect(&manager, &MeetingManager::recordingStartedAtChanged, this, &MeetingsListLiveSource::changed);
    connect(&manager, &MeetingManager::liveTitleChanged, this, &MeetingsListLiveSource::changed);
    connect(&manager, &MeetingManager::hypothesisSegmentChanged, this, &MeetingsListLiveSource::changed);
    connect(&manager, &MeetingManager::transcriptSegmentsChanged, this, &MeetingsListLiveSource::changed);
    connect(&manager, &MeetingManager::transcriptAttributionRevisionChanged, this, &MeetingsListLiveSource::changed);
}

MeetingsListLiveSource::State MeetingManagerListSource::state() const
{
    switch (m_manager.state()) {
    case MeetingManager::State::idle: return State::idle;
    case MeetingManager::State::recording: return State::recording;
    case MeetingManager::State::processing: return State::processing;
    }
    // Reached only when the manager's state matches no case; such a value reads as idle.
    return State::idle;
}

QDateTime MeetingManagerListSource::recordingStartedAt() const
{
    return m_manager.recordingStartedAt();
}

QString MeetingManagerListSource::liveTitle() const
{
    return m_manager.liveTitle();
}

std::optional<MeetingTranscriptSegment> MeetingManagerListSource::latestSegment()
{
    std::vector<MeetingTranscriptSegment> rows = MeetingLiveTranscriptRows::liveSegments(m_manager);
    if (rows.empty())
        return std::nullopt;
    // The last row counts as the latest. `rows` is a local vector, so its element can be moved
    // out; the check above matters because `back()` on an empty vector is undefined.
    return std::move(rows.back());
}

} // namespace velm
