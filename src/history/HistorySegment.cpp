/*
 * Turns the segments of a transcript into the blocks that the history shows.
 * MeetingTranscriptBlockPolicy decides where blocks begin; makeHistorySegment and
 * makeHistorySegments then join the pieces of a block into one display segment through
 * historySegmentOf. makeBlockPieces takes the other route: it keeps the pieces separate and flags
 * where a new block starts. Ids are drawn anew on each conversion, so they do not identify a block
 * across two loads.
 */
#include "history/HistorySegment.h"

#include "transcription/SegmentText.h"

#include <QRandomGenerator>

#include <algorithm>

namespace velm {

namespace {

/// A random (version 4) id from the seeded generator: the system's costs a
/// call into the CPU or kernel for each, and a transcript of a day has
/// tens of thousands of blocks.
QUuid newBlockId()
{
    QRandomGenerator& random = *QRandomGenerator::global();
    const quint64 high = random.generate64();
    const quint64 low = random.generate64();
    const auto byte = [low](int i) { return uchar(low >> (8 * i)); };
    // The masks set the version and variant bits and leave the rest random: 0xABCD becomes 0x4BCD,
    // and a top byte of 0xFF becomes 0xBF.
    return QUuid(uint(high >> 32), ushort(high >> 16), ushort((high & 0x0FFF) | 0x4000), uchar((byte(7) & 0x3F) | 0x80),
                 byte(6), byte(5), byte(4), byte(3), byte(2), byte(1), byte(0));
}

} // namespace

namespace {

/// The display segment of a block whose pieces are its own to keep.
HistorySegment historySegmentOf(std::vector<RecordingSegment> pieces)
{
    // The block must hold at least one piece, because start, end and speaker are read from its
    // pieces. Both callers sort out empty blocks first.
    HistorySegment segment;
    segment.id = newBlockId();
    segment.segments = std::move(pieces);
    QStringList texts;
    texts.reserve(qsizetype(segment.segments.size()));
    for (const RecordingSegment& piece : segment.segments)
        texts << piece.text;
    segment.text = joinedSegmentText(texts);
    segment.start = segment.segments.front().start;
    // The latest end, not that of the last piece, as pieces may overlap: 0 to 9 followed by 3 to 5
    // ends at 9.
    segment.end = std::max_element(segment.segments.begin(), segment.segments.end(), [](const auto& a, const auto& b) {
                      return a.end < b.end;
                  })->end;
    segment.speaker = segment.segments.front().speaker;
    return segment;
}

} // namespace

// The block belongs to the caller, so its pieces are copied; makeHistorySegments owns its blocks
// and moves them out.
std::optional<HistorySegment> makeHistorySegment(const MeetingTranscriptBlockPolicy::Block& block)
{
    if (block.empty())
        return std::nullopt;
    std::vector<RecordingSegment> pieces;
    pieces.reserve(block.size());
    for (const auto& piece : block)
        pieces.push_back(piece.segment);
    return historySegmentOf(std::move(pieces));
}

std::vector<HistorySegment> makeHistorySegments(const std::vector<RecordingSegment>& segments,
                                                const MeetingTranscriptBlockPolicy::Configuration& configuration)
{
    std::vector<MeetingTranscriptBlockPolicy::Block> blocks =
        MeetingTranscriptBlockPolicy::split(segments, configuration);
    std::vector<HistorySegment> result;
    result.reserve(blocks.size());
    for (auto& block : blocks) {
        if (block.empty())
            continue;
        std::vector<RecordingSegment> pieces;
        pieces.reserve(block.size());
        for (auto& piece : block)
            pieces.push_back(std::move(piece.segment));
        result.push_back(historySegmentOf(std::move(pieces)));
    }
    return result;
}

// Flags the first piece of each block except the block at index 0, which has no block before it.
// Blocks of 2 and 3 pieces give false, false, then true, false, false.
std::vector<std::pair<MeetingTranscriptBlockPolicy::Piece, bool>>
flagBlockStart(const MeetingTranscriptBlockPolicy::Block& block, std::size_t index)
{
    std::vector<std::pair<MeetingTranscriptBlockPolicy::Piece, bool>> flagged;
    flagged.reserve(block.size());
    for (std::size_t i = 0; i < block.size(); ++i)
        flagged.emplace_back(block[i], index > 0 && i == 0);
    return flagged;
}

std::vector<BlockPiece> makeBlockPieces(const std::vector<RecordingSegment>& segments)
{
    std::vector<BlockPiece> pieces;
    const auto blocks = MeetingTranscriptBlockPolicy::split(segments, kHistoryBlockConfiguration);
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        // flagBlockStart returns copies, so the segments can be moved out of them while the blocks
        // stay untouched. sourceIndex leads from a piece back to the segment it came from.
        for (auto& [piece, startsBlock] : flagBlockStart(blocks[index], index))
            pieces.push_back({piece.sourceIndex, std::move(piece.segment), startsBlock});
    }
    return pieces;
}

} // namespace velm
