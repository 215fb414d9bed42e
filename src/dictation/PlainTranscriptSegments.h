#pragma once

#include "dictation/WhisperCppPath.h"
#include "history/RecordingMetadataParts.h"

namespace velm {

/// The plain segments as the history stores them.
std::vector<RecordingSegment> toRecordingSegments(const std::vector<PlainSegment>& segments);

} // namespace velm
