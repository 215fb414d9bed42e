/*
 * Fades the default output down for a dictation and back up afterwards. Public calls only queue
 * jobs on one serial worker, which owns the fade state, the saved volumes and the restore record,
 * so these need no lock. fadeOut() saves and records the volume before it changes anything;
 * beginRestore() runs fadeIn() at once or, for a headset in call mode, leaves it to an output
 * change or a timer. Each fade-out or restore raises m_generation, which turns timers of earlier
 * ones into no-ops. applyRecord() puts recorded levels back without a fade, at launch and on
 * destruction.
 */
#include "audio/PlaybackSuppressor.h"

#include "util/Logger.h"
#include "util/SerialExecutor.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>
#include <utility>

namespace velm {
namespace {

// Seconds from the end of a fade-out to each re-application, all counted from the same moment and
// not from one another.
constexpr double kStabilizationDelays[] = {0.08, 0.18, 0.32, 0.5, 0.75};
// The fade used when a headset has left its call mode; the behaviour's own steps serve in the
// other cases.
constexpr int kFromZeroSteps = 12;
constexpr double kFromZeroSeconds = 0.5;
// An output volume that cannot be read counts as half.
constexpr float kUnknownVolume = 0.5F;

// The loops run from step 0 to `steps` inclusive and sleep after each write: {10, 0.25} makes 11
// writes with 25 ms after each, 275 ms in all.
struct Fade {
    int steps = 1;
    double seconds = 0;
};

Fade fadeOutOf(PlaybackSuppression behavior, bool bluetooth)
{
    // One step without a wait: the saved level is written, then the target straight after it.
    if (behavior == PlaybackSuppression::duck || behavior == PlaybackSuppression::muffle)
        return {1, 0};
    return bluetooth ? Fade{16, 0.4} : Fade{10, 0.25};
}

Fade fadeInOf(PlaybackSuppression behavior, bool bluetooth)
{
    if (behavior == PlaybackSuppression::duck || behavior == PlaybackSuppression::muffle)
        return {1, 0};
    return bluetooth ? Fade{16, 0.65} : Fade{10, 0.5};
}

PlaybackSuppressor::VolumeProfile profileOf(const std::optional<OutputDeviceState>& output)
{
    // With no output to look at, the music profile is assumed.
    return output && PlaybackSuppressor::isCallMode(*output) ? PlaybackSuppressor::VolumeProfile::call
                                                             : PlaybackSuppressor::VolumeProfile::music;
}

} // namespace

float PlaybackSuppressor::loweredLevel(float saved)
{
    // A saved 0.5 gives 0.15; 0.1 would give 0.03 and is held at 0.0625; 0.05 is already under the
    // floor and goes to 0.
    if (saved <= kDuckedFloor + 0.001F)
        return 0;
    return std::max(kDuckedFloor, kDuckedFraction * saved);
}

bool PlaybackSuppressor::isCallMode(const OutputDeviceState& output)
{
    return output.isBluetooth && output.sampleRate > 0 && output.sampleRate < 44100;
}

PlaybackSuppressor::Kind PlaybackSuppressor::kindOf(PlaybackSuppression behavior)
{
    switch (behavior) {
    case PlaybackSuppression::duck:
    case PlaybackSuppression::muffle: return Kind::lowered;
    case PlaybackSuppression::mute: return Kind::muted;
    case PlaybackSuppression::keepPlaying:
    case PlaybackSuppression::pause: break;
    }
    return Kind::none;
}

// m_deps is declared before m_record, so the path is read from the filled member and not from the
// moved-from argument.
PlaybackSuppressor::PlaybackSuppressor(Dependencies dependencies)
    : m_deps(std::move(dependencies)), m_record(m_deps.restoreRecordPath),
      m_fade(std::make_unique<SerialExecutor>(QStringLiteral("playback-fade")))
{
}

void PlaybackSuppressor::watchOutput()
{
    // Only a restore waiting for a headset's call mode to end listens, so the
    // output is watched from the first fade on and a program that never fades
    // holds no connection for it. On the worker: subscribing may wait for the server.
    if (std::exchange(m_watchingOutput, true))
        return;
    SerialExecutor* fade = m_fade.get();
    // The listener only queues, because outputChanged() reads state that belongs to the worker.
    // The destructor's job takes it off again while the executor still exists.
    m_deps.output->setChangeListener([this, fade] { fade->post([this] { outputChanged(); }); });
}

PlaybackSuppressor::~PlaybackSuppressor()
{
    // A dictation still under way when the program ends gets its output back now.
    m_fade->post([this] {
        if (m_watchingOutput)
            m_deps.output->setChangeListener({});
        // Re-applications and call restores still queued behind this job carry an older generation
        // and return without touching the output just restored.
        m_fadeState = FadeState::atRest;
        ++m_generation;
        applyRecord();
    });
    m_alive.reset();
    m_fade.reset();
}

void PlaybackSuppressor::lower(PlaybackSuppression behavior)
{
    if (kindOf(behavior) == Kind::none)
        return;
    m_fade->post([this, behavior] { fadeOut(behavior); });
}

void PlaybackSuppressor::restore(PlaybackSuppression behavior)
{
    if (kindOf(behavior) == Kind::none)
        return;
    m_fade->post([this, behavior] { beginRestore(behavior); });
}

void PlaybackSuppressor::recoverPendingRestore()
{
    m_fade->post([this] { applyRecord(); });
}

void PlaybackSuppressor::waitUntilIdle()
{
    // The job refers to a promise on this stack, which the wait keeps alive until it is set.
    // Called on the fade worker itself, this would wait for a job queued behind it.
    std::promise<void> done;
    auto finished = done.get_future();
    m_fade->post([&done] { done.set_value(); });
    finished.wait();
}

void PlaybackSuppressor::fadeOut(PlaybackSuppression behavior)
{
    watchOutput();
    // Makes the re-applications and restore timers of earlier suppressions stale.
    const int generation = ++m_generation;
    m_pendingCallRestore.reset();
    // The state is still fadeIn when a restore was waiting for the headset's call mode. That
    // restore has just been dropped, so the output stays lowered until the next restore().
    if (m_fadeState == FadeState::atRest)
        m_fadeState = FadeState::fadeOut;

    const std::optional<OutputDeviceState> output = m_deps.output->defaultOutput();
    const Fade fade = fadeOutOf(behavior, output && output->isBluetooth);
    const VolumeProfile profile = profileOf(output);
    // An output that is already lowered reads back its lowered channels, which must not enter the
    // restore record as the level to return to.
    const bool alreadyLowered = m_loweredProfiles.count(profile) > 0;
    const float saved = savedVolume(profile, output);
    logDebug("Default device volume is", saved);

    const Kind kind = kindOf(behavior);
    const float target = kind == Kind::lowered ? loweredLevel(saved) : 0.0F;
    if (m_fadeState != FadeState::fadeOut)
        return; // a restore is pending: the output is still lowered from before
    if (!output) {
        logErrorMessage("Could not adjust output volume while applying playback suppression");
        m_fadeState = FadeState::atRest;
        return;
    }
    // Saved before the first change, so a crash from here on is undone at the next launch.
    if (!alreadyLowered && !m_record.add({output->name, output->channelVolumes, output->muted}))
        logErrorMessage("[PlaybackSuppression] the output will not be restored should the program end now");

    const std::vector<uint32_t> shape = shapeOf(profile, output);
    bool anySet = false;
    for (int step = 0; step <= fade.steps; ++step) {
        // From 0.8 with `mute` and 10 steps, step 0 writes 0.8, step 5 writes 0.4 and step 10
        // writes 0. With `duck` the two writes are 0.8 and 0.24.
        const float level = saved + float(step) / float(fade.steps) * (target - saved);
        // The call stands before the `||`, so each step is written even after an earlier one
        // succeeded.
        anySet = setOutputVolume(output->name, level, shape) || anySet;
        sleepFor(fade.seconds / fade.steps);
        if (m_fadeState != FadeState::fadeOut)
            break;
    }
    if (!anySet)
        logErrorMessage("Could not adjust output volume while applying playback suppression");
    applyMuteBookkeeping(profile, kind, output->name);
    if (output->isBluetooth)
        stabilize(kind, generation);
    // The re-applications run only at rest. They are queued on this same worker, so none can run
    // before this line.
    m_fadeState = FadeState::atRest;
}

float PlaybackSuppressor::savedVolume(VolumeProfile profile, const std::optional<OutputDeviceState>& output)
{
    // A headset in call mode is lowered from, and given back, the volume it had as ordinary
    // output, not what its call mode reads. No state is kept with it, so its restore goes by
    // fraction and not by exact channels.
    if (profile == VolumeProfile::call && m_lastMusicVolume) {
        m_originalVolume[profile] = SavedVolume{*m_lastMusicVolume, std::nullopt};
        return *m_lastMusicVolume;
    }
    const auto known = m_originalVolume.find(profile);
    if (m_loweredProfiles.count(profile) && known != m_originalVolume.end())
        return known->second.volume; // a second suppression keeps the first saved volume
    // Reached only while the profile is not lowered, so the reading is the user's own volume and
    // may replace an older saved one.
    const float volume = output && !output->channelVolumes.empty() ? output->volume() : kUnknownVolume;
    m_originalVolume[profile] = SavedVolume{volume, output};
    if (profile == VolumeProfile::music)
        m_lastMusicVolume = volume;
    return volume;
}

// Gives the channel balance to scale by. The result refers to the saved state, to the argument or
// to the static empty list, so a caller that goes on changing m_originalVolume has to copy it
// first.
const std::vector<uint32_t>& PlaybackSuppressor::shapeOf(VolumeProfile profile,
                                                         const std::optional<OutputDeviceState>& output) const
{
    static const std::vector<uint32_t> flat;
    const auto known = m_originalVolume.find(profile);
    // The state saved before the lowering is preferred, since the output's present channels may
    // have been written by a fade, down to all zeros, and then hold no balance.
    if (known != m_originalVolume.end() && known->second.state && known->second.state->volume() > 0)
        return known->second.state->channelVolumes;
    return output ? output->channelVolumes : flat;
}

bool PlaybackSuppressor::setOutputVolume(const QString& outputName, float fraction, const std::vector<uint32_t>& shape)
{
    // The channels keep their balance: each is scaled by the same factor.
    const uint32_t loudest = shape.empty() ? 0 : *std::max_element(shape.begin(), shape.end());
    const double target = double(std::max(fraction, 0.0F)) * OutputDeviceState::kNormalVolume;
    std::vector<uint32_t> volumes;
    const size_t channels = shape.empty() ? 2 : shape.size();
    for (size_t channel = 0; channel < channels; ++channel) {
        // With the shape {40000, 20000} and a fraction of 0.5, the first channel gets half of
        // kNormalVolume and the second a quarter. A shape of zeros treats its channels alike, and
        // an empty one is written as two equal channels.
        const double share = loudest > 0 ? double(shape[channel]) / loudest : 1.0;
        volumes.push_back(uint32_t(std::lround(target * share)));
    }
    return m_deps.output->setChannelVolumes(outputName, volumes);
}

void PlaybackSuppressor::applyMuteBookkeeping(VolumeProfile profile, Kind kind, const QString& outputName)
{
    // Muting counts as lowering too: this set names the profiles that have something to restore,
    // whichever way they were silenced.
    m_loweredProfiles.insert(profile);
    if (kind == Kind::muted) {
        logMessage("Muting audio output");
        if (!m_deps.output->setMuted(outputName, true))
            logErrorMessage("Could not mute output device; mute is not supported on current output channels");
        m_mutedProfiles.insert(profile);
    } else if (kind == Kind::lowered && (profile == VolumeProfile::call || m_mutedProfiles.count(profile))) {
        // Lowering after a mute has to unmute, or the output would stay silent instead of quiet. A
        // call profile is unmuted even when this run did not mute it.
        m_deps.output->setMuted(outputName, false);
        m_mutedProfiles.erase(profile);
    }
}

void PlaybackSuppressor::stabilize(Kind kind, int generation)
{
    // A headset that switches profile while the microphone opens may reset
    // its volume; these re-applications hold it at the lowered level.
    if (kind == Kind::none)
        return;
    for (double delay : kStabilizationDelays) {
        later(delay, [this, kind, generation] {
            // A newer fade-out or restore has raised the generation, and its level must not be
            // overwritten with this one's.
            if (m_generation != generation || m_fadeState != FadeState::atRest)
                return;
            const auto output = m_deps.output->defaultOutput();
            if (!output)
                return;
            // Read anew for each delay, because the headset may have moved from the music to the
            // call profile since the fade; the level and the bookkeeping then go to the profile it
            // has now.
            const VolumeProfile profile = profileOf(output);
            const float saved = savedVolume(profile, output);
            setOutputVolume(output->name, kind == Kind::lowered ? loweredLevel(saved) : 0.0F, shapeOf(profile, output));
            applyMuteBookkeeping(profile, kind, output->name);
        });
    }
}

void PlaybackSuppressor::beginRestore(PlaybackSuppression behavior)
{
    watchOutput();
    const int generation = ++m_generation;
    m_callRestoreDone = false;
    m_pendingCallRestore.reset();
    // Stays fadeIn while a restore waits for the call mode to end, which is how a fade-out in the
    // meantime knows the output is still lowered.
    m_fadeState = FadeState::fadeIn;
    const auto output = m_deps.output->defaultOutput();
    const Fade fade = fadeInOf(behavior, output && output->isBluetooth);
    if (output && isCallMode(*output)) {
        // The headset's volume comes back when it leaves its call mode, or
        // after a while, whichever comes first.
        logDebug("Default device is Bluetooth 🫐");
        m_pendingCallRestore =
            PendingCallRestore{generation, behavior, fade.steps, fade.seconds, output->name, output->sampleRate};
        // The timer and outputChanged() race for the same pending restore; the generation ties the
        // timer to this one.
        later(kCallRestoreTimeoutSeconds, [this, generation] { callRestoreTriggered(generation, false); });
        return;
    }
    logDebug("Default device is normal");
    fadeIn(behavior, fade.steps, false, fade.seconds);
}

void PlaybackSuppressor::outputChanged()
{
    if (!m_pendingCallRestore || m_pendingCallRestore->generation != m_generation)
        return;
    const auto output = m_deps.output->defaultOutput();
    // A change of volume alone keeps name and rate and does not end the wait. Going from 16000 to
    // 48000 Hz does, as does another default output or none at all.
    const bool sameFormat = output && output->name == m_pendingCallRestore->outputName &&
                            output->sampleRate == m_pendingCallRestore->sampleRate;
    if (!sameFormat)
        callRestoreTriggered(m_pendingCallRestore->generation, true);
}

void PlaybackSuppressor::callRestoreTriggered(int generation, bool byOutputChange)
{
    if (generation != m_generation || m_callRestoreDone || !m_pendingCallRestore)
        return;
    m_callRestoreDone = true;
    // Taken out before the fade starts, so that whichever trigger comes second finds nothing to
    // do.
    const PendingCallRestore pending = *std::exchange(m_pendingCallRestore, std::nullopt);
    logDebug(byOutputChange ? "DeviceObserver Fade in Triggered" : "Timer Fade in Triggered");
    const auto output = byOutputChange ? m_deps.output->defaultOutput() : std::nullopt;
    // Once call mode is left, the output may sound at a volume nobody lowered, so the fade starts
    // from silence. After a timeout, or on an output that is again in call mode, it starts from
    // the lowered level.
    if (byOutputChange && !(output && isCallMode(*output)))
        fadeIn(pending.behavior, kFromZeroSteps, true, kFromZeroSeconds);
    else
        fadeIn(pending.behavior, pending.steps, false, pending.seconds);
}

void PlaybackSuppressor::fadeIn(PlaybackSuppression behavior, int steps, bool fromZero, double seconds)
{
    const Kind kind = kindOf(behavior);
    const bool restoreVolume = kind != Kind::none || fromZero;
    const auto output = m_deps.output->defaultOutput();
    if (!output)
        logErrorMessage("[PlaybackSuppression] there is no default output to restore");
    const VolumeProfile profile = profileOf(output);
    const QString outputName = output ? output->name : QString();

    // The profile the headset returned to may never have been lowered by a fade-out. Its volume is
    // saved and it is marked as lowered, so that the restore below applies to it, and then it is
    // silenced.
    if (fromZero) {
        savedVolume(profile, output);
        m_loweredProfiles.insert(profile);
        setOutputVolume(outputName, 0, shapeOf(profile, output));
    }
    // Looked up after savedVolume(), which may have added or replaced the entry.
    const auto known = m_originalVolume.find(profile);
    const bool wasMutedBefore = known != m_originalVolume.end() && known->second.state && known->second.state->muted;
    // An output the user had muted before the dictation stays muted.
    if (behavior == PlaybackSuppression::mute && !wasMutedBefore) {
        logMessage("Unmuting audio output");
        if (!m_deps.output->setMuted(outputName, false))
            logErrorMessage("Could not unmute output device; mute is not supported on current output channels");
        m_mutedProfiles.erase(profile);
    }
    if (restoreVolume && m_loweredProfiles.count(profile) && known != m_originalVolume.end()) {
        const SavedVolume original = known->second;
        // The level at which the fade-out ended: a ducked 0.5 climbs from 0.15, a muted output
        // from 0.
        const float start = fromZero                ? 0.0F
                            : kind == Kind::lowered ? loweredLevel(original.volume)
                            : kind == Kind::muted   ? 0.0F
                                                    : original.volume;
        const std::vector<uint32_t> shape = shapeOf(profile, output);
        for (int step = 0; step <= steps; ++step) {
            if (m_fadeState != FadeState::fadeIn)
                return; // a new fade-out took over
            // The last step writes the saved channel numbers themselves, free of rounding, but
            // only to the output they were read from. Another output on the same profile gets the
            // fraction.
            const bool exact = step == steps && original.state && original.state->name == outputName;
            if (exact)
                m_deps.output->setChannelVolumes(outputName, original.state->channelVolumes);
            else
                setOutputVolume(outputName, start + float(step) / float(steps) * (original.volume - start), shape);
            sleepFor(seconds / steps);
        }
        // Reached only after a complete fade; one that was taken over keeps its marks, so a later
        // restore still finds the profile lowered.
        m_loweredProfiles.erase(profile);
        m_mutedProfiles.erase(profile);
        if (profile == VolumeProfile::music)
            m_lastMusicVolume = original.volume;
        forgetRestored(original.state ? original.state->name : outputName);
    } else if (restoreVolume && profile == VolumeProfile::music) {
        // Nothing was lowered, so the present volume is the user's and becomes the one a later
        // call profile falls back on.
        m_lastMusicVolume = output && !output->channelVolumes.empty() ? std::optional(output->volume()) : std::nullopt;
    }
    m_fadeState = FadeState::atRest;
}

void PlaybackSuppressor::forgetRestored(const QString& outputName)
{
    // With no profile lowered any more the whole record goes, including entries under other output
    // names. Otherwise only this output's entry does, and the other stays recoverable.
    if (m_loweredProfiles.empty())
        m_record.clear();
    else
        m_record.remove(outputName);
}

void PlaybackSuppressor::applyRecord()
{
    const std::vector<SavedOutputLevel> saved = m_record.entries();
    if (saved.empty()) {
        m_record.clear();
        return;
    }
    // With the server away nothing can be put back: the record waits for the next launch.
    if (!m_deps.output->defaultOutput()) {
        logMessage("[PlaybackSuppression] the sound server is not reachable; the saved output volumes wait");
        return;
    }
    for (const SavedOutputLevel& level : saved) {
        if (!m_deps.output->output(level.outputName)) {
            logMessage("[PlaybackSuppression] a lowered output is gone; its saved volume is dropped");
            continue;
        }
        // The saved mute is applied only if the volumes were accepted.
        const bool restored = m_deps.output->setChannelVolumes(level.outputName, level.channelVolumes) &&
                              m_deps.output->setMuted(level.outputName, level.muted);
        logMessage(restored ? "[PlaybackSuppression] restored an output left lowered or muted"
                            : "[PlaybackSuppression] could not restore an output left lowered or muted");
    }
    m_loweredProfiles.clear();
    m_mutedProfiles.clear();
    m_record.clear();
}

void PlaybackSuppressor::sleepFor(double seconds)
{
    if (seconds <= 0)
        return;
    if (m_deps.sleep)
        m_deps.sleep(seconds);
    else
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void PlaybackSuppressor::later(double seconds, std::function<void()> job)
{
    // The timer may fire after this object is gone, so it checks a weak pointer before it uses
    // `this`. The job itself always runs on the fade worker, whatever thread the timer fires on.
    std::weak_ptr<bool> alive = m_alive;
    auto onFade = [this, alive, job = std::move(job)] {
        if (alive.lock())
            m_fade->post(job);
    };
    if (m_deps.schedule) {
        m_deps.schedule(seconds, std::move(onFade));
        return;
    }
    // A single-shot timer needs an event loop in its thread, so it is created on the application's
    // thread and not on the calling worker. 0.08 s becomes 80 ms.
    QMetaObject::invokeMethod(
        qApp, [seconds, onFade] { QTimer::singleShot(int(std::lround(seconds * 1000)), qApp, onFade); },
        Qt::QueuedConnection);
}

} // namespace velm
