// The live transcript on the controller: the routes' updates, the stored
// form with its speakers, the checkpoints and speaker renames.
#include "meeting/MeetingManager.h"

#include "history/RecordingSession.h"
#include "meeting/MeetingChunkStitching.h"
#include "meeting/speakers/MeetingSpeakerNaming.h"

#include <set>

namespace velm {

void MeetingManager::applyLiveTranscriptUpdate(MeetingLiveTranscriptPort::Update update)
{
    std::optional<RecordingSegment> hypothesis =
        m_state == State::recording ? std::move(update.hypothesis) : std::nullopt;
    setTranscriptState(std::move(update.text), std::move(update.segments), std::move(hypothesis),
                       std::move(update.languageSpans));
    persistTranscriptCheckpoint(update.untranscribedFrom);
}

MeetingManager::StoredAttribution MeetingManager::storedTranscriptAttribution()
{
    const std::vector<WindowTranscriptSegment>& blocks = windowTranscriptSegments();
    StoredAttribution stored;
    for (const AttributedTranscriptSegment& row : m_windowTranscript.sourceRows())
        stored.segments.push_back(MeetingWindowTranscript::recordingSegment(row, m_transcriptLanguageSpans));
    std::set<qint64> seen;
    for (const WindowTranscriptSegment& segment : blocks)
        if (segment.speakerRank && seen.insert(*segment.speakerRank).second)
            stored.speakers.push_back(RecordingSpeaker{segment.speakerName, *segment.speakerRank});
    return stored;
}

void MeetingManager::persistTranscriptCheckpoint(std::optional<double> untranscribedFrom)
{
    if (!m_session || m_state != State::recording)
        return;
    const double now = double(m_deps.scheduler.now().toMSecsSinceEpoch()) / 1000.0;
    if (now - m_lastCheckpointAt < kCheckpointIntervalSeconds)
        return;
    StoredAttribution stored = storedTranscriptAttribution();
    QString text = m_liveTranscript;
    if (untranscribedFrom) {
        // Text past audio still waiting for its own stays out: a recovery
        // goes on from the stored end, and would pass over that audio.
        const float until = float(*untranscribedFrom);
        std::erase_if(stored.segments,
                      [until](const RecordingSegment& segment) { return (segment.start + segment.end) / 2 >= until; });
        text = MeetingChunkStitching::joinedTrimmedTexts(stored.segments);
    }
    // Speakers are not required: without speaker labelling a crash would
    // otherwise lose the whole transcript.
    if (stored.segments.empty())
        return;
    m_lastCheckpointAt = now;
    m_session->saveResult(text, std::move(stored.segments), std::move(stored.speakers), std::nullopt);
}

void MeetingManager::renameSpeaker(qint64 mint, const QString& name)
{
    m_naming->renameSpeaker(mint, cleanTitle(name));
}

} // namespace velm
