#pragma once

#include "dictation/TranscriptionRunPorts.h"

#include <vector>

namespace velm {

/// Speech-only audio and the recording it was cut from.
struct SpeechCut {
    std::vector<float> samples;
    /// The ranges actually cut, in recording sample positions, ordered and
    /// never overlapping, so the speech audio holds each recording sample once.
    SpeechSegments segments;
};

/// Cuts the segments widened by `paddingSamples` out of `samples`; widened
/// segments that touch or overlap are merged.
SpeechCut cutSpeech(const std::vector<float>& samples, SpeechSegments segments, qint64 paddingSamples);

/// A time in seconds within speech-only audio, on the recording's timeline.
double mapSpeechTimeToRecording(double seconds, const SpeechSegments& segments);

/// Every time of the segments and their words mapped; confidence and language dropped.
std::vector<RecordingSegment> mapSegmentsToRecording(const std::vector<RecordingSegment>& segments,
                                                     const SpeechSegments& speech);

/// One chunk of concatenated speech of a long recording.
struct ConcatenatedChunk {
    std::vector<float> samples;
    SpeechSegments originalSegments;
    float speechDurationSeconds = 0;
};

inline constexpr qint64 kChunkJoinGap = 3200;
inline constexpr qint64 kChunkGroupTarget = 4'800'000;
inline constexpr qint64 kChunkCap = 9'600'000;

ConcatenatedChunk makeConcatenatedChunk(const SpeechSegments& segments, const std::vector<float>& samples);
std::vector<ConcatenatedChunk> buildConcatenatedChunks(SpeechSegments segments, const std::vector<float>& samples);

} // namespace velm
