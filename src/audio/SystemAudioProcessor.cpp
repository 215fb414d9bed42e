/*
 * Keeps an audio tap on the default output and ducks what passes through it while a recording is
 * active. Public calls are posted to one control queue, where the state moves from idle to ready
 * through build(), to running through startDevice(), back to ready through stop() and to idle
 * through teardown(). Engaging reuses or builds a tap and starts it, while releasing fades the
 * duck out and leaves the device running for a session window. A repeating watchdog and delayed
 * checks look for deaf or stalled taps, and output and mixer changes lead to rebuild(). A failure
 * during a recording goes through a handler that is cleared as it is used, and some failures also
 * set a cooldown that turns new engagements away.
 */
#include "SystemAudioProcessor.h"

#include "util/Logger.h"

#include <cmath>

namespace velm {

namespace {

constexpr double kPrebuildDelaySeconds = 1.5;
constexpr double kWatchdogSeconds = 0.5;
constexpr double kStartTimeoutSeconds = 1;
constexpr double kHeldReleaseSeconds = 4;
// Together with the next constant: the seventh rebuild within ten seconds makes rebuild() give up,
// and the six before it go ahead.
constexpr double kRebuildWindowSeconds = 10;
constexpr std::size_t kUnstableRebuilds = 7;
constexpr double kNoAudioCooldownSeconds = 15;
constexpr double kUnstableCooldownSeconds = 10;
constexpr double kWakeDelaySeconds = 3;

void logLine(const QString& message)
{
    logMessage(QStringLiteral("[SystemAudio] ") + message);
}

} // namespace

ProcessorError ProcessorError::soundServer(QString call, int32_t status)
{
    ProcessorError error;
    error.kind = Kind::soundServer;
    error.call = std::move(call);
    error.status = status;
    return error;
}

ProcessorError ProcessorError::tapMixer(QString detail)
{
    ProcessorError error;
    error.kind = Kind::tapMixer;
    error.detail = std::move(detail);
    return error;
}

ProcessorError ProcessorError::of(Kind kind)
{
    ProcessorError error;
    error.kind = kind;
    return error;
}

// The switch has no default, so a compiler can warn when a new kind lacks a text. The empty string
// after it is reached only by a value outside the enumerators.
QString ProcessorError::description() const
{
    switch (kind) {
    case Kind::soundServer: return QStringLiteral("%1 failed (%2)").arg(call).arg(status);
    case Kind::tapMixer: return detail + QStringLiteral("; using the volume path");
    case Kind::noDefaultOutput: return QStringLiteral("no default output device");
    case Kind::noAudio: return QStringLiteral("tap delivered only silence while media was playing (permission or DRM)");
    case Kind::coolingDown: return QStringLiteral("tap recently failed; using the volume path");
    case Kind::outputNotAlive: return QStringLiteral("output device is not available");
    case Kind::unstableOutput: return QStringLiteral("output kept changing; using the volume path");
    case Kind::permissionDenied:
        return QStringLiteral("System Audio Recording permission is off; using the volume path");
    case Kind::otherInstance: return QStringLiteral("another Velmorandine instance is running; using the volume path");
    }
    return {};
}

// The backend and queue pointers are dereferenced here, so they must not be null and must outlive
// the processor. The std::function members may be empty and are tested before each call. The 48000
// Hz rate holds until a build reports another one.
SystemAudioProcessor::SystemAudioProcessor(Dependencies dependencies)
    : m_dependencies(std::move(dependencies)), m_backend(*m_dependencies.backend), m_queue(*m_dependencies.queue),
      m_signal(48000, m_dependencies.uptime)
{
}

SystemAudioProcessor::~SystemAudioProcessor()
{
    // On the queue, so no timer or queued work of ours runs meanwhile; what
    // is still queued finds the processor gone.
    m_queue.runAndWait([this] {
        for (const auto& pending : {m_watchdog, m_pendingDeviceChange, m_heldReleaseFallback})
            if (pending)
                pending->cancel();
        if (m_state != State::idle)
            m_backend.teardown();
        // Expires the weak pointers held by work still in the queue, which then returns without
        // touching the processor.
        m_lifetime.reset();
    });
}

template <typename Work> void SystemAudioProcessor::onQueue(Work work)
{
    // Work queued or timed by the processor never outlives it.
    std::weak_ptr<int> alive = m_lifetime;
    // The lambda is mutable so that the work can move its captures out, as engage() does with its
    // completion handler.
    m_queue.post([alive, work = std::move(work)]() mutable {
        if (alive.lock())
            work();
    });
}

template <typename Work>
std::shared_ptr<MuffleControlQueue::Pending> SystemAudioProcessor::later(double seconds, Work work)
{
    std::weak_ptr<int> alive = m_lifetime;
    return m_queue.after(seconds, [alive, work = std::move(work)]() mutable {
        if (alive.lock())
            work();
    });
}

// The one place that changes m_state after construction. Queue code reads m_state, while state()
// reads the atomic copy from any thread, so assigning m_state directly would leave callers with an
// old value.
void SystemAudioProcessor::setState(State state)
{
    m_state = state;
    m_publishedState.store(state);
}

// ---- Selection ----

void SystemAudioProcessor::select()
{
    onQueue([this] {
        // A repeated select() ends here, so it schedules no second prebuild.
        if (m_keepEngaged)
            return;
        m_keepEngaged = true;
        startWatchdog();
        // Set before the permission check, so sleep and wake are handled even when nothing is
        // prebuilt.
        m_sleepObserversInstalled = true;
        if (m_dependencies.permission && m_dependencies.permission() == PermissionStatus::denied) {
            logLine(QStringLiteral("permission denied; Zuruve will use the volume path"));
            return;
        }
        later(kPrebuildDelaySeconds, [this] { prebuild(); });
    });
}

void SystemAudioProcessor::deselect()
{
    onQueue([this] {
        if (!m_keepEngaged)
            return;
        m_keepEngaged = false;
        // During a recording the tap stays. The watchdog releases it once the recording has ended
        // and the duck has faded out.
        if (!m_recordingActive)
            releaseTap(QStringLiteral("Zuruve deselected"));
    });
}

void SystemAudioProcessor::prebuild()
{
    // Checked again because a deselect() or an engage() may have run during the delay. build()
    // expects to start from idle.
    if (!m_keepEngaged || m_state != State::idle)
        return;
    if (const auto error = build())
        logLine(QStringLiteral("build failed: ") + error->description());
}

// ---- Build and teardown ----

std::optional<ProcessorError> SystemAudioProcessor::build()
{
    const std::optional<MuffleOutput> output = m_backend.defaultOutput();
    if (!output || output->name.isEmpty())
        return ProcessorError::of(ProcessorError::Kind::noDefaultOutput);
    if (m_backend.otherInstanceIsRunning())
        return ProcessorError::of(ProcessorError::Kind::otherInstance);
    if (m_mixerStatus.kind == TapMixerStatus::Kind::conflict)
        return ProcessorError::tapMixer(
            QStringLiteral("%1 taps Velmorandine").arg(QString::fromLatin1(tapMixerInfo(m_mixerStatus.mixer).name)));
    // A chained mixer without process IDs gives the tap nothing to attach to yet. The router watch
    // is asked to listen, this attempt fails, and a later build can succeed once
    // updateMixerStatus() has brought the IDs.
    if (m_mixerStatus.kind == TapMixerStatus::Kind::chained && m_mixerStatus.processIDs.empty()) {
        if (m_dependencies.askRouterWatchToListen)
            m_dependencies.askRouterWatchToListen();
        return ProcessorError::tapMixer(QStringLiteral("the tap mixer has not played audio yet"));
    }

    auto built = m_backend.build(*output, m_mixerStatus, m_signal);
    if (const auto* error = std::get_if<ProcessorError>(&built))
        return *error;
    const BuiltTap tap = std::get<BuiltTap>(built);
    // A rate of zero or less counts as unknown and leaves the previous rate in place.
    if (tap.sampleRate > 0)
        m_signal.setSampleRate(tap.sampleRate);
    // Sets the cutoff to its own value again because the rate may just have changed: a 400 Hz
    // low-pass needs other coefficients at 44100 Hz than at 48000 Hz.
    m_signal.setCutoff(m_signal.cutoffHz());
    m_signal.configureReverb();
    // Leaves at least one buffer unskipped when there is one. With 2 device streams and 3 buffers,
    // 2 are skipped; with 2 streams and 2 buffers, only 1; with no buffers, 0.
    int skipped = tap.deviceInputStreams;
    if (skipped >= tap.inputBuffers)
        skipped = std::max(tap.inputBuffers - 1, 0);
    m_signal.setDeviceInputBufferCount(skipped);

    // Remembers what this tap was made for. Engaging, output changes and mixer changes compare
    // against these two fields to decide whether the tap still fits.
    m_builtOutput = *output;
    m_builtForMixers = m_mixerStatus;
    m_stale = false;
    setState(State::ready);
    m_listening = true;
    logLine(
        QStringLiteral("built on %1 @ %2 Hz for tap mixers %3; aggregate inputs %4, skipping %5 device input buffer(s)")
            .arg(output->name)
            .arg(qint64(m_signal.sampleRate()))
            .arg(m_builtForMixers.text())
            .arg(tap.inputBuffers)
            .arg(skipped));
    return std::nullopt;
}

// Can be called in any state and also drops the pending output change and the held release. It
// leaves m_recordingActive and the failure handler alone, so a caller that ends a recording must
// deal with both itself.
void SystemAudioProcessor::teardown()
{
    cancelHeldRelease();
    if (m_pendingDeviceChange) {
        m_pendingDeviceChange->cancel();
        m_pendingDeviceChange.reset();
    }
    m_pendingOutputChangeReason.reset();
    m_listening = false;
    // Skipped when idle, because a tap whose start timed out was already given up through
    // abandon().
    if (m_state != State::idle)
        m_backend.teardown();
    m_builtOutput.reset();
    setState(State::idle);
}

void SystemAudioProcessor::releaseTap(const QString& reason)
{
    teardown();
    // Unlike a plain teardown, this also ends the ticking. The next select() or engage() starts it
    // again.
    if (m_watchdog) {
        m_watchdog->cancel();
        m_watchdog.reset();
    }
    logLine(QStringLiteral("released: ") + reason);
}

std::optional<ProcessorError> SystemAudioProcessor::startDevice()
{
    if (m_state == State::idle || !m_builtOutput)
        return ProcessorError::soundServer(QStringLiteral("start without a built tap"), -1);
    // Looks up the output the tap was built on, not the current default, because the tap is bound
    // to that device.
    const std::optional<MuffleOutput> output = m_backend.findOutput(m_builtOutput->name);
    if (!output || !output->alive)
        return ProcessorError::of(ProcessorError::Kind::outputNotAlive);
    m_signal.prepareForStart();
    // Taken before the call that may wait up to a second. The watchdog counts its three seconds of
    // grace from here.
    m_startedAt = m_queue.now();
    const MuffleTapBackend::StartOutcome outcome = m_backend.start(kStartTimeoutSeconds);
    switch (outcome.result) {
    case MuffleTapBackend::StartOutcome::Result::started: setState(State::running); return std::nullopt;
    // The state stays ready, so the tap remains built and a later engagement may try to start it
    // again.
    case MuffleTapBackend::StartOutcome::Result::failed:
        return ProcessorError::soundServer(QStringLiteral("start"), outcome.status);
    // The backend may still be stuck in the start call, so the tap is abandoned instead of torn
    // down. Going to idle keeps a later teardown() from touching it.
    case MuffleTapBackend::StartOutcome::Result::timedOut:
        m_listening = false;
        m_backend.abandon();
        m_builtOutput.reset();
        setState(State::idle);
        logLine(QStringLiteral("abandoned a tap whose start did not return"));
        return ProcessorError::soundServer(QStringLiteral("start timed out"), -1);
    }
    return std::nullopt;
}

void SystemAudioProcessor::stop(const QString& reason)
{
    if (m_state != State::running)
        return;
    // The tap stays built, so the next engagement can start it without a build.
    m_backend.stop();
    setState(State::ready);
    logLine(QStringLiteral("stopped: ") + reason);
}

// ---- Engage and release ----

void SystemAudioProcessor::engage(float cutoffHz, float gain, double rampSeconds, FailureHandler completion)
{
    onQueue([this, cutoffHz, gain, rampSeconds, completion = std::move(completion)]() mutable {
        engageOnQueue(cutoffHz, gain, rampSeconds, std::move(completion));
    });
}

void SystemAudioProcessor::engageOnQueue(float cutoffHz, float gain, double rampSeconds, FailureHandler completion)
{
    const auto complete = [&completion](const ProcessorError& error) {
        if (completion)
            completion(error);
    };
    // Asked at each engagement because permission can be withdrawn while a tap exists. The
    // completion is called directly here and in the cooldown case, as it is not stored yet.
    if (m_dependencies.permission && m_dependencies.permission() == PermissionStatus::denied) {
        if (m_state != State::idle)
            teardown();
        logLine(QStringLiteral("permission denied; using the volume path"));
        complete(ProcessorError::of(ProcessorError::Kind::permissionDenied));
        return;
    }
    const double now = m_queue.now();
    if (now < m_failureCooldownUntil) {
        // The tiny subtraction keeps rounding noise from adding a second: 15.0000000001 s left is
        // shown as 15, not 16.
        logLine(QStringLiteral("cooling down (%1 s left); using the volume path")
                    .arg(qint64(std::ceil(m_failureCooldownUntil - now - 1e-9))));
        complete(ProcessorError::of(ProcessorError::Kind::coolingDown));
        return;
    }

    // Runs before the new handler is stored. A conflict found here tears a running tap down, and
    // the build below then reports the conflict to the new handler.
    handleMixerChange();
    cancelHeldRelease();
    m_recordingActive = true;
    m_failureHandler = std::move(completion);
    // Must follow the setting of m_recordingActive, since scheduleOutputChange() picks its short
    // Bluetooth delay only during a recording.
    if (m_builtOutput && m_builtOutput->bluetooth && m_pendingDeviceChange && m_pendingOutputChangeReason)
        scheduleOutputChange(*m_pendingOutputChangeReason); // now at the Bluetooth delay
    m_rebuiltAfterDeafStart = false;
    startWatchdog();
    m_signal.setCutoff(cutoffHz);
    const float mix = cutoffHz > 0 ? 1.0f : 0.0f;

    if (m_state == State::running) {
        // Already playing (a second recording, or a release still fading): duck in place.
        m_signal.setCutoff(cutoffHz);
        m_signal.setTargetGain(gain, rampSeconds);
        // Change per frame, so that a full swing takes the whole ramp. At 0.08 s and 48000 Hz it
        // is 1/3840; the lower bound of 1 avoids dividing by zero for a ramp of zero.
        const float step = float(1 / std::max(rampSeconds * m_signal.sampleRate(), 1.0));
        m_signal.setLowPassMixRamp(mix, step);
        // A sweep still under way would go on towards its old goal, so it gets a new plan. With a
        // cutoff of 0 the plan keeps its default values.
        if (sweepInEffectIsClosing().has_value()) {
            SweepPlan plan;
            if (cutoffHz > 0) {
                plan.active = true;
                plan.closing = true;
                // A closing sweep lasts at least 0.15 s: a ramp of 0.08 s at 48000 Hz gives 7200
                // frames, not 3840.
                plan.totalFrames = std::int64_t(std::max(0.15, rampSeconds) * m_signal.sampleRate());
                plan.snap = 3;
                // The target gain in decibels: 0.4 becomes about -8 dB. The floor of 0.0001 stops
                // at -80 dB and keeps the logarithm finite for a gain of 0.
                plan.gainEndDb = float(20 * std::log10(std::max(0.0001, double(m_signal.targetGain()))));
                plan.toHz = cutoffHz;
            }
            m_signal.postSweep(plan);
        }
        m_signal.setReverbLevelRamp(1, step);
        logLine(QStringLiteral("ducked"));
        return;
    }

    std::optional<ProcessorError> error;
    const std::optional<MuffleOutput> output = m_backend.defaultOutput();
    // A ready tap is used again only if no change has marked it stale and the default output still
    // has the name it was built on. Otherwise it is torn down and built anew.
    const bool reusable =
        m_state == State::ready && !m_stale && m_builtOutput && output && output->name == m_builtOutput->name;
    if (!reusable) {
        teardown();
        error = build();
    }
    if (!error) {
        // Playback through a fresh start begins at the ducked gain and mix, without a ramp.
        m_signal.resetForStart(gain, mix);
        error = startDevice();
    }
    if (error) {
        // The recording flag and the stored handler are cleared before the handler runs, so
        // nothing later can report this recording a second time.
        m_recordingActive = false;
        FailureHandler handler = std::move(m_failureHandler);
        m_failureHandler = nullptr;
        logLine(QStringLiteral("start failed: ") + error->description());
        if (handler)
            handler(*error);
        return;
    }
    logLine(QStringLiteral("started (ducked)"));
    later(1, [this] { checkForAudioAfterStart(); });
}

void SystemAudioProcessor::release(double rampSeconds)
{
    onQueue([this, rampSeconds] { releaseOnQueue(rampSeconds); });
}

void SystemAudioProcessor::releaseOnQueue(double rampSeconds)
{
    // Drops a release without a recording, such as a second one or one that follows a reported
    // failure.
    if (!m_recordingActive)
        return;
    m_recordingActive = false;
    m_failureHandler = nullptr;
    // Starts the 300 s session window, during which the watchdog leaves the device running for the
    // next recording.
    m_lastRecordingEnded = m_queue.now();
    if (m_state == State::running && builtOutputIsHandsFree())
        holdRelease(rampSeconds); // the headset is about to leave its call mode: keep the duck over the switch
    else
        unduck(rampSeconds);
}

void SystemAudioProcessor::holdRelease(double rampSeconds)
{
    // The pending timer doubles as the sign that a release is held; rebuild() and
    // scheduleOutputChange() test it. The atomic flag mirrors it for isHoldingRelease().
    cancelHeldRelease();
    m_heldReleaseRamp = rampSeconds;
    // Fallback for a headset that stays in its call mode. If it leaves earlier, the output change
    // reaches rebuild(), which tears the tap down and so ends the duck.
    m_heldReleaseFallback = later(kHeldReleaseSeconds, [this] {
        m_heldReleaseFallback.reset();
        m_holdingRelease = false;
        unduck(m_heldReleaseRamp);
    });
    m_holdingRelease = true;
}

void SystemAudioProcessor::cancelHeldRelease()
{
    if (m_heldReleaseFallback) {
        m_heldReleaseFallback->cancel();
        m_heldReleaseFallback.reset();
    }
    m_holdingRelease = false;
}

void SystemAudioProcessor::unduck(double rampSeconds)
{
    const double ramp = std::max(0.2, rampSeconds);
    const double rate = m_signal.sampleRate();
    // The reverb tail gets at least one second, even when the gain returns in 0.2 s.
    m_signal.setReverbLevelRamp(0, float(1 / (std::max(1.0, ramp) * rate)));
    const float cutoff = m_signal.cutoffHz();
    // Taken when a sweep is in effect in either direction, or when the low-pass is mixed in with a
    // cutoff below 20000 Hz. The filter is then opened by a sweep instead of being faded out.
    if (sweepInEffectIsClosing().has_value() || (m_signal.lowPassMix() > 0.001f && cutoff > 0 && cutoff < 20000)) {
        m_signal.setGainRamp(1, 1);
        SweepPlan opening;
        opening.active = true;
        opening.closing = false;
        opening.totalFrames = std::int64_t(ramp * rate);
        opening.snap = 4;
        opening.restingFromHz = cutoff;
        opening.toHz = 20000;
        m_signal.postSweep(opening);
    } else {
        const double frames = std::max(ramp * rate, 1.0);
        // A per-frame factor that brings the current gain to 1 after the given number of frames.
        // From 0.4 over 9600 frames it is 2.5^(1/9600), about 1.000095. The floor of 0.0001 avoids
        // dividing by a gain of 0.
        const auto factor = float(std::pow(1 / std::max(double(m_signal.currentGain()), 0.0001), 1 / frames));
        m_signal.setGainRamp(1, factor);
        m_signal.setLowPassMixRamp(0, float(1 / frames));
    }
    logLine(QStringLiteral("unducked"));
}

bool SystemAudioProcessor::builtOutputIsHandsFree()
{
    if (!m_builtOutput || !m_builtOutput->bluetooth)
        return false;
    // Asks the backend again because the copy kept at build time may predate the headset's switch
    // of mode.
    const std::optional<MuffleOutput> output = m_backend.findOutput(m_builtOutput->name);
    return output && output->isHandsFree();
}

// ---- Watchdog ----

void SystemAudioProcessor::startWatchdog()
{
    if (m_watchdog)
        return;
    m_watchdog = later(kWatchdogSeconds, [this] { watchdogTick(); });
}

void SystemAudioProcessor::watchdogTick()
{
    // Rearmed before anything else, so that releaseTap() further down can cancel the next tick.
    m_watchdog = later(kWatchdogSeconds, [this] { watchdogTick(); });
    if (m_state != State::running)
        return;
    // Sound is arriving, so an earlier rebuild for silence has worked. The next silent stretch may
    // try a rebuild again.
    if (m_signal.heardAudioSinceStart() && m_signal.quietFrames() == 0)
        m_rebuiltForZeros = false;
    checkForSilence();

    const double now = m_queue.now();
    // All three must hold: the start is over 3 s old, the last callback is over 1 s old, and the
    // backend says it is not running. A slow start alone therefore does not count as a stall.
    if (now - m_startedAt > 3 && now - m_signal.lastIOTime() > 1 && !m_backend.isRunning()) {
        const bool wasRecording = m_recordingActive;
        teardown();
        logLine(QStringLiteral("released: no callbacks for 1 s"));
        if (m_keepEngaged && !wasRecording)
            build();
        return;
    }
    if (m_recordingActive)
        return;
    const bool busy = m_signal.currentGain() < 0.999f || m_signal.lowPassMix() > 0.001f;
    const bool quiet = m_signal.quietFrames() >= std::int64_t(0.3 * m_signal.sampleRate());
    // After deselection, an unducked tap goes at 0.3 s of quiet, or after 5 s even while sound
    // plays. While still selected, the device stops only after 300 s and in a quiet moment, and
    // the tap stays built.
    const double since = now - m_lastRecordingEnded;
    if (!m_keepEngaged && !busy && (quiet || since > 5))
        releaseTap(QStringLiteral("Zuruve deselected"));
    else if (since > kSessionWindowSeconds && !busy && quiet)
        stop(QStringLiteral("session window over"));
}

void SystemAudioProcessor::checkForSilence()
{
    // Two seconds of silence, 96000 frames at 48000 Hz. The in-flight flag keeps the half-second
    // ticks from piling up queries.
    const auto threshold = std::int64_t(2 * m_signal.sampleRate());
    if (m_zeroCheckInFlight || m_signal.quietFrames() < threshold)
        return;
    m_zeroCheckInFlight = true;
    std::weak_ptr<int> alive = m_lifetime;
    // The query runs off the control queue so that it cannot hold up other work. Its answer is
    // posted back, because state may be changed only there.
    m_queue.runElsewhere([this, alive, threshold] {
        if (!alive.lock())
            return;
        const bool othersPlay = m_backend.otherProcessIsPlaying();
        onQueue([this, othersPlay, threshold] {
            m_zeroCheckInFlight = false;
            // Tested again, since the device may have stopped or sound may have returned during
            // the query. Silence is normal when no other process plays.
            if (m_state != State::running || m_signal.quietFrames() < threshold || !othersPlay)
                return;
            // Outside a recording the device is merely stopped. During one, the first deaf spell
            // costs a rebuild, and a second without sound in between ends in failure and a 15 s
            // cooldown.
            if (!m_recordingActive) {
                m_rebuiltForZeros = false;
                stop(QStringLiteral("quiet while media reports playing"));
            } else if (!m_rebuiltForZeros) {
                m_rebuiltForZeros = true;
                rebuild(QStringLiteral("tap deaf while media plays"));
            } else {
                m_rebuiltForZeros = false;
                fail(ProcessorError::of(ProcessorError::Kind::noAudio),
                     QStringLiteral("stepped out: tap deaf after rebuild"), kNoAudioCooldownSeconds);
            }
        });
    });
}

void SystemAudioProcessor::checkForAudioAfterStart()
{
    // Covers a tap that has delivered nothing since its start, whereas checkForSilence() also
    // catches one that falls silent later.
    if (m_state != State::running || !m_recordingActive || m_signal.heardAudioSinceStart())
        return;
    std::weak_ptr<int> alive = m_lifetime;
    m_queue.runElsewhere([this, alive] {
        if (!alive.lock())
            return;
        const bool mediaPlays = m_backend.mediaIsPlaying() || m_backend.otherProcessIsPlaying();
        onQueue([this, mediaPlays] {
            if (!mediaPlays || m_state != State::running || !m_recordingActive || m_signal.heardAudioSinceStart())
                return;
            // One rebuild per engagement: silence at 1 s rebuilds, and silence 1 s after that
            // gives up.
            if (!m_rebuiltAfterDeafStart) {
                m_rebuiltAfterDeafStart = true;
                rebuild(QStringLiteral("no audio after start"));
                // After a failed rebuild no second check is needed, as rebuild() has already
                // handed the error over.
                if (m_state == State::running)
                    later(1, [this] { checkForAudioAfterStart(); });
            } else {
                m_rebuiltAfterDeafStart = false;
                fail(ProcessorError::of(ProcessorError::Kind::noAudio),
                     QStringLiteral("silence while media plays (permission or DRM)"), kNoAudioCooldownSeconds);
            }
        });
    });
}

// ---- Rebuilds and failures ----

void SystemAudioProcessor::rebuild(const QString& reason)
{
    const double now = m_queue.now();
    // Drops entries ten or more seconds old, so the size is the number of recent rebuilds, this
    // one included.
    while (!m_recentRebuilds.empty() && now - m_recentRebuilds.front() >= kRebuildWindowSeconds)
        m_recentRebuilds.pop_front();
    m_recentRebuilds.push_back(now);
    if (m_recentRebuilds.size() >= kUnstableRebuilds) {
        m_recentRebuilds.clear();
        teardown();
        m_stale = true;
        m_failureCooldownUntil = now + kUnstableCooldownSeconds;
        logLine(QStringLiteral("stepped out: output unstable (%1)").arg(reason));
        if (m_recordingActive) {
            m_recordingActive = false;
            handOverFailure(ProcessorError::of(ProcessorError::Kind::unstableOutput));
        }
        return;
    }

    // Read before the teardown, so that the new tap carries on with the duck the old one was
    // heading for.
    float gain = m_signal.targetGain();
    float mix = m_signal.lowPassMixTarget();
    // Compares an optional with false: true only for a sweep that is in effect and opening.
    // Without a sweep the optional is empty and the comparison fails. An opening sweep ends
    // undimmed, so the new tap starts there.
    if (sweepInEffectIsClosing() == false) {
        gain = 1;
        mix = 0;
    }
    // Must be read before teardown(), which cancels the held release.
    const bool held = m_heldReleaseFallback != nullptr;
    if (held && !builtOutputIsHandsFree()) {
        teardown(); // the headset left its call mode: the held release has nothing left to cover
        return;
    }

    // Copied now because teardown() clears m_builtOutput, while the volume must be restored on
    // this same output.
    const QString outputName = m_builtOutput ? m_builtOutput->name : QString();
    // A volume that is already covered is not read again, since during the fade back the device
    // reports only part of the saved value.
    if (m_recordingActive && m_builtOutput && m_builtOutput->bluetooth && !m_coveredVolume) {
        // A Bluetooth output clicks through a rebuild: hide it behind silence.
        m_coveredVolume = m_backend.outputVolume(outputName);
        if (m_coveredVolume)
            m_backend.setOutputVolume(outputName, 0);
    }
    teardown();
    std::optional<ProcessorError> error = build();
    if (!error) {
        m_signal.resetForStart(gain, mix);
        error = startDevice();
    }
    if (!error) {
        logLine(QStringLiteral("rebuilt: ") + reason);
        // Arms the hold again with the same ramp and a full 4 s, since the teardown ended it.
        if (held)
            holdRelease(m_heldReleaseRamp);
    } else {
        if (m_recordingActive) {
            m_recordingActive = false;
            handOverFailure(*error);
        }
        logLine(QStringLiteral("could not rebuild (%1): %2").arg(reason, error->description()));
    }
    // Runs after success and failure alike, so the output does not stay muted.
    uncoverVolume(outputName);
}

void SystemAudioProcessor::uncoverVolume(const QString& output)
{
    if (!m_coveredVolume)
        return;
    const float saved = *m_coveredVolume;
    // Six steps of 20 ms. A saved volume of 0.6 returns as 0.1, 0.2 and so on up to 0.6 at 0.12 s.
    // The saved value is kept until the last step.
    for (int step = 1; step <= 6; ++step)
        later(0.02 * step, [this, output, saved, step] {
            m_backend.setOutputVolume(output, std::min(float(step) * saved / 6, 1.0f));
            if (step == 6)
                m_coveredVolume.reset();
        });
}

void SystemAudioProcessor::fail(const ProcessorError& error, const QString& reason, double cooldownSeconds)
{
    // Replaces any earlier cooldown. With 0 seconds the next engagement is let through at once,
    // because the test there is strictly less than.
    m_failureCooldownUntil = m_queue.now() + cooldownSeconds;
    // Only stops the device; the tap stays built. Callers that want it gone call teardown()
    // afterwards.
    if (m_state == State::running)
        stop(reason);
    else
        logLine(reason);
    if (m_recordingActive) {
        m_recordingActive = false;
        handOverFailure(error);
    }
}

void SystemAudioProcessor::handOverFailure(const ProcessorError& error)
{
    // Moved out first, so the member is empty by the time the handler runs. The explicit null is
    // needed because a moved-from std::function has an unspecified content.
    FailureHandler handler = std::move(m_failureHandler);
    m_failureHandler = nullptr;
    if (handler)
        handler(error);
}

// ---- Outputs, routers, sleep ----

void SystemAudioProcessor::defaultOutputChanged()
{
    onQueue([this] {
        if (!m_listening)
            return;
        if (m_pendingDeviceChange)
            m_pendingDeviceChange->cancel();
        // Waits until the default has been steady for 0.4 s, then compares names. A switch away
        // and back within that time changes nothing.
        m_pendingDeviceChange = later(0.4, [this] {
            m_pendingDeviceChange.reset();
            const std::optional<MuffleOutput> output = m_backend.defaultOutput();
            if (!output || !m_builtOutput || output->name != m_builtOutput->name)
                handleOutputChange(QStringLiteral("default output changed"));
        });
    });
}

void SystemAudioProcessor::outputSampleRateChanged()
{
    onQueue([this] {
        if (m_listening)
            scheduleOutputChange(QStringLiteral("output sample rate changed"));
    });
}

void SystemAudioProcessor::outputWentAway()
{
    onQueue([this] {
        if (m_listening)
            scheduleOutputChange(QStringLiteral("output device went away"));
    });
}

void SystemAudioProcessor::scheduleOutputChange(const QString& reason)
{
    // A burst of notices ends in one change, as each cancels the one before. The wait is 0.05 s
    // for a Bluetooth output during a recording, none while a release is held, and 0.4 s
    // otherwise.
    double delay = 0.4;
    if (m_recordingActive && m_builtOutput && m_builtOutput->bluetooth)
        delay = 0.05;
    else if (m_heldReleaseFallback)
        delay = 0;
    if (m_pendingDeviceChange)
        m_pendingDeviceChange->cancel();
    m_pendingOutputChangeReason = reason;
    m_pendingDeviceChange = later(delay, [this, reason] {
        m_pendingDeviceChange.reset();
        m_pendingOutputChangeReason.reset();
        handleOutputChange(reason);
    });
}

void SystemAudioProcessor::handleOutputChange(const QString& reason)
{
    if (m_state == State::idle || !m_builtOutput)
        return;
    // A Bluetooth output may have changed and recovered by now. If it is alive, still the default
    // and within 1 Hz of the tap's rate, the tap fits and is kept. Other outputs go on to the
    // rebuild.
    if (m_builtOutput->bluetooth) {
        const std::optional<MuffleOutput> output = m_backend.findOutput(m_builtOutput->name);
        const std::optional<MuffleOutput> fallback = m_backend.defaultOutput();
        if (output && fallback && fallback->name == m_builtOutput->name &&
            std::abs(output->sampleRate - m_signal.sampleRate()) <= 1 && output->alive)
            return;
    }
    // Without playback there is no hurry: the mark makes the next engagement build a new tap.
    if (m_state == State::ready) {
        m_stale = true;
        logLine(reason + QStringLiteral(" while stopped; will rebuild at next start"));
    } else {
        rebuild(reason);
    }
}

void SystemAudioProcessor::updateMixerStatus(const TapMixerStatus& status)
{
    onQueue([this, status] {
        // Stored in every state, so a build from idle uses the latest status.
        m_mixerStatus = status;
        handleMixerChange();
    });
}

void SystemAudioProcessor::handleMixerChange()
{
    if (m_state == State::idle || m_mixerStatus == m_builtForMixers)
        return;
    const QString text = QStringLiteral("tap mixers changed to ") + m_mixerStatus.text();
    logLine(text);
    if (m_state == State::running) {
        // A conflict would make a rebuild fail too, so the recording is handed its error and the
        // tap is removed. The cooldown is 0 because the conflict itself blocks building for as
        // long as it lasts.
        if (m_mixerStatus.kind == TapMixerStatus::Kind::conflict) {
            fail(ProcessorError::tapMixer(QStringLiteral("%1 taps Velmorandine")
                                              .arg(QString::fromLatin1(tapMixerInfo(m_mixerStatus.mixer).name))),
                 text, 0);
            teardown();
        } else {
            rebuild(text);
        }
    } else {
        m_stale = true;
        logLine(text + QStringLiteral(" while stopped; will rebuild at next start"));
    }
}

void SystemAudioProcessor::willSleep()
{
    onQueue([this] {
        if (!m_sleepObserversInstalled)
            return;
        // Must come before the teardown: fail() stops the running device and tells an active
        // recording, neither of which teardown() does for the handler.
        fail(ProcessorError::of(ProcessorError::Kind::outputNotAlive), QStringLiteral("stepped out for sleep"), 0);
        teardown();
    });
}

void SystemAudioProcessor::didWake()
{
    onQueue([this] {
        if (!m_sleepObserversInstalled)
            return;
        // The state is tested after the delay, because a deselect() or an engagement may have come
        // first. If the display is asleep nothing is built here, and the next engagement builds
        // the tap.
        later(kWakeDelaySeconds, [this] {
            if (!m_keepEngaged || m_state != State::idle)
                return;
            if (m_dependencies.displayAsleep && m_dependencies.displayAsleep()) {
                logLine(QStringLiteral("woke with the display asleep; not rebuilding"));
                return;
            }
            if (const auto error = build())
                logLine(QStringLiteral("rebuild after wake failed: ") + error->description());
        });
    });
}

} // namespace velm
