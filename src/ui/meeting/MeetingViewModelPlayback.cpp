// Playback of a finished meeting: the model's own clock, the installed
// players, seeking, speed and speaker samples.
#include "ui/meeting/MeetingViewModel.h"

#include "ui/meeting/MeetingPlaybackPosition.h"
#include "util/Logger.h"

#include <cmath>

namespace velm {

// Sets the starting point from which `syncPlayhead` works out the position when no player reports
// one. Call it whenever the playhead, the speed or the playing state jumps, or the elapsed time is
// added to the wrong base.
void MeetingViewModel::reanchorPlayback()
{
    m_playbackAnchorDate = m_timing.now();
    m_playbackAnchorTime = playhead();
}

void MeetingViewModel::startPlayback()
{
    if (m_isPlaying || !(m_session.duration > 0))
        return;
    stopSpeakerSample();
    // While the audio is still being prepared, playing may begin without a player: the playhead is
    // held, and `finishPreparingPlayback` starts the player or pauses again.
    if (m_requiresPlaybackAudio && !m_preparingPlayback && !livePlay)
        return;
    if (playhead() >= m_session.duration)
        setPlayhead(0);
    setIsPlaying(true);
    reanchorPlayback();
    if (livePlay)
        livePlay(playhead());
    schedulePlaybackTick();
}

void MeetingViewModel::schedulePlaybackTick()
{
    cancel(m_playbackTimer);
    m_playbackTimer = schedule(kPlaybackInterval, [this] {
        // The sync can pause or replace the timer, so another tick is set only if this timer is
        // still the current one.
        auto current = m_playbackTimer;
        syncPlayhead(true, m_timing.now());
        if (m_playbackTimer && m_playbackTimer == current)
            schedulePlaybackTick();
    });
}

void MeetingViewModel::pausePlayback()
{
    setIsPlaying(false);
    m_playbackAnchorDate.reset();
    cancel(m_playbackTimer);
    if (livePause)
        livePause();
}

void MeetingViewModel::togglePlayback()
{
    if (!m_isPlaying) {
        startPlayback();
        return;
    }
    // Must come before the pause: once the model is not playing, `syncPlayhead` returns early and
    // the time since the last tick would be lost.
    syncPlayhead(false, m_timing.now());
    pausePlayback();
}

void MeetingViewModel::syncPlayhead(bool stopAtEnd, double now)
{
    if (!m_isPlaying || m_scrubbing || m_preparingPlayback || !m_playbackAnchorDate || m_windowTransitioning)
        return;
    const double duration = m_session.duration;
    if (livePlaybackState) {
        const PlayerState state = livePlaybackState();
        const double position = std::isfinite(state.position) ? std::clamp(state.position, 0.0, duration) : 0.0;
        setPlayhead(position);
        // A player that has stopped by itself counts as the end, even short of the duration.
        if (stopAtEnd && !state.isPlaying)
            pausePlayback();
        return;
    }
    // Anchored at 10 s, 4 s ago, at a rate of 1.5: 10 + 4 * 1.5 = 16 s, but no further than the
    // duration.
    const double position =
        std::min(m_playbackAnchorTime + (now - *m_playbackAnchorDate) * playbackRate(m_speed), duration);
    setPlayhead(position);
    if (stopAtEnd && playhead() >= duration)
        pausePlayback();
}

void MeetingViewModel::scrub(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    // The inner maximum keeps the upper bound from falling below zero, which `std::clamp` does not
    // allow.
    setPlayhead(std::clamp(seconds, 0.0, std::max(m_session.duration, 0.0)));
    if (m_isPlaying && !m_scrubbing)
        reanchorPlayback();
}

void MeetingViewModel::commitSeek(double seconds)
{
    if (std::isnan(seconds))
        return; // no position at all: nothing to seek to
    const double before = playhead();
    scrub(seconds);
    setSeekPulse(m_seekPulse + 1);
    logDebug(QString::asprintf("[SEEK] commitSeek requested %.2f, playhead %.2f -> %.2f, isPlaying %s, duration "
                               "%.2f, liveSeek %s",
                               seconds, before, playhead(), m_isPlaying ? "yes" : "NO", m_session.duration,
                               liveSeek ? "set" : "NIL"));
    // A seek while paused only moves the playhead; `startPlayback` hands that position to the
    // player later.
    if (!m_isPlaying)
        return;
    if (seconds >= m_session.duration) {
        pausePlayback();
        return;
    }
    reanchorPlayback();
    if (liveSeek)
        liveSeek(playhead());
}

void MeetingViewModel::cycleSpeed()
{
    // The time so far is counted at the old speed before it changes. After 10 s at rate 1 and 4 s
    // at 1.5 the playhead is at 16 s; without this and the new anchor below, the clock would give
    // 14 * 1.5 = 21 s.
    if (m_isPlaying)
        syncPlayhead(false, m_timing.now());
    switch (m_speed) {
    case PlaybackSpeed::x1: setSpeed(PlaybackSpeed::x1_5); break;
    case PlaybackSpeed::x1_5: setSpeed(PlaybackSpeed::x2); break;
    case PlaybackSpeed::x2: setSpeed(PlaybackSpeed::x1); break;
    }
    if (m_isPlaying)
        reanchorPlayback();
    if (liveSetRate)
        liveSetRate(float(playbackRate(m_speed)));
}

std::optional<qint64> MeetingViewModel::segmentID(double seconds) const
{
    // The last row that has started wins, gaps included: with starts at 0, 5 and 9, second 7 gives
    // the row at 5. Before the first start there is none.
    std::optional<qint64> id;
    for (const auto& segment : m_session.segments) {
        if (segment.start <= seconds)
            id = segment.id;
    }
    return id;
}

void MeetingViewModel::playSegment(MeetingTranscriptSegment segment)
{
    if (m_isPlaying && segmentID(playhead()) == segment.id) {
        syncPlayhead(false, m_timing.now());
        pausePlayback();
        return;
    }
    if (!std::isfinite(segment.start))
        return;
    // Paused first, so that `commitSeek` only moves the playhead and the player is started once,
    // by `startPlayback`.
    pausePlayback();
    setScrubbing(false);
    commitSeek(segment.start);
    startPlayback();
}

void MeetingViewModel::beginPreparingPlayback()
{
    if (m_isPlaying)
        syncPlayhead(false, m_timing.now());
    // Both stops come before the callbacks are cleared, since they use `livePause` and
    // `samplePause` to silence the old players.
    pausePlayback();
    stopSpeakerSample();
    samplePlay = nullptr;
    samplePause = nullptr;
    samplePlaybackState = nullptr;
    livePlay = nullptr;
    livePause = nullptr;
    liveSeek = nullptr;
    liveSetRate = nullptr;
    livePlaybackState = nullptr;
    m_requiresPlaybackAudio = true;
    m_preparingPlayback = true;
    setPlaybackUnavailable(false);
}

void MeetingViewModel::applyPreparedAudio(double duration, std::vector<double> waveform)
{
    const double seconds = std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
    updateSession([&](MeetingSession& s) {
        s.duration = seconds;
        s.waveform = std::move(waveform);
    });
    // The prepared audio may be shorter than the duration known before, which would leave the
    // playhead past the end.
    setPlayhead(std::clamp(playhead(), 0.0, seconds));
}

void MeetingViewModel::finishPreparingPlayback()
{
    m_preparingPlayback = false;
    if (livePlay) {
        // Play was pressed during the preparation: a new anchor keeps the wait from counting as
        // played time.
        if (m_isPlaying) {
            reanchorPlayback();
            livePlay(playhead());
        }
        return;
    }
    setPlaybackUnavailable(m_requiresPlaybackAudio);
    pausePlayback();
}

void MeetingViewModel::playSpeakerSample(double start, double end)
{
    if (m_phase != MeetingPhase::review || !std::isfinite(start) || !std::isfinite(end) || start < 0 || end <= start)
        return;
    if (!(m_session.duration > start))
        return;
    // Cut to the duration before the comparison, so that asking again for 55 to 70 s in a 60 s
    // meeting matches the running 55 to 60 s and stops it.
    const MeetingSampleRange range{start, std::min(end, m_session.duration)};
    if (m_speakerSampleRange == range) {
        stopSpeakerSample();
        return;
    }
    stopSpeakerSample();
    if (m_isPlaying) {
        syncPlayhead(false, m_timing.now());
        pausePlayback();
    }
    setSpeakerSampleRange(range);
    setSamplePlayhead(start);
    m_sampleStartedAt = m_timing.now();
    if (samplePlay)
        samplePlay(start);
    scheduleSampleTick();
}

void MeetingViewModel::scheduleSampleTick()
{
    cancel(m_sampleTimer);
    m_sampleTimer = schedule(kPlaybackInterval, [this] {
        auto current = m_sampleTimer;
        sampleTick(m_timing.now());
        if (m_sampleTimer && m_sampleTimer == current)
            scheduleSampleTick();
    });
}

void MeetingViewModel::sampleTick(double now)
{
    if (!m_speakerSampleRange)
        return;
    const MeetingSampleRange range = *m_speakerSampleRange;
    double position = 0;
    bool finished = false;
    if (samplePlaybackState) {
        const PlayerState state = samplePlaybackState();
        position = state.position;
        finished = !state.isPlaying;
    } else {
        // Without a player the sample runs on the clock at normal speed, whatever the meeting's
        // speed.
        position = range.start + (m_sampleStartedAt ? now - *m_sampleStartedAt : 0.0);
    }
    setSamplePlayhead(std::min(std::max(position, range.start), range.end));
    if (position >= range.end || finished)
        stopSpeakerSample();
}

void MeetingViewModel::stopSpeakerSample()
{
    // With no sample running nothing happens, so callers need not check first and `samplePause` is
    // not called needlessly.
    if (!m_speakerSampleRange)
        return;
    cancel(m_sampleTimer);
    if (samplePause)
        samplePause();
    setSpeakerSampleRange(std::nullopt);
    setSamplePlayhead(std::nullopt);
    m_sampleStartedAt.reset();
}

} // namespace velm
