#pragma once

#include "transcription/RecordingSegment.h"

#include <QtGlobal>

#include <optional>
#include <vector>

namespace velm {

/// A stretch of a transcript block's text, in UTF-16 code units.
struct BlockTextRange {
    qsizetype location = 0;
    qsizetype length = 0;
};

/// The stored segments with the words of one display block that `range`
/// touches moved to speaker `target`: each segment holding touched words is
/// cut at word boundaries into the words before, the touched words (which
/// take the target) and the words after. The block is the one the history
/// builds from `segments` with exactly `blockText` and `blockStart`. None
/// when the range lies outside the text, is empty, touches no word, the
/// target is negative, or the block cannot be found among the segments.
std::optional<std::vector<RecordingSegment>> reassigningSpeaker(const std::vector<RecordingSegment>& segments,
                                                                const QString& blockText, float blockStart,
                                                                BlockTextRange range, qint64 target);

} // namespace velm
