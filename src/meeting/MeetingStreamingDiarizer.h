#pragma once

#include "diarization/DiarizationResult.h"
#include "util/Error.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace velm {

class Diarizer;

/// Errors of a meeting's speaker labelling, in the domain "MeetingDiarization".
struct MeetingDiarizationErrors {
    static constexpr auto kDomain = "MeetingDiarization";
    /// Code 1: the buffered audio could not be processed.
    static DomainError catchUpFailed();
    /// Code 1: a chunk or a finish took longer than its limit.
    static DomainError modelTimedOut();
    /// Code 2: the stop gave up waiting for labelling to catch up.
    static DomainError stopTimedOut();
};

/// One meeting channel's loaded diarizer with an open streaming session, fed
/// from a serial queue that blocks for each answer, but never longer than a
/// limit: a model that hangs must not hold the meeting's queue. Once a call
/// timed out the wrapper answers every later call with the time-out at once
/// (its diarizer is still busy with the late chunk). Chunks of one channel
/// reach the diarizer one at a time, in call order. Not for the main thread.
/// How long one chunk and one finish may take.
struct MeetingStreamingDiarizerLimits {
    std::chrono::milliseconds chunk{10000};
    std::chrono::milliseconds finish{15000};
};

class MeetingStreamingDiarizer {
public:
    using Limits = MeetingStreamingDiarizerLimits;

    explicit MeetingStreamingDiarizer(std::shared_ptr<Diarizer> diarizer, Limits limits = {});

    /// The session so far; throws the diarizer's error or the time-out.
    DiarizationResult process(std::vector<float> samples);
    /// The final result; throws like `process`.
    DiarizationResult finish();

    std::optional<DiarizationResult> latestResult;
    const std::shared_ptr<Diarizer>& diarizer() const { return m_diarizer; }
    bool timedOut() const { return m_timedOut; }

private:
    std::shared_ptr<Diarizer> m_diarizer;
    Limits m_limits;
    bool m_timedOut = false;
};

} // namespace velm
