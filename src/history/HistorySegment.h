#pragma once

#include "transcription/MeetingTranscriptBlockPolicy.h"
#include "transcription/RecordingSegment.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <utility>
#include <vector>

namespace velm {

/// One display block of a recording's transcript, as the history list, the
/// recording details and the meeting views show it.
struct HistorySegment {
    QUuid id;
    std::vector<RecordingSegment> segments;
    QString text;
    float start = 0; ///< Seconds from the start of the recording.
    float end = 0;
    std::optional<qint64> speaker;
};

/// The block configuration of the history's transcripts.
inline constexpr MeetingTranscriptBlockPolicy::Configuration kHistoryBlockConfiguration{3.0f, 10.0f, 40, 30.0f, 90};
/// The blocks of a meeting's transcript, live and in its review alike: a
/// sentence without a speaker is a block of its own, and no block ends
/// inside a sentence.
inline constexpr MeetingTranscriptBlockPolicy::Configuration kMeetingBlockConfiguration{
    .pauseSeconds = 3.0f,
    .sentenceMinimumSeconds = 10.0f,
    .sentenceMinimumWords = 40,
    .maximumSeconds = 30.0f,
    .maximumWords = 90,
    .sentenceBlocksWithoutSpeaker = true,
    .keepSentencesWhole = true,
};

/// One block as a display segment (a new id, the pieces' texts joined, the
/// first start, the latest end, the first speaker); none for an empty block.
std::optional<HistorySegment> makeHistorySegment(const MeetingTranscriptBlockPolicy::Block& block);

/// A recording's segments cut into display segments, in block order.
std::vector<HistorySegment>
makeHistorySegments(const std::vector<RecordingSegment>& segments,
                    const MeetingTranscriptBlockPolicy::Configuration& configuration = kHistoryBlockConfiguration);

/// The pieces of block number `index`, each flagged when it is the first
/// piece of a block after the first.
std::vector<std::pair<MeetingTranscriptBlockPolicy::Piece, bool>>
flagBlockStart(const MeetingTranscriptBlockPolicy::Block& block, std::size_t index);

/// One piece of the flat block list.
struct BlockPiece {
    int sourceIndex = 0;
    RecordingSegment segment;
    bool startsBlock = false;
    bool operator==(const BlockPiece&) const = default;
};

/// The segments cut as for display, flattened: every piece with its source
/// index, the first piece of every block but the first flagged.
std::vector<BlockPiece> makeBlockPieces(const std::vector<RecordingSegment>& segments);

} // namespace velm
