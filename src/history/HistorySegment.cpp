#include "history/HistorySegment.h"

#include "transcription/SegmentText.h"

#include <algorithm>

namespace velm {

std::optional<HistorySegment> makeHistorySegment(const MeetingTranscriptBlockPolicy::Block& block)
{
    if (block.empty())
        return std::nullopt;
    HistorySegment segment;
    segment.id = QUuid::createUuid();
    QStringList texts;
    for (const auto& piece : block) {
        segment.segments.push_back(piece.segment);
        texts << piece.segment.text;
    }
    segment.text = joinedSegmentText(texts);
    segment.start = segment.segments.front().start;
    segment.end = std::max_element(segment.segments.begin(), segment.segments.end(), [](const auto& a, const auto& b) {
                      return a.end < b.end;
                  })->end;
    segment.speaker = segment.segments.front().speaker;
    return segment;
}

std::vector<HistorySegment> makeHistorySegments(const std::vector<RecordingSegment>& segments,
                                                const MeetingTranscriptBlockPolicy::Configuration& configuration)
{
    std::vector<HistorySegment> result;
    for (const auto& block : MeetingTranscriptBlockPolicy::split(segments, configuration)) {
        if (auto segment = makeHistorySegment(block))
            result.push_back(std::move(*segment));
    }
    return result;
}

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
        for (auto& [piece, startsBlock] : flagBlockStart(blocks[index], index))
            pieces.push_back({piece.sourceIndex, std::move(piece.segment), startsBlock});
    }
    return pieces;
}

} // namespace velm
