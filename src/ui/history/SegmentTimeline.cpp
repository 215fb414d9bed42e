/*
 * Turns recorded speaker blocks into what a timeline shows: text for starts and speakers, indexes
 * for a playback position, and colours. The functions keep no state, so callers pass in the blocks
 * and position each time. A position leads first to a block, then to a piece inside it, and both
 * lookups share one inclusive range test. Speaker labels depend on the numbers gathered from all
 * blocks.
 */
#include "ui/history/SegmentTimeline.h"

#include "history/RecordingMetadata.h"
#include "history/SpeakerLabel.h"

#include <cmath>
#include <limits>

namespace velm::SegmentTimeline {

QString timeLabel(float start)
{
    // Beyond about 68 years of seconds the label would overflow; such a start
    // comes only from a damaged file.
    if (!std::isfinite(start) || start < 0 || start >= float(std::numeric_limits<int>::max()))
        return QStringLiteral("--:--");
    // The fraction is cut off, not rounded: 125.9 gives 125 and "02:05", while 3600 gives "60:00".
    const qint64 seconds = qint64(start);
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

namespace {

bool holds(float start, float end, float position)
{
    return start <= position && position <= end;
}

bool isAscending(const std::vector<HistorySegment>& blocks)
{
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto& block = blocks[i];
        if (!std::isfinite(block.start) || !std::isfinite(block.end) || block.end < block.start)
            return false;
        // Blocks may touch, since a start equal to the previous end passes.
        if (i > 0 && block.start < blocks[i - 1].end)
            return false;
    }
    return true;
}

} // namespace

std::optional<qsizetype> blockIndexAt(const std::vector<HistorySegment>& blocks, float position)
{
    if (!std::isfinite(position) || blocks.empty())
        return std::nullopt;
    if (!isAscending(blocks)) {
        for (std::size_t i = 0; i < blocks.size(); ++i)
            if (holds(blocks[i].start, blocks[i].end, position))
                return qsizetype(i);
        return std::nullopt;
    }
    qsizetype low = 0;
    qsizetype high = qsizetype(blocks.size()) - 1;
    while (low <= high) {
        const qsizetype middle = (low + high) / 2;
        const auto& block = blocks[std::size_t(middle)];
        // On a shared boundary the block probed first wins: with 0–5, 5–10 and 10–15, position 5
        // gives index 1, not 0.
        if (holds(block.start, block.end, position))
            return middle;
        // Otherwise the position lies past this block's end, and ascending order rules out every
        // earlier block too.
        if (block.start > position)
            high = middle - 1;
        else
            low = middle + 1;
    }
    // The position falls in a gap, before the first block or after the last.
    return std::nullopt;
}

std::optional<qsizetype> pieceIndexAt(const HistorySegment& block, float position, bool isPlaying)
{
    if (!isPlaying || !std::isfinite(position))
        return std::nullopt;
    for (std::size_t i = 0; i < block.segments.size(); ++i)
        if (holds(block.segments[i].start, block.segments[i].end, position))
            return qsizetype(i);
    return std::nullopt;
}

QList<qint64> allSpeakerNumbers(const std::vector<HistorySegment>& blocks)
{
    QList<qint64> numbers;
    for (const auto& block : blocks)
        for (const auto& piece : block.segments)
            if (piece.speaker)
                numbers << *piece.speaker;
    return numbers;
}

QString speakerLabel(const Recording& recording, qint64 number, const QList<qint64>& allNumbers)
{
    if (recording.metadata) {
        for (const auto& speaker : recording.metadata->speakers)
            if (speaker.number == number)
                return localizedSpeakerLabel(speaker.name);
    }
    // One 0 anywhere shifts every default label: with 0 and 1 present, number 1 becomes "Speaker
    // 2"; with 1 and 2 it stays "Speaker 1".
    const qint64 shown = allNumbers.contains(0) ? number + 1 : number;
    return localizedSpeakerLabel(QStringLiteral("Speaker %1").arg(shown));
}

PieceColors pieceColors(bool dark)
{
    if (dark)
        return {QColor(0x7D, 0xCB, 0xFF), QColor(0x1A, 0x4D, 0x7A), QColor(Qt::white)};
    QColor background(0x00, 0x72, 0xFB);
    background.setAlphaF(0.2f);
    QColor other(Qt::black);
    other.setAlphaF(0.85f);
    return {QColor(0x00, 0x72, 0xFB), background, other};
}

} // namespace velm::SegmentTimeline
