/*
 * Turns the controller's speaker blocks and its unconfirmed words into the rows of the live
 * window, and reports only what differs from the rows already shown. `rebuild` first checks that
 * the window can take an update, then has `liveSegments` map blocks to rows and fold the
 * unconfirmed words into the end of the last one. Colours and then lasting ids are assigned to the
 * finished rows. Those two steps use state carried from one rebuild to the next, until `reset`
 * replaces it.
 */
#include "meeting/session/MeetingLiveTranscriptRows.h"

#include "meeting/MeetingManager.h"
#include "transcription/SegmentText.h"

#include <algorithm>

namespace velm {

Speaker MeetingLiveTranscriptRows::anonymousSpeaker()
{
    return Speaker{-1, kUnattributedSpeakerLabel, std::nullopt, std::nullopt};
}

MeetingLiveTranscriptRows::Result MeetingLiveTranscriptRows::rebuild(const Source& source, const Shown& shown)
{
    Result result;
    if (!shown.isLive || shown.phase == MeetingPhase::idle)
        return result;
    // Returning here leaves colours and ids untouched, so a deferred rebuild has no effect on a
    // later one.
    if (shown.windowTransitioning || (!shown.windowVisible && !shown.genieArmed)) {
        result.outcome = Outcome::deferred;
        return result;
    }
    result.outcome = Outcome::applied;
    if (source.knownSpeakerNames != shown.knownSpeakerNames)
        result.knownSpeakerNames = source.knownSpeakerNames;

    // Blank unconfirmed text counts as no draft, by the same trimmed test that `mergingHypothesis`
    // uses to leave the rows alone.
    const bool hasDraft = source.isRecording && source.hypothesis && !source.hypothesis->text.trimmed().isEmpty();
    std::vector<MeetingTranscriptSegment> rows =
        liveSegments(source.blocks, source.isRecording ? source.hypothesis : std::nullopt);
    rows = m_speakerColors.assign(std::move(rows));
    // The ids set so far are provisional. The draft id and the comparison below need the final
    // ones, so both come after this step.
    rows = m_transcriptIdentity.assignIDs(shown.segments, std::move(rows));

    // Unconfirmed words are merged in at the end, so the draft can only be the last row.
    const std::optional<qint64> draft = hasDraft && !rows.empty() ? std::optional(rows.back().id) : std::nullopt;
    // The outer optional says whether anything changed, the inner one what it changed to: a set
    // outer with an empty inner tells the window to drop its draft mark.
    if (draft != shown.draftRowID)
        result.draftRowID = draft;
    if (rows != shown.segments)
        result.segments = std::move(rows);
    return result;
}

void MeetingLiveTranscriptRows::reset()
{
    m_speakerColors = {};
    m_transcriptIdentity = {};
}

std::vector<MeetingTranscriptSegment>
MeetingLiveTranscriptRows::liveSegments(const std::vector<WindowTranscriptSegment>& blocks,
                                        const std::optional<RecordingSegment>& hypothesis)
{
    std::vector<MeetingTranscriptSegment> rows;
    rows.reserve(blocks.size() + 1);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        rows.push_back(transcriptSegment(blocks[i], qint64(i)));
    // The rows built above hold a start and word times but are given no end, so the last block's
    // end travels separately.
    const std::optional<float> lastEnd = blocks.empty() ? std::nullopt : std::optional(blocks.back().end);
    return mergingHypothesis(hypothesis, std::move(rows), lastEnd);
}

std::vector<MeetingTranscriptSegment> MeetingLiveTranscriptRows::liveSegments(MeetingManager& controller)
{
    const std::optional<RecordingSegment> hypothesis = controller.state() == MeetingManager::State::recording
                                                           ? controller.hypothesisSegment()
                                                           : std::optional<RecordingSegment>();
    return liveSegments(controller.windowTranscriptSegments(), hypothesis);
}

QStringList MeetingLiveTranscriptRows::knownSpeakerNames(const QStringList& participants, const QStringList& attendees)
{
    QStringList names = participants + attendees;
    // `std::unique` drops only neighbours, so the sort must come first: B, A, B becomes A, B, B
    // and then A, B. Names that differ in case both stay.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

MeetingTranscriptSegment MeetingLiveTranscriptRows::transcriptSegment(const WindowTranscriptSegment& block, qint64 id)
{
    MeetingTranscriptSegment row;
    row.id = id;
    if (block.speakerRank) {
        row.speaker.index = *block.speakerRank;
        row.speaker.name = block.speakerName;
    } else {
        row.speaker = anonymousSpeaker();
    }
    // Set after the branch, because `anonymousSpeaker` replaces the whole speaker and would wipe
    // it.
    row.speaker.mint = block.speakerMint;
    row.start = double(block.start);
    row.text = block.text;
    row.timedWords.reserve(block.words.size());
    // An end before its start is raised to it: a word from 2.0 to 1.8 becomes 2.0 to 2.0.
    for (const RecordingWordTiming& word : block.words)
        row.timedWords.push_back({word.text, double(word.start), double(std::max(word.start, word.end))});
    return row;
}

std::vector<MeetingTranscriptSegment>
MeetingLiveTranscriptRows::mergingHypothesis(const std::optional<RecordingSegment>& hypothesis,
                                             std::vector<MeetingTranscriptSegment> rows, std::optional<float> lastEnd)
{
    if (!hypothesis || hypothesis->text.trimmed().isEmpty())
        return rows;
    // With no confirmed row to extend, the draft makes rows by itself, without a known speaker and
    // without word times.
    if (rows.empty()) {
        const auto blocks = MeetingTranscriptBlockPolicy::split({*hypothesis}, kLiveConfiguration);
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            if (blocks[k].empty())
                continue;
            MeetingTranscriptSegment row;
            row.id = qint64(k);
            row.speaker = anonymousSpeaker();
            row.start = double(blocks[k].front().segment.start);
            QStringList texts;
            for (const auto& piece : blocks[k])
                texts.append(piece.segment.text);
            row.text = joinedSegmentText(texts);
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // A copy, since the original is popped below while `blockSegment` still reads its id and
    // speaker.
    const MeetingTranscriptSegment base = rows.back();
    float end = 0;
    if (lastEnd)
        end = *lastEnd;
    else if (!base.timedWords.empty())
        end = float(base.timedWords.back().end);
    else
        end = std::max(float(base.start), hypothesis->start);

    // The last row is turned back into a recording segment so that the split sees confirmed and
    // draft words together and decides whether the draft continues the row or begins another.
    RecordingSegment confirmed;
    confirmed.text = base.text;
    confirmed.start = float(base.start);
    confirmed.end = end;
    confirmed.speaker = base.speaker.index;
    std::vector<RecordingWordTiming> words;
    words.reserve(base.timedWords.size());
    for (const MeetingWordTiming& word : base.timedWords)
        words.push_back({word.text, float(word.start), float(word.end)});
    confirmed.words = std::move(words);
    RecordingSegment draft = *hypothesis;
    // The draft takes the speaker of the row it follows, so both segments carry the same one into
    // the split.
    draft.speaker = base.speaker.index;

    const auto blocks = MeetingTranscriptBlockPolicy::split({confirmed, draft}, kLiveConfiguration);
    rows.pop_back();
    for (std::size_t k = 0; k < blocks.size(); ++k)
        if (auto row = blockSegment(qint64(k), blocks[k], base))
            rows.push_back(std::move(*row));
    return rows;
}

std::optional<MeetingTranscriptSegment>
MeetingLiveTranscriptRows::blockSegment(qint64 index, const MeetingTranscriptBlockPolicy::Block& block,
                                        const MeetingTranscriptSegment& base)
{
    if (block.empty())
        return std::nullopt;
    MeetingTranscriptSegment row;
    // Counts on from the replaced row: with base id 4, blocks 0 and 1 become rows 4 and 5. As the
    // base was the last row, the new ids don't meet those of earlier ones numbered by position.
    row.id = base.id + index;
    row.speaker = base.speaker;
    row.start = double(block.front().segment.start);
    QStringList texts;
    for (const auto& piece : block) {
        texts.append(piece.segment.text);
        if (piece.segment.words)
            for (const RecordingWordTiming& word : *piece.segment.words)
                row.timedWords.push_back({word.text, double(word.start), double(word.end)});
    }
    row.text = joinedSegmentText(texts);
    return row;
}

} // namespace velm
