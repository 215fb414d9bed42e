#pragma once

#include <cstdint>
#include <optional>

namespace velm {

/// Watchdog record of a meeting's capture: decides once per check whether
/// the system-audio capture has to be restarted, with back-off. The meeting
/// controller writes the stamps as events arrive and evaluates every second;
/// all of it runs where the controller runs (no lock of its own). Times are
/// seconds on one monotonic clock.
class MeetingCaptureHealth {
public:
    enum class RestartReason { systemMissing, bothMissing };

    explicit MeetingCaptureHealth(double startTime);

    std::optional<RestartReason> evaluate(bool micExpected, bool systemExpected, bool playbackActive,
                                          bool recoveryInFlight, double now);

    /// A microphone buffer arrived.
    void noteMicBuffer(double time) { lastMic = time; }
    /// A system-audio buffer arrived: the restart count starts over.
    void noteSystemBuffer(double time);
    /// The system stream reported whether it runs.
    void noteSystemStreamState(bool alive, double time);

    static constexpr double kStaleSeconds = 8;
    static constexpr double kPlaybackSeconds = 5;
    static constexpr std::int64_t kMaxAttempts = 5;

    bool micExpected = true;
    bool systemExpected = true;
    bool systemStreamAlive = false;
    double lastMic;
    double lastSystem;
    std::optional<double> playbackSince;
    std::optional<double> lastAttempt;
    std::int64_t attempts = 0;
};

const char* restartReasonName(MeetingCaptureHealth::RestartReason reason);

} // namespace velm
