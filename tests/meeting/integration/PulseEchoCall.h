#pragma once

// A two-voice call recorded through the meeting capture pipeline on a sound
// server of the caller's own: the remote voice is played into a null sink and
// read back by the programs' tap (or the output's monitor), and its echo
// reaches the microphone, a pipe source, `delayMs` after it left the
// loudspeaker along the path `echo` gives, beside the local voice and a
// noise floor. Shared by the capture integration tests and
// the echo call benchmark.
#include "audio/SystemAudioSource.h"

#include "EchoFixture.h"
#include "LoudspeakerEcho.h"

#include <optional>
#include <string>
#include <vector>

namespace velm::test {

struct PulseEchoCall {
    int delayMs = 30;
    LoudspeakerEcho echo = LoudspeakerEcho::desk();
    SystemAudioSourceKind source = SystemAudioSourceKind::tap;
    /// How much of the scenario is played (samples); 0 plays it all.
    std::size_t length = 0;
    /// The captures start as the call plays, a quarter of a second before
    /// the remote voice (or while it begins), as a meeting started on a
    /// running call; else both run before the call starts.
    bool capturesJoinTheCall = false;
    /// The silence the call plays before the remote voice (s): with the
    /// captures running first, about how long after the meeting's start
    /// the other side speaks.
    double leadSeconds = 1.0;
    /// The system audio starts once the microphone runs, as the application
    /// starts them for a new recording; else the system audio first.
    bool systemAudioAfterMicrophone = false;
    /// The call's lead is counted from the meeting's start, as a user
    /// counts it from New recording, while the captures come up; else from
    /// once both captures run.
    bool leadFromMeetingStart = false;
    /// Added to every system audio capture time as the pipeline is handed
    /// it (ms): a latency figure that dates the whole stream late
    /// (positive), so the echo comes before its reference as the stamps pair
    /// them, or early.
    double systemStampOffsetMs = 0;

    struct Result {
        /// Why the call could not be recorded; empty when it was.
        std::string failure;
        /// On the scenario's sample index: the microphone as written (local
        /// voice, echo and noise), the echo alone, and the recording's mix
        /// and cleaned microphone where the local voice was found in them.
        std::vector<float> microphoneInput;
        std::vector<float> echoInput;
        std::vector<float> mix;
        std::vector<float> cleanedMicrophone;
        /// The system audio as the capture handed it on beside the cleaned
        /// microphone, on the same index.
        std::vector<float> system;
        /// How far the system audio stood from its true place against the
        /// microphone on the meeting timeline (ms, positive: later).
        double streamOffsetMs = 0;
        /// How well the call itself kept time: the most the loudspeaker fell
        /// behind its timing as read first (its stream ran dry: the echo
        /// written then came before the sound it echoes), and the most a
        /// microphone block was written after its time (ms).
        double loudspeakerSlipMs = 0;
        /// From the meeting's start until both captures ran (s).
        double capturesStartedSeconds = 0;
        double microphoneLateMs = 0;
    };

    /// Runs the call on the sound server already set up (null sink
    /// "speakers", pipe source "microphone" on `fifo`). Main thread.
    Result run(const velmoecho::fixture::Scenario& scenario, const QString& fifo) const;
};

/// What a recorded call did to the two voices.
struct EchoCallMeasures {
    std::vector<double> remoteOnlyErleDb; ///< one per 100 ms window with remote speech, after the first 3 s
    double erleMedianDb = 0;
    /// Over the remote side's first sentence as a whole: what a canceller
    /// still learning the room leaves of the call's first words.
    double firstSentenceErleDb = 0;
    /// The same sentence per 320 ms with remote speech: the least of them
    /// (+inf without any), and all of them in order.
    double firstSentenceWorstErleDb = 0;
    std::vector<double> firstSentenceErleWindowsDb;
    /// The median of the same windows where the remote side speaks alone
    /// after the user's own sentence; 0 without any.
    double laterRemoteMedianErleDb = 0;
    /// From the first remote speech until every window stays at 25 dB or more; the whole stretch when never.
    double convergenceSeconds = 0;
    /// The local voice in the mix against its clean level, local-only and double talk.
    double localOnlyChangeDb = 0;
    double doubleTalkChangeDb = 0;
};

/// The call's first words as a call begins: the remote side speaks at once,
/// the user either stays silent through its first sentence or answers over
/// it `answerAfterSeconds` after its first sound; then the user alone, then
/// the remote side alone again. farOnlyEnd ends the first sentence alone,
/// doubleTalk is the user's answer over it (empty when silent), nearOnly the
/// user alone. With `greeting`, the remote side first says a short hello and
/// pauses `greetingPauseSeconds` before the sentence, as many calls begin
/// (the answer is then timed from the sentence's first sound). Empty render
/// when speech could not be made.
velmoecho::fixture::Scenario firstWordsScenario(std::optional<double> answerAfterSeconds, bool greeting = false,
                                                double greetingPauseSeconds = 1.5);

EchoCallMeasures measureEchoCall(const velmoecho::fixture::Scenario& scenario, const PulseEchoCall::Result& result);

/// The level of what `signal` holds of `voice` against `voice` itself over
/// [from, to), in dB: the part of the signal that follows the voice, 20 ms at
/// a time, so another voice or noise in the signal hardly counts; each
/// quarter second read where it lies within 20 ms.
double voiceLevelChangeDb(const std::vector<float>& signal, const std::vector<float>& voice, std::size_t from,
                          std::size_t to);

} // namespace velm::test
