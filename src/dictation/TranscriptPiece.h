#pragma once

#include "transcription/RecordingSegment.h"

#include <QString>

#include <vector>

namespace velm {

/// Text and segments of one transcription.
struct TranscriptPiece {
    QString text;
    std::vector<RecordingSegment> segments;
};

} // namespace velm
