/*
 * Plays an audio input whose devices, failures, delays and sound blocks are set by a test. A block
 * reaches the handler only after a successful build() and start(). m_mutex guards the state, while
 * m_deliverMutex is held for as long as a handler runs, so stop(), tearDown() and
 * setBlockHandler() wait for a block in progress. Code that needs both locks takes m_deliverMutex
 * first; the reverse order could deadlock.
 */
#include "platform/fake/ScriptedAudioCapture.h"

#include <algorithm>
#include <utility>

namespace velm {

ScriptedAudioCapture::ScriptedAudioCapture()
{
    m_devices[1] = Format{16000, 1};
}

void ScriptedAudioCapture::setBlockHandler(BlockHandler handler)
{
    std::lock_guard deliver(m_deliverMutex);
    m_handler = std::move(handler);
}

AudioCaptureStatus ScriptedAudioCapture::build(uint32_t deviceId, Format& format)
{
    // Called before m_mutex is taken, because tearDown() locks it itself. A build that then fails
    // leaves nothing built or running.
    tearDown();
    std::unique_lock lock(m_mutex);
    m_buildWaiting = true;
    // Waiting releases m_mutex, so isBuildWaiting() and holdBuilds(false) can get in while the
    // build is held.
    m_holdChanged.wait(lock, [this] { return !m_hold; });
    m_buildWaiting = false;
    ++m_builds;
    // The failure is used up here, so the following build goes by the device table again.
    if (m_nextBuildFailure) {
        auto failure = *m_nextBuildFailure;
        m_nextBuildFailure.reset();
        return failure;
    }
    // Device 0 stands for the default and is resolved now: with default 1, build(0) records device
    // 1, and a later change of default does not move it.
    const uint32_t resolved = deviceId == 0 ? m_defaultDevice : deviceId;
    const auto found = m_devices.find(resolved);
    if (found == m_devices.end())
        return AudioCaptureStatus::failure(AudioCaptureStatus::Stage::deviceSetup, -1, QStringLiteral("no such device"));
    // Refusing zero channels here is what lets deliver() divide by the channel count.
    if (found->second.channels == 0)
        return AudioCaptureStatus::failure(AudioCaptureStatus::Stage::deviceSetup, -1, QStringLiteral("channel count is 0"));
    m_built = true;
    m_builtDevice = resolved;
    m_format = found->second;
    format = m_format;
    return AudioCaptureStatus::success();
}

bool ScriptedAudioCapture::isBuilt() const
{
    std::lock_guard lock(m_mutex);
    return m_built;
}

std::optional<AudioCapture::Format> ScriptedAudioCapture::deviceFormat(uint32_t deviceId)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_devices.find(deviceId == 0 ? m_defaultDevice : deviceId);
    if (found == m_devices.end())
        return std::nullopt;
    return found->second;
}

AudioCaptureStatus ScriptedAudioCapture::start()
{
    std::lock_guard deliver(m_deliverMutex);
    std::lock_guard lock(m_mutex);
    if (!m_built || m_failStarts)
        return AudioCaptureStatus::failure(AudioCaptureStatus::Stage::start, -50, QStringLiteral("start refused"));
    ++m_starts;
    m_running = true;
    // A block set by deliverOnStart() goes out once, before start() returns. With 160 frames and 2
    // channels the buffer has 320 floats and the handler is told 160. Unlike in deliver(), the
    // handler runs with m_mutex held too.
    if (m_startFrames > 0 && m_handler) {
        const std::vector<float> block(size_t(m_startFrames) * std::max<uint32_t>(m_format.channels, 1), m_startValue);
        m_startFrames = 0;
        m_handler(block.data(), uint32_t(block.size() / std::max<uint32_t>(m_format.channels, 1)));
    }
    return AudioCaptureStatus::success();
}

void ScriptedAudioCapture::deliverOnStart(uint32_t frames, float value)
{
    std::lock_guard lock(m_mutex);
    m_startFrames = frames;
    m_startValue = value;
}

void ScriptedAudioCapture::stop()
{
    {
        // The hold comes before m_deliverMutex is taken, so blocks can still be delivered while a
        // stop is held.
        std::unique_lock lock(m_mutex);
        m_stopWaiting = true;
        m_holdChanged.wait(lock, [this] { return !m_holdStops; });
        m_stopWaiting = false;
    }
    std::lock_guard deliver(m_deliverMutex);
    std::lock_guard lock(m_mutex);
    // Only a stop that ends a run is counted. m_built stays set, so start() may follow without a
    // new build.
    if (m_running)
        ++m_stops;
    m_running = false;
}

void ScriptedAudioCapture::tearDown()
{
    std::lock_guard deliver(m_deliverMutex);
    std::lock_guard lock(m_mutex);
    m_running = false;
    m_built = false;
}

uint32_t ScriptedAudioCapture::defaultInputDevice()
{
    std::lock_guard lock(m_mutex);
    return m_defaultDevice;
}

