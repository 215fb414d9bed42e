#pragma once

#include "transcription/RecordingSegment.h"

#include <QString>

#include <vector>

namespace velm {

/// Text and segments of one transcription.
struct TranscriptPiece {
    QString text;
    std::vector<RecordingSegment> segments;
    /// The segments are timed on the whole recording (a live transcript),
    /// not on the samples sent: a silence cut must not map them again.
    bool timedOnWholeRecording = false;
};

} // namespace velm
