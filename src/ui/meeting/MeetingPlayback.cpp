/*
 * Moves a finished meeting's playhead and plays short speaker samples, each on its own repeating
 * timer. On each tick the position comes from the installed player's state or, without one, from
 * the time passed since an anchor. Playback and a sample exclude each other: starting one stops
 * the other. Audio that loads late goes through `beginPreparingPlayback`, which drops the old
 * players, then `applyPreparedAudio` for the length, and `finishPreparingPlayback` once new
 * players are installed.
 */
#include "ui/meeting/MeetingPlayback.h"

#include "ui/meeting/MeetingPlaybackPosition.h"
#include "ui/meeting/MeetingViewModel.h"
#include "util/Logger.h"

#include <cmath>

namespace velm {

MeetingPlayback::MeetingPlayback(MeetingViewModel& model, Port& port) : m_model(model), m_port(port) {}

// The timers' callbacks capture `this`, so neither may fire after destruction.
MeetingPlayback::~MeetingPlayback()
{
    MeetingViewModel::cancel(m_playbackTimer);
    MeetingViewModel::cancel(m_sampleTimer);
}

// Pairs the current time with the current playhead; without a player, later positions are counted
// from this pair. It must be renewed whenever the playhead or the speed changes during playback,
// or the next tick jumps.
void MeetingPlayback::reanchorPlayback()
{
    m_playbackAnchorDate = m_model.timing().now();
    m_playbackAnchorTime = m_port.playhead();
}

void MeetingPlayback::startPlayback()
{
    // Written as a negated comparison so that a NaN duration is refused too.
    if (m_model.isPlaying() || !(m_model.session().duration > 0))
        return;
    stopSpeakerSample();
    // Audio is needed but no player came. During preparation the start is still accepted: the
    // model shows playing, and `finishPreparingPlayback` starts the player later.
    if (m_requiresPlaybackAudio && !m_preparingPlayback && !livePlay)
        return;
    if (m_port.playhead() >= m_model.session().duration)
        m_port.setPlayhead(0);
    m_model.setIsPlaying(true);
    reanchorPlayback();
    if (livePlay)
        livePlay(m_port.playhead());
    schedulePlaybackTick();
}

void MeetingPlayback::schedulePlaybackTick()
{
    MeetingViewModel::cancel(m_playbackTimer);
    m_playbackTimer = m_port.schedule(kPlaybackInterval, [this] {
        // Syncing can pause or restart playback and so change `m_playbackTimer`. The next tick is
        // scheduled only if the handle is still the one held before the sync; the copy keeps it
        // alive, so the comparison can't match a new handle at a reused address.
        auto current = m_playbackTimer;
        syncPlayhead(true, m_model.timing().now());
        if (m_playbackTimer && m_playbackTimer == current)
            schedulePlaybackTick();
    });
}

void MeetingPlayback::pausePlayback()
{
    m_model.setIsPlaying(false);
    m_playbackAnchorDate.reset();
    MeetingViewModel::cancel(m_playbackTimer);
    if (livePause)
        livePause();
}

void MeetingPlayback::togglePlayback()
{
    if (!m_model.isPlaying()) {
        startPlayback();
        return;
    }
    // Must come before the pause: once paused, `syncPlayhead` returns at once and the playhead
    // would stay at the last tick.
    syncPlayhead(false, m_model.timing().now());
    pausePlayback();
}

void MeetingPlayback::syncPlayhead(bool stopAtEnd, double now)
{
    if (!m_model.isPlaying() || m_model.scrubbing() || m_preparingPlayback || !m_playbackAnchorDate ||
        m_model.windowTransitioning())
        return;
    const double duration = m_model.session().duration;
    if (livePlaybackState) {
        const PlayerState state = livePlaybackState();
        // A position that isn't finite counts as 0, and the others are held within the recording.
        const double position = std::isfinite(state.position) ? std::clamp(state.position, 0.0, duration) : 0.0;
        m_port.setPlayhead(position);
        // With a player, its own stop ends playback; reaching the duration is not tested.
        if (stopAtEnd && !state.isPlaying)
            pausePlayback();
        return;
    }
    // From an anchor at 10 s with rate 2, 3 s later gives 16 s; in a 15 s recording it is cut to
    // 15, which ends playback when `stopAtEnd` is set.
    const double position =
        std::min(m_playbackAnchorTime + (now - *m_playbackAnchorDate) * playbackRate(m_model.speed()), duration);
    m_port.setPlayhead(position);
    if (stopAtEnd && m_port.playhead() >= duration)
        pausePlayback();
}

void MeetingPlayback::scrub(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    // The inner `max` keeps the upper bound from falling below 0, which `std::clamp` does not
    // allow.
    m_port.setPlayhead(std::clamp(seconds, 0.0, std::max(m_model.session().duration, 0.0)));
    if (m_model.isPlaying() && !m_model.scrubbing())
        reanchorPlayback();
}

void MeetingPlayback::commitSeek(double seconds)
{
    if (std::isnan(seconds))
        return; // no position at all: nothing to seek to
    const double before = m_port.playhead();
    scrub(seconds);
    // Counts up even if the playhead ends where it was, so a repeated seek to the same second
    // still shows as a change.
    m_model.setSeekPulse(m_model.seekPulse() + 1);
    logDebug(QString::asprintf("[SEEK] commitSeek requested %.2f, playhead %.2f -> %.2f, isPlaying %s, duration "
                               "%.2f, liveSeek %s",
                               seconds, before, m_port.playhead(), m_model.isPlaying() ? "yes" : "NO",
                               m_model.session().duration, liveSeek ? "set" : "NIL"));
    if (!m_model.isPlaying())
        return;
    // Tests the requested time, not the clamped one: seeking to 90 s in a 60 s recording leaves
    // the playhead at 60 and pauses. The next start then rewinds to 0.
    if (seconds >= m_model.session().duration) {
        pausePlayback();
        return;
    }
    reanchorPlayback();
    if (liveSeek)
        liveSeek(m_port.playhead());
}

void MeetingPlayback::cycleSpeed()
{
    // Books the time played so far at the old rate, before the new anchor below. After 4 s from 10
    // s at rate 1 the playhead is 14; with the old anchor kept, a change to 1.5 would show 16 at
    // once.
    if (m_model.isPlaying())
        syncPlayhead(false, m_model.timing().now());
    switch (m_model.speed()) {
    case PlaybackSpeed::x1: m_model.setSpeed(PlaybackSpeed::x1_5); break;
    case PlaybackSpeed::x1_5: m_model.setSpeed(PlaybackSpeed::x2); break;
    case PlaybackSpeed::x2: m_model.setSpeed(PlaybackSpeed::x1); break;
    }
    if (m_model.isPlaying())
        reanchorPlayback();
    if (liveSetRate)
        liveSetRate(float(playbackRate(m_model.speed())));
}

// Returns the last segment in list order that starts at or before `seconds`. With starts 0, 5 and
// 9, 7 s gives the second one. Segment ends are ignored, so a pause in the talk belongs to the
// segment before it; a time before the first start gives none.
std::optional<qint64> MeetingPlayback::segmentID(double seconds) const
{
    std::optional<qint64> id;
    for (const auto& segment : m_model.session().segments) {
        if (segment.start <= seconds)
            id = segment.id;
    }
    return id;
}

void MeetingPlayback::playSegment(MeetingTranscriptSegment segment)
{
    if (m_model.isPlaying() && segmentID(m_port.playhead()) == segment.id) {
        syncPlayhead(false, m_model.timing().now());
        pausePlayback();
        return;
    }
    if (!std::isfinite(segment.start))
        return;
    // Pausing first makes `commitSeek` only move the playhead and return before `liveSeek`;
    // `startPlayback` then hands the player the new position in a single `livePlay`.
    pausePlayback();
    m_model.setScrubbing(false);
    commitSeek(segment.start);
    startPlayback();
}

void MeetingPlayback::beginPreparingPlayback()
{
    // The sync, the pause and the sample stop still use the old players, so they have to run
    // before the callbacks are cleared.
    if (m_model.isPlaying())
        syncPlayhead(false, m_model.timing().now());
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
    m_model.setPlaybackUnavailable(false);
}

void MeetingPlayback::applyPreparedAudio(double duration, std::vector<double> waveform)
{
    // A length that is negative or not finite becomes 0, which makes `startPlayback` refuse. The
    // playhead is then pulled into the new length.
    const double seconds = std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
    m_port.updateSession([&](MeetingSession& s) {
        s.duration = seconds;
        s.waveform = std::move(waveform);
    });
    m_port.setPlayhead(std::clamp(m_port.playhead(), 0.0, seconds));
}

void MeetingPlayback::finishPreparingPlayback()
{
    m_preparingPlayback = false;
    if (livePlay) {
        // Play was requested during preparation. The fresh anchor keeps the waiting time from
        // counting as played.
        if (m_model.isPlaying()) {
            reanchorPlayback();
            livePlay(m_port.playhead());
        }
        return;
    }
    m_model.setPlaybackUnavailable(m_requiresPlaybackAudio);
    pausePlayback();
}

void MeetingPlayback::playSpeakerSample(double start, double end)
{
    if (m_model.phase() != MeetingPhase::review || !std::isfinite(start) || !std::isfinite(end) || start < 0 ||
        end <= start)
        return;
    if (!(m_model.session().duration > start))
        return;
    // The end is trimmed before the comparison, so asking again for 55 to 70 s in a 60 s recording
    // matches the stored 55 to 60 and stops the sample.
    const MeetingSampleRange range{start, std::min(end, m_model.session().duration)};
    if (m_model.speakerSampleRange() == range) {
        stopSpeakerSample();
        return;
    }
    stopSpeakerSample();
    if (m_model.isPlaying()) {
        syncPlayhead(false, m_model.timing().now());
        pausePlayback();
    }
    m_model.setSpeakerSampleRange(range);
    m_model.setSamplePlayhead(start);
    m_sampleStartedAt = m_model.timing().now();
    if (samplePlay)
        samplePlay(start);
    scheduleSampleTick();
}

void MeetingPlayback::scheduleSampleTick()
{
    MeetingViewModel::cancel(m_sampleTimer);
    m_sampleTimer = m_port.schedule(kPlaybackInterval, [this] {
        auto current = m_sampleTimer;
        sampleTick(m_model.timing().now());
        if (m_sampleTimer && m_sampleTimer == current)
            scheduleSampleTick();
    });
}

void MeetingPlayback::sampleTick(double now)
{
    if (!m_model.speakerSampleRange())
        return;
    const MeetingSampleRange range = *m_model.speakerSampleRange();
    double position = 0;
    bool finished = false;
    if (samplePlaybackState) {
        const PlayerState state = samplePlaybackState();
        position = state.position;
        finished = !state.isPlaying;
    } else {
        // Without a sample player the clock runs at normal rate whatever the playback speed: 3 s
        // into a sample from 20 s it stands at 23.
        position = range.start + (m_sampleStartedAt ? now - *m_sampleStartedAt : 0.0);
    }
    m_model.setSamplePlayhead(std::min(std::max(position, range.start), range.end));
    if (position >= range.end || finished)
        stopSpeakerSample();
}

void MeetingPlayback::stopSpeakerSample()
{
    // Without an active sample nothing happens, so callers needn't check first and `samplePause`
    // isn't called needlessly.
    if (!m_model.speakerSampleRange())
        return;
    MeetingViewModel::cancel(m_sampleTimer);
    if (samplePause)
        samplePause();
    m_model.setSpeakerSampleRange(std::nullopt);
    m_model.setSamplePlayhead(std::nullopt);
    m_sampleStartedAt.reset();
}

} // namespace velm
