/*
 * Runs one capture device and delivers its sound to registered taps as mono blocks at
 * kOutputSampleRate. The device's real-time thread puts blocks into a ring in renderInput; a
 * processing thread takes them out, mixes, resamples and broadcasts. The first tap starts the
 * engine and removing the last one stops it, with m_state guarding the transitions. Default-device
 * changes and stalled callbacks lead to a restart on a separate queue. Locks are taken in the
 * order m_subscriptionLock, m_unitMutex, m_broadcastMutex.
 */
#include "audio/SafeAudioManager.h"

#include "audio/AudioError.h"
#include "util/Debouncer.h"
#include "util/Logger.h"
#include "util/MainThread.h"
#include "util/SerialExecutor.h"

#include <QThread>

#include <chrono>
#include <cmath>

namespace velm {

namespace {

/// Counts a block as processed when the scope ends, taps called or not, and
/// wakes a stop that waits for it.
template <typename Notify>
struct ProcessedMark {
    ProcessedMark(std::atomic<qint64>& counter, qint64 frames, Notify notify)
        : counter(counter), frames(frames), notify(notify)
    {
    }
    ~ProcessedMark()
    {
        // Raised before the wake-up, so a woken waiter finds the new count.
        counter.fetch_add(frames);
        notify();
    }
    std::atomic<qint64>& counter;
    qint64 frames;
    Notify notify;
};

// Any stage other than device setup and start is reported as a failed creation.
AudioError toAudioError(const AudioCaptureStatus& status)
{
    switch (status.stage) {
    case AudioCaptureStatus::Stage::deviceSetup:
        return AudioError::deviceSetupFailed(status.status);
    case AudioCaptureStatus::Stage::start:
        return AudioError::audioUnitStartFailed(status.status);
    default:
        return AudioError::audioUnitCreationFailed(status.status);
    }
}

} // namespace

SafeAudioManager::SafeAudioManager(std::unique_ptr<AudioCapture> capture)
    : SafeAudioManager(std::move(capture), Config{})
{
}

SafeAudioManager::SafeAudioManager(std::unique_ptr<AudioCapture> capture, Config config)
    : m_config(config), m_channelMode(ChannelMode{}), m_capture(std::move(capture)),
      m_backpressure(config.maxBufferFrames)
{
    // The capture is used at once, so it must not be null. The processing thread starts last
    // because its loop reads the members set up before it.
    m_capture->setBlockHandler(
        [this](const float* interleaved, uint32_t frameCount) { renderInput(interleaved, frameCount); });
    m_capture->setBatchEndHandler([this] {
        if (m_batched.load(std::memory_order_relaxed))
            wakeProcessing();
    });
    // No tap yet: nothing paced until every tap says it may be.
    m_capture->setPaced(false);
    m_restartQueue = std::make_unique<SerialExecutor>(QStringLiteral("SafeAudioManager.restart"));
    m_deviceChangeDebouncer = new Debouncer([](std::function<void()> action) { action(); });
    m_processingThread = QThread::create([this] { processingLoop(); });
    m_processingThread->setObjectName(QStringLiteral("SafeAudioManager.processing"));
    m_processingThread->start(QThread::TimeCriticalPriority);
}

SafeAudioManager::~SafeAudioManager()
{
    // Set first, so that device events and restarts from here on return without touching the
    // engine.
    m_shuttingDown = true;
    {
        std::lock_guard lock(m_subscriptionLock);
        m_micTaps.removeAll();
        if (m_state == State::recording || m_state == State::starting)
            stopRecording();
        m_healthCheckTimer.stop();
    }
    // Let go outside the subscription lock, which a queued restart takes for itself.
    m_restartQueue.reset();
    m_capture->setDefaultInputListener(nullptr);
    {
        std::lock_guard lock(m_unitMutex);
        tearDownAudioUnit();
    }
    {
        std::lock_guard wake(m_wakeMutex);
        // Set under the wake mutex: the idle processing thread sleeps without a timeout and must
        // not miss this between its check and its sleep.
        m_quit = true;
    }
    wakeProcessing();
    m_processingThread->wait();
    delete m_processingThread;
    delete m_deviceChangeDebouncer;
}

// Monotonic, so the callback gap is not disturbed by changes of the wall clock.
qint64 SafeAudioManager::nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A device is chosen only when this call starts the engine; a running one keeps its device, and 0
// states no preference. In the stopping states the tap is kept but nothing starts for it.
QUuid SafeAudioManager::registerMicTap(uint32_t preferredDevice, Tap handler, Delivery delivery)
{
    std::lock_guard lock(m_subscriptionLock);
    // Added before the engine starts, so the first blocks already have a receiver. If the start
    // throws, the tap and its pace entry are taken back and the caller gets the exception.
    const QUuid id = m_micTaps.add(std::move(handler));
    if (delivery == Delivery::batched)
        m_batchedTaps.push_back(id);
    updatePaceLocked();
    switch (m_state.load()) {
    case State::starting:
    case State::recording:
        if (preferredDevice != 0 && preferredDevice != m_currentDeviceID)
            logMessage(QStringLiteral("Mic engine already running on device %1; ignoring requested device %2")
                           .arg(m_currentDeviceID.load())
                           .arg(preferredDevice));
        break;
    case State::stopping:
    case State::pendingStop:
        logMessage("Mic engine stopping; tap registered but engine not restarted");
        break;
    case State::idle:
        try {
            startRecording(preferredDevice);
        } catch (...) {
            m_micTaps.remove(id);
            std::erase(m_batchedTaps, id);
            updatePaceLocked();
            throw;
        }
        break;
    }
    return id;
}

void SafeAudioManager::removeMicTap(const QUuid& id)
{
    std::lock_guard lock(m_subscriptionLock);
    detachMicTapLocked(id);
    if (m_micTaps.count() == 0)
        stopRecording();
}

// Leaves the engine running even when no tap remains; stopWhenUnused is the second half of what
// removeMicTap does in one go.
bool SafeAudioManager::detachMicTap(const QUuid& id)
{
    std::lock_guard lock(m_subscriptionLock);
    return detachMicTapLocked(id);
}

void SafeAudioManager::stopWhenUnused()
{
    std::lock_guard lock(m_subscriptionLock);
    if (m_micTaps.count() == 0)
        stopRecording();
}

bool SafeAudioManager::detachMicTapLocked(const QUuid& id)
{
    // What the device delivered before this call still reaches the tap, and
    // no call of it runs any more once this returns: a stop loses nothing
    // and its owner may finish its file right after.
    if (m_state == State::recording) {
        if (m_batched.load()) {
            // A batch may hold back what the server sent; the processing
            // thread hears of it at the batch's end, which may come later.
            m_capture->catchUp();
            wakeProcessing();
        }
        // Called from inside a tap, this would wait for the very block that tap is handling, until
        // drainTimeout ends it.
        waitForProcessing(std::chrono::milliseconds(qint64(m_config.drainTimeout * 1000)));
    }
    // Removed after the wait, so the drained blocks still find the tap. Taking and dropping
    // m_broadcastMutex afterwards lets a broadcast already under way finish before this returns.
    const bool removed = m_micTaps.remove(id);
    std::erase(m_batchedTaps, id);
    { std::lock_guard barrier(m_broadcastMutex); }
    updatePaceLocked();
    return removed;
}

// Batching needs the consent of all taps: with two taps and one of them batched, 1 differs from 2
// and each block wakes the processing thread. m_batchedTaps must therefore lose its entry whenever
// a tap goes.
void SafeAudioManager::updatePaceLocked()
{
    const int taps = m_micTaps.count();
    const bool paced = taps > 0 && int(m_batchedTaps.size()) == taps;
    if (paced) {
        // The capture's answer is stored, not the request, so the waking follows what the capture
        // really does.
        m_batched.store(m_capture->setPaced(true));
        return;
    }
    // Blocks wake the processing thread each from here on; one handed over
    // before this, whose batch ends after it, is woken for here.
    const bool wasBatched = m_batched.exchange(false);
    m_capture->setPaced(false);
    if (wasBatched)
        wakeProcessing();
}

void SafeAudioManager::waitForProcessing(std::chrono::milliseconds timeout)
{
    // Fixed on entry, so blocks arriving later do not prolong the wait. With 48000 frames queued
    // and 43200 processed, it ends once the remaining 4800 are done, or silently at the timeout.
    const qint64 target = m_framesQueued.load();
    // Announced before the count is read: either the processing thread sees
    // a waiter and wakes it, or this thread sees the count it reached.
    m_processedWaiters.fetch_add(1);
    {
        std::unique_lock lock(m_processedMutex);
        m_processedChanged.wait_for(lock, timeout, [&] { return m_framesProcessed.load() >= target; });
    }
    m_processedWaiters.fetch_sub(1);
}

void SafeAudioManager::notifyProcessed()
{
    // With nobody waiting, a block costs one atomic read here and no lock.
    if (m_processedWaiters.load() == 0)
        return;
    // Taken so that a waiter between its check and its sleep cannot miss this.
    { std::lock_guard lock(m_processedMutex); }
    m_processedChanged.notify_all();
}

// Returns false when the engine did not start because of its state, and throws when the device
// could not be set up; in the latter case the state is idle again, so a new attempt is possible.
bool SafeAudioManager::startRecording(uint32_t deviceID)
{
    const State state = m_state.load();
    if (state == State::starting || state == State::recording) {
        logMessage("Already recording or starting; ignoring start request");
        return false;
    }
    if (state == State::stopping || state == State::pendingStop) {
        logMessage("Currently stopping; ignoring start request");
        return false;
    }
    // Changed before the wake-up: the loop then sees a state other than idle and uses its timed
    // wait.
    m_state = State::starting;
    // The processing thread sleeps without a timeout while idle.
    wakeProcessingLocked();
    m_currentDeviceID = deviceID;
    try {
        std::lock_guard unit(m_unitMutex);
        prepareAudioUnit(deviceID);
    } catch (...) {
        m_state = State::idle;
        throw;
    }
    // A stop that arrives during the setup leaves pendingStop behind and relies on this check to
    // do the stopping.
    State expected = State::pendingStop;
    if (m_state.compare_exchange_strong(expected, State::stopping)) {
        logMessage("Stop was requested during initialization, cleaning up immediately");
        stopEngine();
        m_state = State::idle;
        return false;
    }
    m_state = State::recording;
    installDeviceListener();
    startHealthCheck();
    // Counts the start as a callback, so that the time left from an earlier recording does not
    // look like a stall.
    m_lastCallbackTimeMs = nowMs();
    return true;
}

// While starting, the stop is left as a mark for startRecording to carry out. When idle or already
// stopping, nothing happens.
void SafeAudioManager::stopRecording()
{
    State expected = State::starting;
    if (m_state.compare_exchange_strong(expected, State::pendingStop)) {
        logMessage("Recording is starting, marking for pending stop");
        return;
    }
    // Set again because a failed exchange writes the actual state into `expected`.
    expected = State::recording;
    if (m_state.compare_exchange_strong(expected, State::stopping)) {
        stopEngine();
        m_state = State::idle;
    }
}

// The audio unit stays built and m_preparedDeviceID stays set, so the next start on the same
// device can skip the build.
void SafeAudioManager::stopEngine()
{
    m_healthCheckTimer.stop();
    // Stopped before the ring is released, since renderInput writes into the ring without
    // m_unitMutex, which holds back only the processing thread.
    m_capture->stop();
    m_backpressure.resetCurrent();
    // What a stopped engine still held is never delivered: its ring goes
    // until the next start rather than staying with the idle program.
    std::lock_guard unit(m_unitMutex);
    m_ring.release();
}

void SafeAudioManager::prepareAudioUnit(uint32_t deviceID)
{
    // The kept unit is reused only for the same device with an unchanged rate and channel count,
    // as the ring and the resampler are laid out for them. The caller holds m_unitMutex.
    if (m_capture->isBuilt() && m_preparedDeviceID == deviceID) {
        const auto format = m_capture->deviceFormat(deviceID);
        if (format && format->sampleRate == m_inputFormat.sampleRate && format->channels == m_inputFormat.channels) {
            // Reset before the start, because blocks may arrive as soon as the capture runs.
            resetPipelineLocked();
            const auto started = m_capture->start();
            if (started.ok())
                return;
            logErrorMessage(QStringLiteral("Kept audio unit failed to start (%1), rebuilding").arg(started.status));
        }
    }
    // If the build throws, m_preparedDeviceID stays empty and the next start builds again.
    tearDownAudioUnit();
    buildAudioUnit(deviceID);
    m_preparedDeviceID = deviceID;
}

void SafeAudioManager::buildAudioUnit(uint32_t deviceID)
{
    AudioCapture::Format format;
    const auto built = m_capture->build(deviceID, format);
    if (!built.ok())
        throw toAudioError(built);
    if (format.channels == 0) {
        logErrorMessage("Invalid format: channel count is 0");
        throw AudioError::deviceSetupFailed(-1);
    }
    m_inputFormat = format;
    m_captureRate.store(format.sampleRate);
    // Unknown until a block arrives with a capture time.
    m_frameZeroCapturedAt.store(std::numeric_limits<double>::quiet_NaN());
    // The larger limit wins: 2 seconds at 48000 Hz are 96000 frames, more than a maxBufferFrames
    // of 4096, and with two channels the ring holds 192000 samples.
    const auto ringFrames =
        std::max<qint64>(m_config.maxBufferFrames, qint64(std::lround(m_config.maxBufferSeconds * format.sampleRate)));
    m_backpressure.setMaxBufferSize(ringFrames);
    m_ringSamples = size_t(ringFrames) * format.channels;
    m_ringChannels = format.channels;
    resetPipelineLocked();
    const auto started = m_capture->start();
    if (!started.ok())
        throw AudioError::audioUnitStartFailed(started.status);
    logMessage("Audio unit successfully built and started");
}

void SafeAudioManager::resetPipelineLocked()
{
    // Frames thrown away with the old ring count as processed; otherwise a waiting detach would
    // sit out its whole timeout for them.
    m_framesProcessed = m_framesQueued.load();
    notifyProcessed();
    // Storage of the right size is kept and emptied, so a restart with the same format needs no
    // new allocation here.
    if (m_ring.capacity() != m_ringSamples)
        m_ring.reset(m_ringSamples);
    else
        m_ring.clear();
    m_backpressure.resetCurrent();
    m_resampler.reset(m_inputFormat.sampleRate, kOutputSampleRate);
}

void SafeAudioManager::tearDownAudioUnit()
{
    m_capture->tearDown();
    // Forgetting the device makes the next prepareAudioUnit build instead of reusing.
    m_preparedDeviceID.reset();
}

void SafeAudioManager::renderInput(const float* interleaved, uint32_t frameCount)
{
    // Real-time thread: atomics and the ring only.
    m_lastCallbackTimeMs.store(nowMs(), std::memory_order_relaxed);
    // The callback is noted before the state is checked, so a device whose blocks are discarded
    // still counts as alive.
    m_callbackCount.fetch_add(1, std::memory_order_relaxed);
    if (m_state.load(std::memory_order_relaxed) != State::recording && m_state.load() != State::starting)
        return;
    if (!m_backpressure.shouldAccept(frameCount)) {
        // refused and counted by the back-pressure check
    } else if (!m_ring.write(interleaved, size_t(frameCount) * m_ringChannels.load(std::memory_order_relaxed))) {
        // Gives back the room the check above had granted, then counts the frames as dropped.
        m_backpressure.release(frameCount);
        m_backpressure.recordDrop(frameCount);
    } else {
        // Every frame in the ring is counted, also those of a start that the
        // processing drops: otherwise the processed count runs ahead of this
        // one and a stop ends its wait before the last frames reached the tap.
        const qint64 queuedBefore = m_framesQueued.fetch_add(frameCount, std::memory_order_release);
        // Works back to the time of frame zero: a block captured at 10.5 s with 24000 frames
        // queued before it at 48000 Hz gives 10.0. Each queued block with a known time renews the
        // estimate, and processPending adds the frame's position back.
        const double capturedAt = m_capture->blockCapturedAt();
        const double rate = m_captureRate.load(std::memory_order_relaxed);
        if (std::isfinite(capturedAt) && rate > 0)
            m_frameZeroCapturedAt.store(capturedAt - double(queuedBefore) / rate, std::memory_order_relaxed);
    }
    // Batched, the batch's end wakes it once.
    if (!m_batched.load(std::memory_order_relaxed))
        wakeProcessing();
}

// Takes no mutex, so the real-time thread cannot block here. A wake-up that falls between the
// loop's check and its sleep is made up for by the 100 ms timeout.
void SafeAudioManager::wakeProcessing()
{
    m_wakePending.store(true, std::memory_order_release);
    m_wakeChanged.notify_one();
}

// For a start from idle, where the loop waits without a timeout and a missed wake-up would not be
// made up for.
void SafeAudioManager::wakeProcessingLocked()
{
    {
        std::lock_guard lock(m_wakeMutex);
        m_wakePending.store(true, std::memory_order_release);
    }
    m_wakeChanged.notify_one();
}

void SafeAudioManager::processingLoop()
{
    while (!m_quit.load()) {
        {
            std::unique_lock lock(m_wakeMutex);
            const auto woken = [this] { return m_wakePending.load(std::memory_order_acquire) || m_quit.load(); };
            // Read with the mutex held: a start after this wakes the wait below.
            if (m_state.load() == State::idle)
                m_wakeChanged.wait(lock, woken);
            else
                m_wakeChanged.wait_for(lock, std::chrono::milliseconds(100), woken);
        }
        // Cleared before the ring is read: a block written from here on wakes the next round.
        m_wakePending.exchange(false, std::memory_order_acq_rel);
        processPending();
    }
}

// Empties the ring block by block until less than one whole frame is left, then reports new drops.
void SafeAudioManager::processPending()
{
    for (;;) {
        std::unique_lock unit(m_unitMutex);
        const uint32_t channels = m_inputFormat.channels;
        if (channels == 0 || m_ring.capacity() == 0)
            break;
        // At most 100 ms per block keeps buffers small for the taps.
        const size_t chunkFrames = std::max<size_t>(size_t(m_inputFormat.sampleRate / 10), 1);
        // At 48000 Hz a block is at most 4800 frames, so 12000 waiting frames go out as 4800, 4800
        // and 2400. The division leaves an incomplete frame in the ring.
        const size_t frames = std::min(m_ring.readable() / channels, chunkFrames);
        if (frames == 0)
            break;
        m_scratch.resize(frames * channels);
        m_ring.read(m_scratch.data(), frames * channels);
        m_backpressure.release(qint64(frames));
        // Taken while m_unitMutex is still held and kept through the broadcast, whereas
        // m_unitMutex is released before it: a detach waits for the tap call, a start or stop need
        // not.
        std::lock_guard broadcasting(m_broadcastMutex);
        // Read before the mark raises the count, this is the number of the block's first frame.
        const qint64 firstFrame = m_framesProcessed.load();
        const ProcessedMark mark(m_framesProcessed, qint64(frames), [this] { notifyProcessed(); });
        // Frames that arrive while starting, or with no tap, are taken out and counted but not
        // delivered.
        if (m_state.load() != State::recording || m_micTaps.count() == 0)
            continue;
        mixDown(m_scratch.data(), uint32_t(frames), channels, m_channelMode, m_mono);
        m_converted.clear();
        // The first converted sample sits this far (device frames) into the block.
        const double firstOffset = m_resampler.nextPosition();
        m_resampler.process(m_mono.data(), m_mono.size(), m_converted);
        // Infinities and NaN become silence before a tap sees them.
        for (float& sample : m_converted) {
            if (!std::isfinite(sample))
                sample = 0;
        }
        if (m_converted.empty())
            continue; // a few device frames that did not reach the next output sample yet
        // Copied so that m_converted keeps its storage for the next block.
        std::vector<float> samples(m_converted);
        unit.unlock();
        if (auto buffer = SafeAudioBuffer::make(std::move(samples), 1, kOutputSampleRate)) {
            const double frameZero = m_frameZeroCapturedAt.load(std::memory_order_relaxed);
            // With frame zero at 10.0 s, first frame 4800, offset 0 and 48000 Hz, the buffer is
            // stamped 10.1 s. Without a known frame zero the time stays NaN.
            if (std::isfinite(frameZero) && m_inputFormat.sampleRate > 0)
                buffer->capturedAt = frameZero + (double(firstFrame) + firstOffset) / m_inputFormat.sampleRate;
            m_micTaps.broadcast(*buffer);
        }
        else
            m_telemetry.recordError(AudioError::invalidBuffer(QStringLiteral("SafeAudioBuffer init failed")));
    }
    // Drops are counted on the real-time thread and logged here, once per change of the total.
    const qint64 dropped = m_backpressure.droppedSamples();
    if (dropped != m_loggedDrops) {
        logErrorMessage(QStringLiteral("Dropping %1 samples due to back-pressure. Total dropped: %2")
                            .arg(dropped - m_loggedDrops)
                            .arg(dropped));
        m_loggedDrops = dropped;
    }
}

void SafeAudioManager::mixDown(const float* interleaved, uint32_t frameCount, uint32_t channels,
                               const ChannelMode& mode, std::vector<float>& out)
{
    out.assign(frameCount, 0.0f);
    if (channels == 0)
        return;
    if (mode.kind == ChannelMode::Kind::specificChannel) {
        // A channel outside the device's range falls back to the nearest one: 5 on a stereo device
        // reads index 1. The sample is passed on without limiting.
        const uint32_t channel = uint32_t(std::clamp(mode.channel, 0, int(channels) - 1));
        for (uint32_t frame = 0; frame < frameCount; ++frame)
            out[frame] = interleaved[size_t(frame) * channels + channel];
        return;
    }
    std::vector<int> indices;
    // An empty list means all channels. Entries the device lacks are ignored, and if none is left
    // the first channel is used.
    if (mode.channelList.empty()) {
        if (channels == 1) {
            for (uint32_t frame = 0; frame < frameCount; ++frame)
                out[frame] = std::clamp(interleaved[frame], -1.0f, 1.0f);
            return;
        }
        for (uint32_t c = 0; c < channels; ++c)
            indices.push_back(int(c));
    } else {
        for (int c : mode.channelList)
            if (c >= 0 && c < int(channels))
                indices.push_back(c);
        if (indices.empty())
            indices.push_back(0);
    }
    // Divides by the channels actually summed: {0, 7} on a stereo device divides by 1. A channel
    // listed twice weighs double.
    const float divisor = float(indices.size());
    for (uint32_t frame = 0; frame < frameCount; ++frame) {
        const float* row = interleaved + size_t(frame) * channels;
        float sum = 0;
        for (int c : indices)
            sum += row[c];
        out[frame] = std::clamp(sum / divisor, -1.0f, 1.0f);
    }
}

// Converts a whole buffer at once by linear interpolation and keeps no state between calls. Too
// little input gives an empty result: one sample from 48000 to 16000 Hz rounds to 0.
std::vector<float> SafeAudioManager::resample(const std::vector<float>& input, double from, double to)
{
    if (input.empty() || from == to)
        return input;
    const float ratio = float(from / to);
    const auto n = long(std::lround(double(input.size()) / double(ratio)));
    if (n < 1)
        return {};
    std::vector<float> output(static_cast<size_t>(n));
    // Keeps positions just short of the last sample. Doubling the rate of {0, 1} gives ratio 0.5
    // and positions 0, 0.5, 0.999 and 0.999. For a single sample this is negative, and the clamp
    // below uses 0 instead.
    const float last = float(input.size() - 1) - 0.001f;
    for (long k = 0; k < n; ++k) {
        const float position = std::clamp(float(k) * ratio, 0.0f, std::max(last, 0.0f));
        const auto index = size_t(position);
        const float fraction = position - float(index);
        const float a = input[index];
        const float b = index + 1 < input.size() ? input[index + 1] : a;
        output[size_t(k)] = a + (b - a) * fraction;
    }
    return output;
}

// Hands over to the restart queue, because a restart waits for locks and for the device.
void SafeAudioManager::scheduleRestart(uint32_t deviceID)
{
    if (m_shuttingDown || !m_restartQueue)
        return;
    m_restartQueue->post([this, deviceID] { restartSubscribedMicrophone(deviceID, false); });
}

// With a device this follows a change of the default input; without one it is the recovery a
// health check asked for, on the current device.
void SafeAudioManager::restartSubscribedMicrophone(std::optional<uint32_t> deviceID, bool rebuild)
{
    if (m_shuttingDown)
        return;
    std::lock_guard lock(m_subscriptionLock);
    // Checked again, since the destructor may have begun while this thread waited for the lock.
    if (m_shuttingDown)
        return;
    if (deviceID) {
        if (*deviceID == m_currentDeviceID)
            return;
        m_currentDeviceID = *deviceID;
        m_telemetry.recordDeviceChange();
    } else if (m_state != State::idle
               && double(nowMs() - m_lastCallbackTimeMs.load()) <= m_config.maxCallbackGap * 1000.0) {
        return; // the device delivered again since the check
    }
    if (m_micTaps.count() == 0)
        return;
    stopRecording();
    // Without the unit, prepareAudioUnit cannot reuse what stopped delivering.
    if (rebuild) {
        std::lock_guard unit(m_unitMutex);
        tearDownAudioUnit();
    }
    try {
        startRecording(m_currentDeviceID);
    } catch (const AudioError& error) {
        logErrorMessage("Failed to restart subscribed microphone:", error.debugDescription());
        m_telemetry.recordError(error);
        // The stop above ended the timer and the failed start left the state idle. Starting the
        // checks again gives another attempt after each interval while taps remain.
        startHealthCheck();
    }
}

// Installed once and left in place across stops; an event that comes with no taps ends in
// restartSubscribedMicrophone without a start.
void SafeAudioManager::installDeviceListener()
{
    if (m_listenerInstalled)
        return;
    m_listenerInstalled = true;
    // The destructor clears the listener before the debouncer goes; events
    // already posted to the debouncer are dropped with it.
    const double delay = m_config.deviceChangeDebounce;
    Debouncer* debouncer = m_deviceChangeDebouncer;
    m_capture->setDefaultInputListener([this, debouncer, delay](uint32_t deviceID) {
        if (m_shuttingDown)
            return;
        postTo(debouncer, [this, debouncer, deviceID, delay] {
            debouncer->debounce(delay, [this, deviceID] { scheduleRestart(deviceID); });
        });
    });
}

void SafeAudioManager::startHealthCheck()
{
    // Shared, so that the closure and its copies change the same flag; each start of the timer
    // gets a fresh one.
    auto first = std::make_shared<bool>(true);
    m_healthCheckTimer.start(m_config.healthCheckInterval, [this, first] {
        // The timer also fires at once; the first check is one interval later.
        if (std::exchange(*first, false))
            return;
        checkHealth();
    });
}

void SafeAudioManager::checkHealth()
{
    if (m_shuttingDown || m_micTaps.count() == 0)
        return;
    // With a maxCallbackGap of 2, a gap of 2000 ms is still accepted and 2001 ms counts as
    // stalled.
    const bool stalled = double(nowMs() - m_lastCallbackTimeMs.load()) > m_config.maxCallbackGap * 1000.0;
    // Idle while taps are registered is what a failed restart leaves behind. The work is posted
    // because the restart stops the timer this check runs from.
    if (m_state == State::idle || stalled) {
        m_telemetry.recordRecoveryAttempt();
        m_restartQueue->post([this] { restartSubscribedMicrophone(std::nullopt, true); });
    }
}

} // namespace velm
