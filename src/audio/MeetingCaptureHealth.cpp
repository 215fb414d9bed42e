/*
 * Decides from time stamps whether the system-audio capture should be restarted. The note methods
 * move the stamps as events arrive, and evaluate() compares them with the current time and lets a
 * restart through only if no check objects. It also records each restart it grants, so calling it
 * has an effect even when the answer is ignored.
 */
#include "audio/MeetingCaptureHealth.h"

namespace velm {

MeetingCaptureHealth::MeetingCaptureHealth(double startTime) : lastMic(startTime), lastSystem(startTime) {}

void MeetingCaptureHealth::noteSystemBuffer(double time)
{
    lastSystem = time;
    attempts = 0;
    lastAttempt.reset();
}

void MeetingCaptureHealth::noteSystemStreamState(bool alive, double time)
{
    systemStreamAlive = alive;
    if (alive) {
        // A running stream gets a full stale period to deliver its first buffer. The attempts are
        // kept, so the back-off goes on until audio really arrives.
        lastSystem = time;
        playbackSince.reset();
    }
}

std::optional<MeetingCaptureHealth::RestartReason> MeetingCaptureHealth::evaluate(bool micNowExpected,
                                                                                  bool systemNowExpected,
                                                                                  bool playbackActive,
                                                                                  bool recoveryInFlight, double now)
{
    // The previous flag counts as well, so the first check after a source is expected again still
    // resets its stamp. Staleness then runs from that moment, not from the time it was off.
    if (!micNowExpected || !micExpected)
        lastMic = now;
    if (!systemNowExpected || !systemExpected) {
        lastSystem = now;
        playbackSince.reset();
        attempts = 0;
        lastAttempt.reset();
    }
    micExpected = micNowExpected;
    systemExpected = systemNowExpected;

    if (playbackActive) {
        if (!playbackSince)
            playbackSince = now;
    } else {
        playbackSince.reset();
    }
    const bool micStale = micNowExpected && now - lastMic >= kStaleSeconds;

    if (!systemNowExpected || !systemStreamAlive)
        return std::nullopt;
    if (now - lastSystem < kStaleSeconds)
        return std::nullopt; // system audio is flowing
    const bool longPlayback = playbackActive && now - *playbackSince >= kPlaybackSeconds;
    // Silence of the system stream alone is no reason: the system may be quiet.
    if (recoveryInFlight || (!longPlayback && !micStale))
        return std::nullopt;
    // Five restarts at most, until a system buffer arrives or system audio stops being expected
    // for a check.
    if (attempts > kMaxAttempts - 1)
        return std::nullopt;
    if (lastAttempt) {
        // The count is at least 1 here, so the waits after restarts one to four are 10, 30, 60 and
        // 60 seconds.
        const double backoff = attempts < 2 ? 10 : attempts == 2 ? 30 : 60;
        if (now - *lastAttempt < backoff)
            return std::nullopt;
    }
    ++attempts;
    lastAttempt = now;
    return micStale ? RestartReason::bothMissing : RestartReason::systemMissing;
}

const char* restartReasonName(MeetingCaptureHealth::RestartReason reason)
{
    return reason == MeetingCaptureHealth::RestartReason::bothMissing ? "bothMissing" : "systemMissing";
}

} // namespace velm