void ScriptedAudioCapture::setDefaultInputListener(std::function<void(uint32_t deviceId)> listener)
{
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

void ScriptedAudioCapture::setDeviceFormat(uint32_t deviceId, Format format)
{
    std::lock_guard lock(m_mutex);
    m_devices[deviceId] = format;
}

void ScriptedAudioCapture::removeDevice(uint32_t deviceId)
{
    std::lock_guard lock(m_mutex);
    m_devices.erase(deviceId);
}

void ScriptedAudioCapture::setDefaultDevice(uint32_t deviceId)
{
    std::lock_guard lock(m_mutex);
    m_defaultDevice = deviceId;
}

void ScriptedAudioCapture::changeDefaultDevice(uint32_t deviceId)
{
    // The listener is copied and called after the lock is released, so it can call methods that
    // take m_mutex, such as defaultInputDevice(). setDefaultDevice() changes the default without
    // telling it.
    std::function<void(uint32_t)> listener;
    {
        std::lock_guard lock(m_mutex);
        m_defaultDevice = deviceId;
        listener = m_listener;
    }
    if (listener)
        listener(deviceId);
}

void ScriptedAudioCapture::failNextBuild(AudioCaptureStatus status)
{
    std::lock_guard lock(m_mutex);
    m_nextBuildFailure = std::move(status);
}

void ScriptedAudioCapture::failStarts(bool fail)
{
    std::lock_guard lock(m_mutex);
    m_failStarts = fail;
}

void ScriptedAudioCapture::holdBuilds(bool hold)
{
    {
        std::lock_guard lock(m_mutex);
        m_hold = hold;
    }
    // Held builds and held stops share this condition variable, so all waiters are woken and each
    // checks its own flag.
    m_holdChanged.notify_all();
}

void ScriptedAudioCapture::holdStops(bool hold)
{
    {
        std::lock_guard lock(m_mutex);
        m_holdStops = hold;
    }
    m_holdChanged.notify_all();
}

bool ScriptedAudioCapture::deliver(const std::vector<float>& interleaved)
{
    std::lock_guard deliver(m_deliverMutex);
    uint32_t channels = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_running || !m_handler)
            return false;
        // Copied out so that m_mutex is free while the handler runs; m_deliverMutex stays held
        // until it returns.
        channels = m_format.channels;
    }
    m_handler(interleaved.data(), uint32_t(interleaved.size() / channels));
    return true;
}

bool ScriptedAudioCapture::deliverConstant(uint32_t frames, float value)
{
    uint32_t channels = 1;
    {
        std::lock_guard lock(m_mutex);
        channels = std::max<uint32_t>(m_format.channels, 1);
    }
    return deliver(std::vector<float>(size_t(frames) * channels, value));
}

bool ScriptedAudioCapture::setPaced(bool paced)
{
    std::lock_guard lock(m_mutex);
    // Pacing takes effect only if the source is paceable, and the result tells the caller which it
    // got.
    m_paced = m_paceable && paced;
    return m_paced;
}

void ScriptedAudioCapture::setBatchEndHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_batchEndHandler = std::move(handler);
}

void ScriptedAudioCapture::catchUp()
{
    uint32_t frames = 0;
    float value = 0;
    {
        std::lock_guard lock(m_mutex);
        ++m_catchUps;
        // Taking the frames resets them to 0, so a second catchUp() delivers nothing. They are
        // used up even if deliver() turns them down because nothing is running.
        frames = std::exchange(m_heldFrames, 0);
        value = m_heldValue;
    }
    if (frames > 0)
        deliverConstant(frames, value);
}

void ScriptedAudioCapture::setPaceable(bool paceable)
{
    std::lock_guard lock(m_mutex);
    m_paceable = paceable;
}

void ScriptedAudioCapture::endBatch()
{
    // Keeps the end of a batch from overlapping a block; the handler runs whether or not the
    // capture is running.
    std::lock_guard deliver(m_deliverMutex);
    std::function<void()> handler;
    {
        std::lock_guard lock(m_mutex);
        handler = m_batchEndHandler;
    }
    if (handler)
        handler();
}

void ScriptedAudioCapture::holdForCatchUp(uint32_t frames, float value)
{
    std::lock_guard lock(m_mutex);
    // Replaces what was held: 100 frames and then 50 leave 50 for the next catchUp().
    m_heldFrames = frames;
    m_heldValue = value;
}

bool ScriptedAudioCapture::isPaced() const
{
    std::lock_guard lock(m_mutex);
    return m_paced;
}

int ScriptedAudioCapture::catchUpCount() const
{
    std::lock_guard lock(m_mutex);
    return m_catchUps;
}

int ScriptedAudioCapture::buildCount() const
{
    std::lock_guard lock(m_mutex);
    return m_builds;
}

int ScriptedAudioCapture::startCount() const
{
    std::lock_guard lock(m_mutex);
    return m_starts;
}

int ScriptedAudioCapture::stopCount() const
{
    std::lock_guard lock(m_mutex);
    return m_stops;
}

bool ScriptedAudioCapture::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

uint32_t ScriptedAudioCapture::builtDevice() const
{
    std::lock_guard lock(m_mutex);
    // Still names the last device built successfully after tearDown() or a failed build.
    return m_builtDevice;
}

bool ScriptedAudioCapture::isBuildWaiting() const
{
    std::lock_guard lock(m_mutex);
    return m_buildWaiting;
}

bool ScriptedAudioCapture::isStopWaiting() const
{
    std::lock_guard lock(m_mutex);
    return m_stopWaiting;
}

} // namespace velm
