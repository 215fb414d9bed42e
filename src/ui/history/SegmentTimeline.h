#pragma once

#include "history/HistorySegment.h"
#include "history/Recording.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace velm {

/// The rules of the timed speaker blocks, without widgets: time labels,
/// speaker labels, which block and which of its pieces hold a playback
/// position, and the colours of the playing piece.
namespace SegmentTimeline {

/// "mm:ss" of a start in seconds, minutes not capped; "--:--" for a start
/// that is not a finite, non-negative number of seconds.
QString timeLabel(float start);

/// The block holding a position (start ≤ t ≤ end). Binary search when the
/// blocks are in ascending order without overlaps, otherwise the first block
/// that holds it; none for a non-finite position.
std::optional<qsizetype> blockIndexAt(const std::vector<HistorySegment>& blocks, float position);

/// The first piece of a block holding a position; none when it is not playing.
std::optional<qsizetype> pieceIndexAt(const HistorySegment& block, float position, bool isPlaying);

/// The speaker numbers of every piece of every block, repeats kept.
QList<qint64> allSpeakerNumbers(const std::vector<HistorySegment>& blocks);

/// The name the recording gives a speaker, else its default label
/// ("Speaker n", counting from 1 when the numbers start at 0), localised.
QString speakerLabel(const Recording& recording, qint64 number, const QList<qint64>& allNumbers);

struct PieceColors {
    QColor playingText;
    QColor playingBackground;
    QColor otherText;
};
PieceColors pieceColors(bool dark);

} // namespace SegmentTimeline

} // namespace velm
