#include "meeting/MeetingCapturePipeline.h"

#include "util/SerialExecutor.h"
#include "velmoecho/EchoCanceller.h"

#include <algorithm>
#include <cmath>
#include <future>

namespace velm {

struct MeetingCapturePipeline::Staging {
    std::vector<float> microphone;
    std::vector<float> system;
    bool microphoneAnchored = false;
    bool systemAnchored = false;
    MeetingAudioClock clock;
    std::unique_ptr<velmoecho::EchoCanceller> echoCanceller;
    std::unique_ptr<velmoecho::EchoCanceller> roomEchoCanceller;
    MixHandler onMix; ///< None: no meeting to write to.
    SourcesHandler onSources;
};

namespace {

double secondsSinceEpoch(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace

MeetingCapturePipeline::MeetingCapturePipeline(CancellerFactory makeCanceller)
    : m_makeCanceller(std::move(makeCanceller)), m_staging(std::make_unique<Staging>()),
      m_executor(std::make_unique<SerialExecutor>(QStringLiteral("meetingCapture")))
{
    if (!m_makeCanceller)
        m_makeCanceller = [](int delayMs) { return velmoecho::EchoCanceller::create(kSampleRate, delayMs); };
}

MeetingCapturePipeline::~MeetingCapturePipeline()
{
    // Jobs still queued run before the executor joins; they touch only staging.
    m_executor.reset();
}

void MeetingCapturePipeline::runSync(std::function<void()> job)
{
    std::promise<void> done;
    auto finished = done.get_future();
    m_executor->post([&job, &done] {
        job();
        done.set_value();
    });
    finished.wait();
}

void MeetingCapturePipeline::begin(const RecordingSession* session, const QDateTime& now, Options options,
                                   MixHandler onMix)
{
    m_paused.store(false);
    m_micMuted.store(false);
    m_totalSamplesWritten.store(0);
    std::lock_guard lock(m_captureLock);
    m_captureSession = session;
    m_captureResumedAt = now;
    // Queued under the lock, so it runs before any buffer of this session.
    m_executor->post([this, options, onMix = std::move(onMix)]() mutable { reset(options, std::move(onMix)); });
}

void MeetingCapturePipeline::setSourcesHandler(SourcesHandler onSources)
{
    m_executor->post(
        [this, onSources = std::move(onSources)]() mutable { m_staging->onSources = std::move(onSources); });
}

void MeetingCapturePipeline::stopAccepting()
{
    std::lock_guard lock(m_captureLock);
    m_captureSession = nullptr;
}

void MeetingCapturePipeline::drain(bool discarding)
{
    runSync([this, discarding] {
        if (!discarding)
            flush(true);
        m_staging->microphone.clear();
        m_staging->system.clear();
        m_staging->onMix = {};
        m_staging->onSources = {};
    });
}

void MeetingCapturePipeline::flushSoon()
{
    m_executor->post([this] { flush(false); });
}

void MeetingCapturePipeline::pause()
{
    std::lock_guard lock(m_captureLock);
    m_paused.store(true);
    // Every buffer admitted before this point is queued ahead of this flush.
    m_executor->post([this] { flush(true); });
}

void MeetingCapturePipeline::resume(const QDateTime& now)
{
    std::lock_guard lock(m_captureLock);
    m_executor->post([this] { rebase(); });
    m_captureResumedAt = now;
    m_paused.store(false);
}

int MeetingCapturePipeline::renewSystemSubscription()
{
    std::lock_guard lock(m_captureLock);
    return ++m_systemSubscription;
}

int MeetingCapturePipeline::systemSubscription() const
{
    std::lock_guard lock(m_captureLock);
    return m_systemSubscription;
}

bool MeetingCapturePipeline::admitMicrophone(const RecordingSession* session, std::vector<float> samples,
                                             const QDateTime& heardAt)
{
    if (samples.empty())
        return false;
    std::lock_guard lock(m_captureLock);
    if (m_captureSession != session || session == nullptr || m_paused.load() || m_micMuted.load() ||
        heardAt < m_captureResumedAt)
        return false;
    m_executor->post(
        [this, samples = std::move(samples), heardAt]() mutable { append(std::move(samples), heardAt, false); });
    return true;
}

bool MeetingCapturePipeline::admitSystem(const RecordingSession* session, int subscription, std::vector<float> samples,
                                         const QDateTime& heardAt)
{
    if (samples.empty())
        return false;
    std::lock_guard lock(m_captureLock);
    if (m_captureSession != session || session == nullptr || m_paused.load() || heardAt < m_captureResumedAt ||
        subscription != m_systemSubscription)
        return false;
    m_executor->post(
        [this, samples = std::move(samples), heardAt]() mutable { append(std::move(samples), heardAt, true); });
    return true;
}

void MeetingCapturePipeline::waitUntilIdle()
{
    runSync([] {});
}

MeetingCapturePipeline::Snapshot MeetingCapturePipeline::snapshot()
{
    Snapshot result;
    runSync([this, &result] {
        result.microphone = qint64(m_staging->microphone.size());
        result.system = qint64(m_staging->system.size());
        result.clock = m_staging->clock;
    });
    return result;
}

float MeetingCapturePipeline::softLimit(float sample)
{
    const float magnitude = std::fabs(sample);
    if (!(magnitude > kLimiterKnee))
        return std::isfinite(sample) ? sample : 0.0f;
    // Slope 1 at the knee, so the curve joins the identity without a kink.
    const float headroom = 1.0f - kLimiterKnee;
    const float limited = kLimiterKnee + headroom * std::tanh((magnitude - kLimiterKnee) / headroom);
    return std::copysign(std::min(limited, std::nextafter(1.0f, 0.0f)), sample);
}

std::vector<float> MeetingCapturePipeline::mix(std::span<const float> microphone, std::span<const float> system)
{
    std::vector<float> result(std::max(microphone.size(), system.size()), 0.0f);
    for (std::size_t i = 0; i < result.size(); ++i) {
        const float a = i < microphone.size() ? microphone[i] : 0.0f;
        const float b = i < system.size() ? system[i] : 0.0f;
        result[i] = softLimit(a + b);
    }
    return result;
}

void MeetingCapturePipeline::reset(Options options, MixHandler onMix)
{
    Staging& staging = *m_staging;
    staging.microphone.clear();
    staging.system.clear();
    staging.onSources = {};
    staging.clock = MeetingAudioClock{};
    staging.clock.sampleRate = kSampleRate;
    {
        const std::lock_guard lock(m_clockMutex);
        m_publishedClock = staging.clock;
    }
    staging.microphoneAnchored = false;
    staging.systemAnchored = false;
    staging.echoCanceller = options.systemAudio ? m_makeCanceller(0) : nullptr;
    staging.roomEchoCanceller = options.roomEcho ? m_makeCanceller(1500) : nullptr;
    staging.onMix = std::move(onMix);
}

void MeetingCapturePipeline::append(std::vector<float> samples, const QDateTime& heardAt, bool isSystem)
{
    Staging& staging = *m_staging;
    const qint64 count = qint64(samples.size());
    const double arrival = secondsSinceEpoch(heardAt);
    staging.clock.beginEpochIfNeeded(count, arrival);
    std::vector<float>& buffer = isSystem ? staging.system : staging.microphone;
    bool& anchored = isSystem ? staging.systemAnchored : staging.microphoneAnchored;
    if (!anchored) {
        const double start = arrival - double(count) / kSampleRate;
        const qint64 written = m_totalSamplesWritten.load();
        const qint64 target = staging.clock.sampleIndex(start).value_or(written);
        const qint64 missing = target - written - qint64(buffer.size());
        if (missing > 0)
            buffer.insert(buffer.end(), std::size_t(missing), 0.0f);
        anchored = true;
    }
    buffer.insert(buffer.end(), samples.begin(), samples.end());
}

void MeetingCapturePipeline::flush(bool final)
{
    Staging& staging = *m_staging;
    if (!staging.onMix)
        return;
    const qint64 bound = final ? 0 : kPeriodicBoundSamples;
    const qint64 lead = qint64(staging.microphone.size()) - qint64(staging.system.size());
    if (lead - bound > 0)
        staging.system.insert(staging.system.end(), std::size_t(lead - bound), 0.0f);
    else if (-lead - bound > 0)
        staging.microphone.insert(staging.microphone.end(), std::size_t(-lead - bound), 0.0f);
    const std::size_t n = std::min(staging.microphone.size(), staging.system.size());
    if (n == 0)
        return;
    const std::span<const float> microphoneChunk(staging.microphone.data(), n);
    const std::span<const float> systemChunk(staging.system.data(), n);
    std::vector<float> cleanMicrophone = staging.echoCanceller
                                             ? staging.echoCanceller->process(systemChunk, microphoneChunk)
                                             : std::vector<float>(microphoneChunk.begin(), microphoneChunk.end());
    std::vector<float> systemOutput = staging.roomEchoCanceller
                                          ? staging.roomEchoCanceller->process(microphoneChunk, systemChunk)
                                          : std::vector<float>(systemChunk.begin(), systemChunk.end());
    staging.microphone.erase(staging.microphone.begin(), staging.microphone.begin() + std::ptrdiff_t(n));
    staging.system.erase(staging.system.begin(), staging.system.begin() + std::ptrdiff_t(n));

    std::vector<float> mixed = mix(cleanMicrophone, systemOutput);
    const qint64 startSample = m_totalSamplesWritten.load();
    const qint64 endSample = startSample + qint64(mixed.size());
    m_totalSamplesWritten.store(endSample);
    staging.clock.advance(endSample);
    {
        const std::lock_guard lock(m_clockMutex);
        m_publishedClock = staging.clock;
    }
    if (staging.onSources)
        staging.onSources(cleanMicrophone, systemOutput, startSample, endSample);
    staging.onMix(mixed, startSample, endSample);
}

MeetingAudioClock MeetingCapturePipeline::clock() const
{
    const std::lock_guard lock(m_clockMutex);
    return m_publishedClock;
}

void MeetingCapturePipeline::rebase()
{
    m_staging->clock.nextEpochSample = m_totalSamplesWritten.load();
    m_staging->microphoneAnchored = false;
    m_staging->systemAnchored = false;
}

} // namespace velm
