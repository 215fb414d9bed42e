/*
 * Records a dictation from the microphone, mixed with system audio if the mode asks for it.
 * prewarmMicrophone() registers a tap whose buffers gather in the Shared object's chunk; a timer
 * then moves the chunk to the session's writer through flushChunk(). Each start carries a
 * generation number, and stop, close and cancel close it, so late buffers and timed flushes of an
 * ended recording are dropped. Engine calls, flushes and file decoding have a serial queue each,
 * which the main thread's coroutines await. A stop releases the tap first, then runs the final
 * flush, then frees system audio, display and playback.
 */
#include "audio/Recorder.h"

#include "audio/AudioDevicePreferences.h"
#include "audio/AudioTelemetry.h"
#include "audio/OpusOggStreamEncoder.h"
#include "audio/RecordedFileDecoder.h"
#include "audio/RecorderShared.h"
#include "audio/SafeAudioManager.h"
#include "platform/InputVolume.h"
#include "util/AudioFileHelpers.h"
#include "util/BackgroundTimer.h"
#include "util/Logger.h"
#include "util/MainThread.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/OneShotEvent.h"
#include "util/SerialExecutor.h"
#include "util/StepLog.h"
#include "util/Timeout.h"
#include "util/UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

namespace velm {

namespace {

qint64 epochMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

// The text goes through translate(); localizedDescription() gives the same sentences untranslated.
QString RecorderError::localizedMessage() const
{
    if (m_kind == Kind::deviceRecordPermissionNotGranted)
        return QCoreApplication::translate(
            "RecorderError", "Permission to record audio with device was not granted. Please allow access "
                             "in your device settings and try again.");
    return QCoreApplication::translate("RecorderError",
                                       "Could not add audio input. Please check that your device is connected and try "
                                       "again. Open the Sound settings on your device to you are seeing audio input.");
}

QString RecorderError::localizedDescription() const
{
    if (m_kind == Kind::deviceRecordPermissionNotGranted)
        return QStringLiteral("Permission to record audio with device was not granted. Please allow access in your "
                              "device settings and try again.");
    return QStringLiteral("Could not add audio input. Please check that your device is connected and try again. Open "
                          "the Sound settings on your device to you are seeing audio input.");
}

QString RecorderError::caseName() const
{
    return m_kind == Kind::deviceRecordPermissionNotGranted ? QStringLiteral("deviceRecordPermissionNotGranted")
                                                            : QStringLiteral("couldNotAddAudioInput");
}

// One attempt to open the microphone, shared by the coroutine that runs it and whoever waits for
// it. `error` and `tap` are filled before `done` is set, so they are read only after waiting.
// `done` is set after a failure as well, with `error` then holding the exception.
struct Recorder::MicrophoneStart {
    OneShotEvent done;
    std::exception_ptr error;
    // Buffers and timed flushes of this start carry this number and are checked against it.
    quint64 generation = 0;
    std::optional<QUuid> tap; ///< Main thread; set once registered.
};

Recorder::Recorder(Dependencies dependencies, QObject* parent) : Recorder(dependencies, Config{}, parent) {}

Recorder::Recorder(Dependencies dependencies, Config config, QObject* parent)
    : QObject(parent), m_deps(dependencies), m_config(config), m_shared(std::make_shared<Shared>()),
      m_startQueue(std::make_unique<SerialExecutor>(QStringLiteral("com.velmorandine.microphoneStart"))),
      m_decodeQueue(std::make_unique<SerialExecutor>(QStringLiteral("com.velmorandine.fileDecoding"))),
      m_flushQueue(std::make_unique<SerialExecutor>(QStringLiteral("com.velmorandine.wavFileTimer")))
{
    // Lets work posted through the shared state find its way back to this object; the destructor
    // clears it.
    m_shared->owner = this;
    m_shared->waveForm = m_deps.waveForm;
    m_shared->waveFormInterval = m_config.waveFormInterval;
    // A flush interval and a second for a late timer: the chunk never grows
    // by reallocation, which would hold its old and new storage at once.
    m_shared->chunkReserve =
        size_t(std::max(0.0, (m_config.flushInterval + 1.0) * SafeAudioManager::kOutputSampleRate));
    if (m_deps.notifications)
        m_deps.notifications->addObserver(
            QString(notifications::inputAudioDeviceUpdated), this,
            [this](const Notification& notification) { handleInputDeviceChanged(notification.object); });
}

Recorder::~Recorder()
{
    // The timer's thread posts to the flush queue through a plain pointer, so the timer has to go
    // before the queue does.
    stopWavFileTimer();
    m_flushQueue.reset(); // runs what is queued while everything still exists
    {
        // The shared state outlives this object, as the engine's callbacks hold it too. Once the
        // owner is null, what they post no longer reaches a recorder.
        std::lock_guard lock(m_shared->ownerMutex);
        m_shared->owner = nullptr;
    }
    m_shared->waveForm = nullptr;
    // A reader counted at this moment may still hold the old pointer, so the wait comes after the
    // clearing.
    while (m_shared->waveFormReaders.load() > 0)
        std::this_thread::yield();
    m_startQueue.reset();
    m_decodeQueue.reset();
}

Recorder::StartHandle Recorder::prewarmMicrophone(bool claim)
{
    // A start already under way is reused, with the samples it has gathered so far, so a recording
    // begins with what the prewarming heard.
    if (m_microphoneStart) {
        if (claim && !m_isMicrophoneClaimed) {
            std::lock_guard lock(m_shared->micMutex);
            logMessage(QStringLiteral("Mic prewarmed %1ms before recording start")
                           .arg(epochMs() - m_shared->startRequestedAtMs));
        }
        // A claim sticks: a later prewarm without one does not take the microphone from a
        // recording.
        m_isMicrophoneClaimed = m_isMicrophoneClaimed || claim;
        return m_microphoneStart;
    }
    // Emptied before the new tap exists, so nothing from an earlier recording stands at the head
    // of this one.
    m_shared->clearStores(true);
    auto start = std::make_shared<MicrophoneStart>();
    {
        std::lock_guard lock(m_shared->micMutex);
        m_shared->startRequestedAtMs = epochMs();
        start->generation = m_shared->generation;
    }
    m_isMicrophoneClaimed = claim;
    m_microphoneStart = start;
    // The task is not awaited. It runs at once up to its first suspension, which is why
    // m_microphoneStart is set before it; its end is seen through `start->done`.
    runMicrophoneStart(start);
    return start;
}

// A query that times out gives the same empty result as having no device, so callers need one
// fallback for both.
QCoro::Task<std::optional<VLAudioDevice>> Recorder::queryActiveDevice()
{
    if (!m_deps.devices)
        co_return std::nullopt;
    RecorderAudioDevices* devices = m_deps.devices;
    std::optional<VLAudioDevice> device;
    try {
        // Awaitables are built before the co_await: GCC 12 may destroy
        // temporaries of a co_await expression twice.
        auto query = withTimeout(m_config.deviceQueryTimeout,
                                 [devices](std::stop_token) { return devices->activeInputDevice(); });
        device = co_await std::move(query);
    } catch (const TimeoutError&) {
        logMessage("Audio device query timed out after", m_config.deviceQueryTimeout);
    }
    co_return device;
}

QCoro::Task<void> Recorder::runMicrophoneStart(StartHandle start)
{
    // Linux sound servers have no per-application microphone permission:
    // access is granted whenever the server lets the stream connect.
    try {
        // Whatever is thrown in this block ends up in `start->error`, since nobody awaits this
        // coroutine; startRecording() throws it again.
        const auto device = co_await queryActiveDevice();
        uint32_t deviceID = 0;
        if (device) {
            logMessage(QStringLiteral("Using input device: %1 (ID: %2)").arg(device->name).arg(device->id));
            deviceID = device->id;
        } else {
            logErrorMessage("getActiveInputAudioDevice() returned nil (possibly timed out)");
            if (m_deps.defaults)
                logErrorMessage("Selected device ID was:",
                                m_deps.defaults->stringValue(QStringLiteral("selectedDeviceID")));
            QStringList available;
            if (m_deps.devices)
                for (const auto& entry : m_deps.devices->inputDevices())
                    available << QStringLiteral("\"%1 (ID: %2)\"").arg(entry.name).arg(entry.id);
            logMessage(QStringLiteral("Available input devices: [%1]").arg(available.join(QStringLiteral(", "))));
            logMessage("Attempting to retrieve default input device as fallback");
            std::optional<uint32_t> fallback;
            if (m_deps.devices) {
                RecorderAudioDevices* devices = m_deps.devices;
                try {
                    auto query = withTimeout(m_config.deviceQueryTimeout,
                                             [devices](std::stop_token) { return devices->defaultInputDevice(); });
                    fallback = co_await std::move(query);
                } catch (const TimeoutError&) {
                    logMessage("Audio device query timed out after", m_config.deviceQueryTimeout);
                }
            }
            // Without a device ID there is nothing to register a tap on. The throw goes to the
            // catch at the end, so waiters are still released.
            if (!fallback) {
                logErrorMessage("retrieveDefaultInputDevice() returned nil");
                logErrorMessage("Failed to retrieve default input device: couldNotAddAudioInput");
                throw RecorderError(RecorderError::Kind::couldNotAddAudioInput);
            }
            logMessage(QStringLiteral("Successfully using default input device (ID: %1)").arg(*fallback));
            deviceID = *fallback;
        }
        {
            std::lock_guard lock(m_shared->micMutex);
            // The fallback yields an ID only, so the unique ID is left empty there.
            m_shared->deviceUID = device ? device->uniqueID : QString();
        }
        // Raised before the tap is registered. If the registration fails, releaseMicTap() lowers
        // it again, as it does so even when there is no tap.
        if (m_deps.sessions)
            m_deps.sessions->setDictationMicActive(true);

        // A tap left over from an earlier start. It is read before the new ID replaces it and
        // removed only after the new tap is registered, so the engine does not lose its last tap
        // in between.
        const std::optional<QUuid> previous = m_micTapID;
        SafeAudioManager* engine = m_deps.engine;
        auto shared = m_shared;
        const quint64 generation = start->generation;
        QUuid tap;
        try {
            // Registering may block, so it runs on the start queue. The buffer callback holds the
            // shared state and not this recorder, so a buffer that arrives late still finds valid
            // memory.
            auto registration = m_startQueue->run([engine, shared, deviceID, generation] {
                return engine->registerMicTap(deviceID, [shared, generation](const SafeAudioBuffer& buffer) {
                    shared->handleMicrophoneBuffer(buffer, generation);
                });
            });
            tap = co_await registration;
        } catch (const std::exception& error) {
            logErrorMessage("Failed to start safe audio recording:", localizedDescriptionOf(error));
            throw;
        }
        m_micTapID = tap;
        start->tap = tap;
        if (previous) {
            logErrorMessage("Dropping stale dictation mic tap", previous->toString(QUuid::WithoutBraces));
            const QUuid stale = *previous;
            auto removal = m_startQueue->run([engine, stale] { engine->removeMicTap(stale); });
            co_await removal;
        }
    } catch (...) {
        start->error = std::current_exception();
    }
    // Reached on success and on failure, as the last step, because waiters read `error` and `tap`
    // as soon as it is set.
    start->done.set();
}

QCoro::Task<void> Recorder::startRecording()
{
    // Either joins a prewarmed start or begins one, and in both cases claims it, so that
    // releaseUnclaimedMicrophone() leaves it alone.
    StartHandle start = prewarmMicrophone(true);
    {
        std::lock_guard lock(m_shared->levelMutex);
        m_shared->silentMicDetector.arm(QDateTime::currentDateTimeUtc());
    }
    // Playback still suppressed for an earlier recording is restored first; the new token would
    // otherwise replace one that was never ended.
    endPlaybackSuppression();
    // The mode's own choice wins, then the general default if it can be parsed, and `pause` when
    // neither is there.
    PlaybackSuppression behavior = PlaybackSuppression::pause;
    if (m_deps.modes) {
        if (const auto own = m_deps.modes->playbackBehavior())
            behavior = *own;
        else
            behavior =
                parsePlaybackSuppression(m_deps.modes->defaultPlaybackBehavior()).value_or(PlaybackSuppression::pause);
    }
    // Begun before the wait below, so playback goes quiet while the microphone is still opening.
    if (m_deps.devices)
        m_playbackSuppressionToken = m_deps.devices->beginPlaybackSuppression(behavior);

    co_await start->done.wait();
    // A failed start undoes what was begun above before it reports the error: the microphone gate,
    // system audio, playback suppression and the display lock.
    if (start->error) {
        stopWavFileTimer();
        co_await releaseMicrophone();
        co_await stopSystemAudioCapture();
        endPlaybackSuppression();
        if (m_deps.displaySleep)
            m_deps.displaySleep->allowDisplaySleep();
        std::rethrow_exception(start->error);
    }
    if (m_deps.displaySleep)
        m_deps.displaySleep->preventDisplaySleep();
    raiseInputVolumeIfAsked();
    if (m_deps.modes && m_deps.modes->useSystemAudio())
        co_await startSystemAudioCapture();
    // The start's own generation goes along: if a stop came during the waits above, the generation
    // is closed and the timer's flushes are refused.
    startWavFileTimer(start->generation);
}

void Recorder::raiseInputVolumeIfAsked()
{
    if (!m_deps.inputVolume || !m_deps.defaults)
        return;
    const QVariant adjust = m_deps.defaults->value(QStringLiteral("adjustInputVolume"));
    // Only an explicit false turns the raising off; a setting that was never stored counts as yes.
    if (adjust.isValid() && !adjust.toBool())
        return;
    // A device the user picked keeps the volume they gave it.
    const QVariant useDefault =
        m_deps.defaults->value(QString::fromLatin1(AudioDevicePreferences::kUseDefaultDeviceKey));
    if (useDefault.isValid() && !useDefault.toBool())
        return;
    // Created at the first need, so a recorder that never raises the volume has no such queue.
    if (!m_inputVolumeQueue)
        m_inputVolumeQueue = std::make_unique<SerialExecutor>(QStringLiteral("Input volume"));
    InputVolume* volume = m_deps.inputVolume;
    // The recording does not wait for this, and a failure is only logged. The job holds the volume
    // object's pointer alone and no part of this recorder.
    m_inputVolumeQueue->post([volume] {
        if (!volume->raiseDefaultInputToFull())
            logMessage("Could not raise the default input volume");
    });
}

void Recorder::startWavFileTimer(quint64 generation)
{
    // A timer from an earlier recording is joined before the new one exists, so two never run side
    // by side.
    stopWavFileTimer();
    m_wavFileTimer = std::make_unique<BackgroundTimer>();
    auto first = std::make_shared<bool>(true);
    SerialExecutor* queue = m_flushQueue.get();
    m_wavFileTimer->start(m_config.flushInterval, [this, first, queue, generation] {
        if (std::exchange(*first, false))
            return; // the first flush is one interval after the start
        logDebug("Wave file timer run");
        // The timer thread only queues the flush. On the flush queue it cannot overlap with
        // another flush or with the final one of a stop.
        queue->post([this, generation] {
            // A stop or cancel that has begun owns what is left.
            if (!m_shared->acceptsTimedFlush(generation))
                return;
            flushChunk(generation, false, m_deps.sessions ? m_deps.sessions->dictation() : nullptr, {});
        });
    });
}

void Recorder::stopWavFileTimer()
{
    // Joins the timer thread: no timed flush is queued after this.
    m_wavFileTimer.reset();
}

void Recorder::flushChunk(quint64 generation, bool final, std::shared_ptr<RecorderSession> session,
                          std::function<void()> completion)
{
    // Flush thread only: timed and final flushes run here one after the
    // other, and each hands its samples to the session's serial writer in
    // that order.
    const auto complete = [&completion] {
        if (completion)
            completion();
    };
    Shared& shared = *m_shared;
    const bool withSystem = m_deps.modes && m_deps.modes->useSystemAudio();
    std::vector<float> system;
    // The final flush has to close the system stream's side even when system audio is off, hence
    // the call in the other branch.
    if (withSystem)
        system = shared.takeSystem(generation, final);
    else if (final)
        shared.endSystemFinishing(generation);
    std::vector<float> microphone = shared.takeMicrophone(generation, final);
    // With 1000 microphone and 1600 system samples, 1000 of each are mixed and 600 system samples
    // go back. With no microphone samples the common length is 0, so all system samples go back
    // and nothing is written. Without system samples the microphone's are written in full. A final
    // flush skips this and writes the longer tail too.
    if (!final && !system.empty()) {
        // Both streams go on after a timed flush: it writes only as far as
        // both reached and keeps the rest of the longer one for the next
        // flush. Written side by side, a stream delivered in larger pieces
        // would be cut and moved at every flush.
        const size_t common = std::min(microphone.size(), system.size());
        if (system.size() > common) {
            shared.giveBackSystem(generation,
                                  std::vector<float>(system.begin() + std::ptrdiff_t(common), system.end()));
            system.resize(common);
        } else if (microphone.size() > common) {
            shared.giveBackMicrophone(
                generation, std::vector<float>(microphone.begin() + std::ptrdiff_t(common), microphone.end()));
            microphone.resize(common);
        }
    }
    if (microphone.empty() && system.empty())
        return complete();
    std::vector<float> samples;
    if (!system.empty()) {
        samples = mixSamples(microphone, system);
        // The callback gets a copy, because the samples themselves are moved to the session below.
        // It is posted, since callbacks belong to the main thread and this is the flush thread.
        shared.post([samples](Recorder* recorder) {
            if (recorder->m_mixedBufferCallback)
                recorder->m_mixedBufferCallback(samples);
        });
    } else {
        samples = std::move(microphone);
    }
    if (samples.empty())
        return complete();
    // The samples have already left the stores, so without a session they are dropped, and the
    // caller is still told that the flush is over.
    if (!session) {
        logErrorMessage("No output file URL available");
        return complete();
    }
    // The completion is moved out here, so complete() must not be used past this line.
    std::function<void()> done = completion ? std::move(completion) : [] {};
    // The session does the writing; handing over in the right order is all that this thread has to
    // ensure.
    if (session->audioFormat() == RecordingAudioFormat::ogg)
        session->appendOggSamples(std::move(samples), std::move(done));
    else
        session->appendWavSamples(std::move(samples), std::move(done));
}

QCoro::Task<void> Recorder::stopRecording()
{
    // Posted and not called directly, so the warning is cleared from the main thread's event loop.
    postTo(this, [this] {
        if (m_deps.applicationState)
            m_deps.applicationState->setPendingSilentMicWarning(std::nullopt);
    });
    // Levels are reset and the timer is joined before the generation closes, so no further timed
    // flush is queued for this recording.
    m_shared->resetLevels();
    stopWavFileTimer();
    // Everything below belongs to this recording, even when the shortcut
    // starts the next one while this stop is still finishing.
    const quint64 generation = m_shared->closeGeneration(true);
    const auto session = m_deps.sessions ? m_deps.sessions->dictation() : nullptr;
    const auto playbackToken = m_playbackSuppressionToken;
    const auto systemTap = m_systemTapID;
    // Takes the start away from the recorder, so that a prewarm during the waits below opens a new
    // one instead of joining this.
    StartHandle start = std::exchange(m_microphoneStart, nullptr);
    m_isMicrophoneClaimed = false;
    // A stop may come while the microphone is still opening. The tap's ID exists only once that is
    // over, and without it the tap could not be released.
    if (start)
        co_await start->done.wait();

    // The tap goes first: everything the microphone delivered until now is
    // in the chunk, and nothing arrives after the final flush takes it. A
    // newer start may already own `m_micTapID`.
    std::optional<QUuid> tap = start ? start->tap : std::nullopt;
    // With no tap from the start, the recorder's current one is used, but only if no newer start
    // may own it.
    if (!tap && !m_microphoneStart)
        tap = m_micTapID;
    co_await releaseMicTap(tap);
    logDictationStep("microphone tap released");

    // The stop resumes once the last samples are handed to the session: the
    // dictation's text needs the samples, not the finished file. The session
    // writes them, then finishes the stream, in that order on its own writer.
    auto handedOver = std::make_shared<OneShotEvent>();
    auto shared = m_shared;
    m_flushQueue->post([this, generation, session, shared, handedOver] {
        flushChunk(generation, true, session, {});
        if (session)
            session->finishOpusStream({});
        shared->post([handedOver](Recorder*) { handedOver->set(); });
    });
    co_await handedOver->wait();
    logDictationStep("last samples handed over");

    // Let main-thread callbacks already queued for the last buffers run.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // Callbacks set for a recording that began meanwhile must survive this stop.
    if (!m_micTapID && !m_microphoneStart)
        clearCallbacks();
    // Not awaited: freeing system audio and restoring playback go on after the stop has returned,
    // so the dictation's text does not wait for them.
    finishStop(playbackToken, systemTap);
}

// A blocking variant of stopRecording() that holds the calling thread for at most `limit`. It
// awaits no coroutine, so it needs no running event loop.
void Recorder::closeAtOnce(std::chrono::milliseconds limit)
{
    stopWavFileTimer();
    const quint64 generation = m_shared->closeGeneration(true);
    const auto session = m_deps.sessions ? m_deps.sessions->dictation() : nullptr;
    // As the stop does, without waiting for the microphone's tap: what it
    // delivers after the generation closed is dropped.
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    m_flushQueue->post([this, generation, session, closed] {
        flushChunk(generation, true, session, {});
        if (session)
            session->finishOpusStream([closed] { closed->set_value(); });
        else
            closed->set_value();
    });
    // Running out of time is only logged; the queued flush and the closing of the file are not
    // withdrawn.
    if (done.wait_for(limit) != std::future_status::ready)
        logErrorMessage("The recording's file was not closed in time");
}

QCoro::Task<void> Recorder::finishStop(std::shared_ptr<PlaybackSuppressionToken> playbackToken,
                                       std::optional<QUuid> systemTap)
{
    // Nobody awaits this coroutine, so the recorder may be destroyed while the unsubscription is
    // under way.
    QPointer<Recorder> self(this);
    // A subscription made after the stop began is this recording's too,
    // unless a newer start exists.
    if (!systemTap && !m_microphoneStart)
        systemTap = m_systemTapID;
    if (systemTap && m_deps.systemAudio)
        co_await unsubscribeSystemAudio(*systemTap);
    if (!self)
        co_return;
    // A recording that claimed the microphone meanwhile keeps the display
    // awake and its own playback suppression.
    if (m_deps.displaySleep && !m_isMicrophoneClaimed)
        m_deps.displaySleep->allowDisplaySleep();
    // The token taken when the stop began is ended, not the member, which may by now hold the next
    // recording's.
    endPlaybackSuppression(playbackToken);
}

QCoro::Task<void> Recorder::cancelRecording()
{
    // First, so that no timed flush writes into the cancelled session.
    stopWavFileTimer();
    // Unlike a stop, no final flush follows, so samples still in the stores are not written.
    m_shared->closeGeneration(false);
    if (m_deps.applicationState)
        m_deps.applicationState->setPendingSilentMicWarning(std::nullopt);
    m_shared->resetLevels();
    // Cleared before the waits below, so buffers still arriving during them no longer reach the
    // dictation's callbacks.
    clearCallbacks();
    co_await releaseMicrophone();
    co_await stopSystemAudioCapture();
    if (m_deps.displaySleep)
        m_deps.displaySleep->allowDisplaySleep();
    endPlaybackSuppression();
}

QCoro::Task<void> Recorder::releaseMicrophone()
{
    // Detached before the wait, so a recording begun during it gets a start of its own.
    StartHandle start = std::exchange(m_microphoneStart, nullptr);
    m_isMicrophoneClaimed = false;
    if (start)
        co_await start->done.wait();
    // Read only after the wait, because the start sets the ID. It may be empty after a failed
    // start, and releaseMicTap() then still lowers the microphone gate.
    co_await releaseMicTap(m_micTapID);
}

QCoro::Task<void> Recorder::releaseMicTap(std::optional<QUuid> tap)
{
    const auto logHealth = [](SafeAudioManager* engine) {
        logMessage("Audio session health metrics:", AudioTelemetry::describe(engine->telemetry().metrics()));
    };
    if (tap) {
        SafeAudioManager* engine = m_deps.engine;
        const QUuid id = *tap;
        // The dictation's capture ends on the start queue, the moment the tap
        // goes: the line says so there, not once the main thread, busy with
        // the views' "processing" updates, gets round to this coroutine.
        const bool current = m_micTapID == tap;
        auto removal = m_startQueue->run([engine, id, current, logHealth] {
            if (engine->detachMicTap(id) && current)
                logHealth(engine);
        });
        co_await removal;
        // Stopping the stream takes server round trips the caller need not
        // wait for. It runs on the start queue, so a later start waits for it
        // and never joins a stream that is being stopped.
        m_startQueue->post([engine] { engine->stopWhenUnused(); });
    }
    // Compared again after the wait: if a newer start has put its own tap here, neither the ID nor
    // the gate is touched. When both are empty they are equal, which covers a start that failed.
    if (m_micTapID == tap) {
        m_micTapID.reset();
        // A newer start has raised the gate already and keeps it.
        if (m_deps.sessions && !m_microphoneStart)
            m_deps.sessions->setDictationMicActive(false);
        // With a tap, the health line was written on the start queue; without one, that job never
        // ran.
        if (!tap)
            logHealth(m_deps.engine);
    }
}

QCoro::Task<void> Recorder::releaseUnclaimedMicrophone(StartHandle start)
{
    if (!start)
        co_return;
    co_await start->done.wait();
    // Checked only after the wait, since a recording may have claimed the start during it, or a
    // stop may have replaced it. In either case the microphone is theirs to release.
    if (m_microphoneStart == start && !m_isMicrophoneClaimed) {
        m_microphoneStart.reset();
        co_await releaseMicTap(m_micTapID);
    }
}

QCoro::Task<bool> Recorder::hasSlowMicrophoneStart()
{
    const auto device = co_await queryActiveDevice();
    const QString key = QStringLiteral("inputStartLatencyMs.") + (device ? device->uniqueID : QString());
    const qint64 value = m_deps.defaults ? m_deps.defaults->intValue(key) : 0;
    // Counts 200 to 999 ms as slow: 150 does not qualify, nor does 1000. Without stored settings
    // the value is 0 and the answer is no.
    co_return value >= 200 && value < 1000;
}

QCoro::Task<void> Recorder::handleInputDeviceChanged(QVariant uniqueID)
{
    QPointer<Recorder> self(this);
    // Anything but a non-empty string means the default device was chosen.
    const QString uid = uniqueID.typeId() == QMetaType::QString ? uniqueID.toString() : QString();
    bool fallBack = true;
    if (!uid.isEmpty()) {
        const auto devices = m_deps.devices ? m_deps.devices->inputDevices() : std::vector<VLAudioDevice>{};
        for (const auto& device : devices) {
            if (device.uniqueID == uid) {
                logMessage(QStringLiteral("Input device changed to: %1. Updating audio manager.").arg(device.name));
                m_deps.engine->scheduleRestart(device.id);
                fallBack = false;
                break;
            }
        }
        // A chosen device that is not in the list falls back to the default one, so the engine
        // does not stay on the previous input.
        if (fallBack)
            logErrorMessage(
                QStringLiteral("Selected device with uniqueID %1 not found. Falling back to default.").arg(uid));
    } else {
        logMessage("Input device changed to default. Retrieving default input device.");
    }
    if (fallBack) {
        std::optional<uint32_t> id;
        if (RecorderAudioDevices* devices = m_deps.devices) {
            try {
                auto query = withTimeout(m_config.deviceQueryTimeout,
                                         [devices](std::stop_token) { return devices->defaultInputDevice(); });
                // A timeout leaves `id` empty, which is handled below in the same way as having no
                // default device.
                id = co_await std::move(query);
            } catch (const TimeoutError&) {
            }
        }
        if (!self)
            co_return;
        if (!id) {
            logErrorMessage("Could not retrieve default input device. Cannot change audio device.");
        } else {
            logMessage(QStringLiteral("Falling back to default input device (ID: %1)").arg(*id));
            m_deps.engine->scheduleRestart(*id);
        }
    }
    // The silence watch starts over whether or not a device was found, because a warning about the
    // previous input no longer applies.
    postTo(this, [this] { resumeSilentMicWatch(); });
}

void Recorder::resumeSilentMicWatch()
{
    if (!m_deps.applicationState)
        return;
    const auto state = m_deps.applicationState->recordingState();
    // Outside a recording there is nothing to watch, and arming the detector would prepare a
    // warning for a microphone not in use.
    if (state != RecordingState::initializing && state != RecordingState::recording)
        return;
    // Makes a device lookup still running in showSilentMicWarning() stale, so it cannot bring back
    // the warning cleared on the next line.
    ++m_silentWarningGeneration;
    m_deps.applicationState->setPendingSilentMicWarning(std::nullopt);
    std::lock_guard lock(m_shared->levelMutex);
    m_shared->silentMicDetector.arm(QDateTime::currentDateTimeUtc());
}

QCoro::Task<void> Recorder::showSilentMicWarning(bool warning)
{
    // Raised for a clearing too, so that a clear overtakes a lookup begun for an earlier warning.
    const quint64 generation = ++m_silentWarningGeneration;
    if (!warning) {
        if (m_deps.applicationState)
            m_deps.applicationState->setPendingSilentMicWarning(std::nullopt);
        co_return;
    }
    QPointer<Recorder> self(this);
    const auto device = co_await queryActiveDevice();
    // A later change (cleared, re-armed, stopped) wins over this lookup.
    if (!self || generation != m_silentWarningGeneration || !m_deps.applicationState)
        co_return;
    SilentMicWarning pending;
    pending.deviceName = device ? device->name : QCoreApplication::translate("Recorder", "your microphone");
    pending.source = SilentMicWarning::Source::dictation;
    m_deps.applicationState->setPendingSilentMicWarning(pending);
}

QCoro::Task<void> Recorder::startSystemAudioCapture()
{
    m_shared->systemAligned = false;
    if (!m_deps.systemAudio)
        co_return;
    auto shared = m_shared;
    // The subscription is tied to the generation current at this moment. Its callback holds the
    // shared state and not the recorder, like the microphone's.
    const quint64 generation = m_shared->currentGeneration();
    auto subscription = m_deps.systemAudio->subscribe(
        [shared, generation](const std::vector<float>& samples) { shared->handleSystemBuffer(samples, generation); });
    m_systemTapID = co_await std::move(subscription);
}

QCoro::Task<void> Recorder::stopSystemAudioCapture()
{
    if (!m_systemTapID || !m_deps.systemAudio)
        co_return;
    // The ID is passed by value, as the member may change while the unsubscription is awaited.
    co_await unsubscribeSystemAudio(*m_systemTapID);
}

QCoro::Task<void> Recorder::unsubscribeSystemAudio(QUuid id)
{
    auto unsubscription = m_deps.systemAudio->unsubscribe(id);
    co_await std::move(unsubscription);
    // By the end of the wait a newer recording may have subscribed, and its ID has to stay.
    if (m_systemTapID == id)
        m_systemTapID.reset();
}

QCoro::Task<std::vector<float>> Recorder::readSamplesFromFile(QString path)
{
    m_shared->clearStores(false);
    // Decoding blocks, so it has a queue of its own and holds up neither the main thread nor a
    // microphone start. A file that cannot be decoded gives an empty list, not an exception.
    auto decoding = m_decodeQueue->run([path] { return decodeRecordedFile(path); });
    std::vector<float> samples = co_await decoding;
    co_return samples;
}

void Recorder::endPlaybackSuppression()
{
    // The member is copied into the parameter, so the token lives on while the call below resets
    // the member.
    endPlaybackSuppression(m_playbackSuppressionToken);
}

void Recorder::endPlaybackSuppression(std::shared_ptr<PlaybackSuppressionToken> token)
{
    // Marked before the callback runs, so a token is restored at most once, even when a stop and
    // the next start both end it.
    if (token && !token->isRestored) {
        token->isRestored = true;
        if (token->onRestore)
            token->onRestore();
    }
    // A token taken over from an earlier recording leaves the current one in place.
    if (m_playbackSuppressionToken == token)
        m_playbackSuppressionToken.reset();
}

void Recorder::clearCallbacks()
{
    setMicrophoneBufferCallback({});
    setSystemBufferCallback({});
    setMixedBufferCallback({});
}

void Recorder::setMicrophoneBufferCallback(MicrophoneCallback callback)
{
    // The shared side gets only a flag that says whether a callback exists; the function itself
    // stays in the recorder.
    m_shared->hasMicrophoneCallback = bool(callback);
    m_microphoneBufferCallback = std::move(callback);
}

void Recorder::setSystemBufferCallback(SampleSink callback)
{
    m_shared->hasSystemCallback = bool(callback);
    m_systemBufferCallback = std::move(callback);
}

void Recorder::setMixedBufferCallback(SampleSink callback)
{
    m_mixedBufferCallback = std::move(callback);
}

void Recorder::setOpusStreamEncoder(std::shared_ptr<OpusOggStreamEncoder> encoder)
{
    std::lock_guard lock(m_shared->micMutex);
    // An encoder attached late first gets what the chunk holds. The lock covers this and the
    // assignment, so no buffer falls between them or is added twice. Samples already taken by a
    // flush are not replayed, so it has to be attached before the first flush to hear everything.
    if (encoder && !m_shared->chunk.empty())
        encoder->append(m_shared->chunk);
    m_shared->encoder = std::move(encoder);
}

std::shared_ptr<OpusOggStreamEncoder> Recorder::takeOpusStreamEncoder()
{
    std::lock_guard lock(m_shared->micMutex);
    // Taken and cleared under one lock, so the caller gets the encoder with no further microphone
    // samples on their way into it.
    return std::exchange(m_shared->encoder, nullptr);
}

void Recorder::setLiveSampleSink(SampleSink sink)
{
    // As with the encoder, the chunk is replayed under the lock before the sink is installed. The
    // sink therefore runs on the calling thread here, with the mutex held.
    std::lock_guard lock(m_shared->micMutex);
    if (sink && !m_shared->chunk.empty())
        sink(m_shared->chunk);
    m_shared->sampleSink = std::move(sink);
}

void Recorder::setLiveVocabSink(SampleSink sink)
{
    std::lock_guard lock(m_shared->micMutex);
    // No replay here, unlike the other two sinks: this one hears only what arrives from now on.
    m_shared->vocabSink = std::move(sink);
}

void Recorder::setLiveLongFormSink(SampleSink sink)
{
    std::lock_guard lock(m_shared->micMutex);
    // An empty sink skips the replay and simply detaches the previous one.
    if (sink && !m_shared->chunk.empty())
        sink(m_shared->chunk);
    m_shared->longFormSink = std::move(sink);
}

size_t Recorder::microphoneChunkCapacity() const
{
    std::lock_guard lock(m_shared->micMutex);
    // The reserved room and not the fill, which shows whether the chunk had to grow beyond its
    // reserve.
    return m_shared->chunk.capacity();
}

size_t Recorder::microphoneSampleCount() const
{
    std::lock_guard lock(m_shared->micMutex);
    return m_shared->microphoneSamples;
}

size_t Recorder::microphoneBufferCount() const
{
    std::lock_guard lock(m_shared->micMutex);
    return m_shared->buffers.size();
}

bool Recorder::isInputLive() const
{
    std::lock_guard lock(m_shared->micMutex);
    return m_shared->liveInput.isLive;
}

std::vector<float> Recorder::systemFloatData() const
{
    std::lock_guard lock(m_shared->systemMutex);
    // The copy is made while the lock is still held, so the caller gets a consistent snapshot that
    // later buffers do not change.
    return m_shared->systemData;
}

} // namespace velm
