/*
 * Takes microphone and system audio buffers from the capture threads, lines the two streams up on
 * one timeline, removes echo and hands on their mix. Admission checks each buffer under
 * m_captureLock and gathers it in a batch; a single executor then runs `append`, the cancellers
 * and `flush` in the order they were queued, so Staging needs no lock of its own. `flush` cuts the
 * stretch that both streams cover, advances the sample count and the clock, and calls the
 * handlers. Control calls such as pause, resume and drain are jobs in the same queue, which fixes
 * their place among the buffers.
 */
#include "meeting/MeetingCapturePipeline.h"

#include "audio/AudioProcessingModule.h"
#include "meeting/CaptureEchoRemover.h"
#include "meeting/CaptureStreamAligner.h"
#include "util/Logger.h"
#include "util/SerialExecutor.h"
#include "velmoecho/EchoCanceller.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <utility>

namespace velm {

// Used on the executor alone. Index 0 of both staged streams is timeline sample
// m_totalSamplesWritten, because `flush` erases from the front as many samples as it adds to that
// count.
struct MeetingCapturePipeline::Staging {
    std::vector<float> microphone;
    std::vector<float> system;
    /// The staged stretch already through the cancellers, from the front:
    /// the cleaned microphone and the system audio as they will be mixed.
    /// The cancellers run as buffers arrive, so that a flush only hands on.
    std::vector<float> cleanedMicrophone;
    std::vector<float> cleanedSystem;
    // For buffers without a capture time: set once the stream was padded to its start in this
    // epoch. Later buffers are then joined end to end.
    bool microphoneAnchored = false;
    bool systemAnchored = false;
    /// Timed buffers: where a capture time lies on the timeline, set by the
    /// epoch's first timed buffer of either stream.
    struct TimingAnchor {
        // Seconds on the capture clock, not the wall time of heardAt.
        double capturedAt = 0;
        double index = 0;
    };
    // Empty until the first timed buffer after a reset or rebase; `place` must not run before it
    // is set.
    std::optional<TimingAnchor> timingAnchor;
    CaptureStreamAligner microphoneAligner;
    CaptureStreamAligner systemAligner;
    // The working copy. Other threads read m_publishedClock, which is copied from it under
    // m_clockMutex.
    MeetingAudioClock clock;
    // Cleans the microphone, with the system audio as its reference. echoRemover is built on a
    // reference to this object, so it has to be destroyed first.
    std::unique_ptr<velmoecho::EchoCanceller> echoCanceller;
    // Works the other way round: cleans the system audio, with the microphone as its reference.
    std::unique_ptr<velmoecho::EchoCanceller> roomEchoCanceller;
    /// The echo canceller on timed microphone buffers, before placement.
    std::unique_ptr<CaptureEchoRemover> echoRemover;
    /// The staged microphone was cleaned as captured (timed buffers).
    bool cleanedAsCaptured = false;
    MixHandler onMix; ///< None: no meeting to write to.
    SourcesHandler onSources;
};

namespace {

double secondsSinceEpoch(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace

// Either function may be empty; a default then takes its place, so the rest of the class calls
// both without a check.
MeetingCapturePipeline::MeetingCapturePipeline(CancellerFactory makeCanceller, CaptureClock captureClock)
    : m_makeCanceller(std::move(makeCanceller)), m_captureClock(std::move(captureClock)),
      m_staging(std::make_unique<Staging>()),
      m_executor(std::make_unique<SerialExecutor>(QStringLiteral("meetingCapture")))
{
    if (!m_makeCanceller)
        m_makeCanceller = [](int delayMs) { return AudioProcessingModule::createEchoCanceller(kSampleRate, delayMs); };
    if (!m_captureClock)
        m_captureClock = [] { return SoundCaptureClock::now(); };
}

MeetingCapturePipeline::~MeetingCapturePipeline()
{
    // Jobs still queued run before the executor joins; they touch only staging.
    m_executor.reset();
}

// The job may capture the caller's locals by reference, since this returns only after it has run.
// Called from a job or handler on the executor it would wait for itself forever.
void MeetingCapturePipeline::runSync(std::function<void()> job)
{
    std::promise<void> done;
    auto finished = done.get_future();
    {
        // Held only while queueing, not while waiting, so the capture threads can go on admitting
        // buffers.
        std::lock_guard lock(m_captureLock);
        postLocked([&job, &done] {
            job();
            done.set_value();
        });
    }
    finished.wait();
}

void MeetingCapturePipeline::postLocked(std::function<void()> job)
{
    // The open batch goes first, so a job finds every buffer admitted before it already appended.
    handOnBatchLocked();
    m_executor->post(std::move(job));
}

void MeetingCapturePipeline::handOnBatchLocked()
{
    if (m_batch.empty())
        return;
    // The exchange leaves m_batch empty for the next buffers while the job owns the old ones.
    m_executor->post([this, batch = std::exchange(m_batch, {})]() mutable {
        for (Admitted& admitted : batch)
            append(std::move(admitted.samples), admitted.heardAt, admitted.isSystem, admitted.capturedAt, admitted.age);
    });
    m_batchSamples = 0;
}

void MeetingCapturePipeline::admitLocked(Admitted admitted)
{
    // Read before the move below empties the vector. Both streams count towards the one limit.
    m_batchSamples += admitted.samples.size();
    m_batch.push_back(std::move(admitted));
    // A smaller batch stays here until more buffers fill it or the next posted job pushes it out.
    if (m_batchSamples >= kAdmitBatchSamples)
        handOnBatchLocked();
}

void MeetingCapturePipeline::begin(const RecordingSession* session, const QDateTime& now, Options options,
                                   MixHandler onMix)
{
    m_paused.store(false);
    m_micMuted.store(false);
    m_totalSamplesWritten.store(0);
    std::lock_guard lock(m_captureLock);
    // The pointer serves as a token that the admit calls compare; a buffer that names another
    // session is refused.
    m_captureSession = session;
    m_captureResumedAt = now;
    // Queued under the lock, so it runs before any buffer of this session.
    postLocked([this, options, onMix = std::move(onMix)]() mutable { reset(options, std::move(onMix)); });
}

// Has to follow `begin`, whose queued reset clears this handler.
void MeetingCapturePipeline::setSourcesHandler(SourcesHandler onSources)
{
    std::lock_guard lock(m_captureLock);
    postLocked([this, onSources = std::move(onSources)]() mutable { m_staging->onSources = std::move(onSources); });
}

// With no session both admit calls refuse everything. Buffers admitted earlier stay queued and
// still reach the staging.
void MeetingCapturePipeline::stopAccepting()
{
    std::lock_guard lock(m_captureLock);
    m_captureSession = nullptr;
}

// Blocks until the queued buffers and this last job are done. When discarding, the staged audio is
// dropped without a call to the handlers.
void MeetingCapturePipeline::drain(bool discarding)
{
    runSync([this, discarding] {
        if (!discarding)
            flush(true);
        else if (m_staging->echoRemover)
            m_staging->echoRemover->drain();
        // Needs the canceller and onMix still in place, so it comes before they are released
        // below.
        logEchoDelay();
        // Everything staged is handed on: the room it took (the last flush's
        // stretch, the cancellers' state) goes until the next meeting's
        // begin, rather than staying with the ended meeting's window.
        Staging& staging = *m_staging;
        // Swapping with a fresh vector gives the memory back; clear() would keep the capacity.
        for (std::vector<float>* staged :
             {&staging.microphone, &staging.system, &staging.cleanedMicrophone, &staging.cleanedSystem})
            std::vector<float>().swap(*staged);
        // Goes before echoCanceller, to which it holds a reference.
        staging.echoRemover.reset();
        staging.echoCanceller.reset();
        staging.roomEchoCanceller.reset();
        // From here on `flush` returns at once, until the next `begin` sets a handler.
        staging.onMix = {};
        staging.onSources = {};
    });
}

void MeetingCapturePipeline::flushSoon()
{
    std::lock_guard lock(m_captureLock);
    postLocked([this] { flush(false); });
}

void MeetingCapturePipeline::pause()
{
    std::lock_guard lock(m_captureLock);
    // Set under the lock, so no buffer can be admitted between this and the flush queued below.
    m_paused.store(true);
    // Every buffer admitted before this point is queued ahead of this flush.
    postLocked([this] { flush(true); });
}

void MeetingCapturePipeline::resume(const QDateTime& now)
{
    std::lock_guard lock(m_captureLock);
    // Queued before m_paused is cleared, so the new epoch is prepared ahead of the first buffer
    // admitted after the pause.
    postLocked([this] { rebase(); });
    // Buffers heard before this moment are refused even if they are delivered after the resume.
    m_captureResumedAt = now;
    m_paused.store(false);
}

// From this call on `admitSystem` refuses buffers carrying an earlier number, so late ones from a
// replaced subscription don't mix with the new one's.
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

// True only if the buffer was taken. The checks and the queueing share one lock, so a pause or a
// session change falls wholly before or after a buffer.
bool MeetingCapturePipeline::admitMicrophone(const RecordingSession* session, std::vector<float> samples,
                                             const QDateTime& heardAt, double capturedAt)
{
    if (samples.empty())
        return false;
    std::lock_guard lock(m_captureLock);
    if (m_captureSession != session || session == nullptr || m_paused.load() || m_micMuted.load() ||
        heardAt < m_captureResumedAt)
        return false;
    // Measured at admission: on the executor, the time spent in the batch and the queue would
    // count as age too.
    const double age =
        SoundCaptureClock::isKnown(capturedAt) ? m_captureClock() - capturedAt : SoundCaptureClock::kUnknown;
    admitLocked({std::move(samples), heardAt, false, capturedAt, age});
    return true;
}

// Follows the same rules as `admitMicrophone`, except that muting the microphone doesn't matter
// here and the subscription must be the current one.
bool MeetingCapturePipeline::admitSystem(const RecordingSession* session, int subscription, std::vector<float> samples,
                                         const QDateTime& heardAt, double capturedAt)
{
    if (samples.empty())
        return false;
    std::lock_guard lock(m_captureLock);
    if (m_captureSession != session || session == nullptr || m_paused.load() || heardAt < m_captureResumedAt ||
        subscription != m_systemSubscription)
        return false;
    const double age =
        SoundCaptureClock::isKnown(capturedAt) ? m_captureClock() - capturedAt : SoundCaptureClock::kUnknown;
    admitLocked({std::move(samples), heardAt, true, capturedAt, age});
    return true;
}

void MeetingCapturePipeline::waitUntilIdle()
{
    // An empty job is enough: posting it hands on the open batch, and it runs after everything
    // queued before it.
    runSync([] {});
}

MeetingCapturePipeline::Snapshot MeetingCapturePipeline::snapshot()
{
    Snapshot result;
    // Read on the executor, behind all buffers admitted so far, so the values belong to one
    // moment. The echo delay is left unset without a canceller.
    runSync([this, &result] {
        result.microphone = qint64(m_staging->microphone.size());
        result.system = qint64(m_staging->system.size());
        result.clock = m_staging->clock;
        result.microphoneOffset = m_staging->microphoneAligner.offsetSamples();
        result.systemOffset = m_staging->systemAligner.offsetSamples();
        if (m_staging->echoCanceller)
            result.echoDelayMs = m_staging->echoCanceller->delayEstimateMs();
    });
    return result;
}

float MeetingCapturePipeline::softLimit(float sample)
{
    const float magnitude = std::fabs(sample);
    // Written as a negation so that NaN, which fails every comparison, lands here too and becomes
    // silence.
    if (!(magnitude > kLimiterKnee))
        return std::isfinite(sample) ? sample : 0.0f;
    // Slope 1 at the knee, so the curve joins the identity without a kink.
    const float headroom = 1.0f - kLimiterKnee;
    // Were the knee 0.8, the headroom would be 0.2 and an input of 1.0 would give 0.8 + 0.2 *
    // tanh(1), about 0.95.
    const float limited = kLimiterKnee + headroom * std::tanh((magnitude - kLimiterKnee) / headroom);
    // For large or infinite input tanh rounds to 1; the cap keeps the result strictly below full
    // scale, and copysign restores the sign.
    return std::copysign(std::min(limited, std::nextafter(1.0f, 0.0f)), sample);
}

std::vector<float> MeetingCapturePipeline::mix(std::span<const float> microphone, std::span<const float> system)
{
    // As long as the longer input; the shorter one counts as silence past its end.
    std::vector<float> result(std::max(microphone.size(), system.size()), 0.0f);
    for (std::size_t i = 0; i < result.size(); ++i) {
        const float a = i < microphone.size() ? microphone[i] : 0.0f;
        const float b = i < system.size() ? system[i] : 0.0f;
        result[i] = softLimit(a + b);
    }
    return result;
}

// Runs on the executor as the first job of a session, so nothing staged or learned in the previous
// meeting carries over.
void MeetingCapturePipeline::reset(Options options, MixHandler onMix)
{
    Staging& staging = *m_staging;
    staging.microphone.clear();
    staging.system.clear();
    staging.cleanedMicrophone.clear();
    staging.cleanedSystem.clear();
    staging.onSources = {};
    staging.clock = MeetingAudioClock{};
    staging.clock.sampleRate = kSampleRate;
    {
        const std::lock_guard lock(m_clockMutex);
        m_publishedClock = staging.clock;
    }
    staging.microphoneAnchored = false;
    staging.systemAnchored = false;
    staging.timingAnchor.reset();
    staging.microphoneAligner.reset();
    staging.systemAligner.reset();
    // Dropped before echoCanceller is replaced below, since it refers to the old one.
    staging.echoRemover.reset();
    staging.cleanedAsCaptured = false;
    // Null without system audio, as there is then no reference; the microphone passes through
    // unchanged.
    staging.echoCanceller = options.systemAudio ? m_makeCanceller(kEchoStreamDelayMs) : nullptr;
    // The last argument turns milliseconds into samples, multiplying first so that the division
    // loses little: 250 ms at 16000 Hz gives 4000.
    if (staging.echoCanceller)
        staging.echoRemover = std::make_unique<CaptureEchoRemover>(*staging.echoCanceller, kEchoLookAheadSamples,
                                                                   long(kSampleRate) * kEchoPlacementMs / 1000);
    staging.roomEchoCanceller = options.roomEcho ? m_makeCanceller(1500) : nullptr;
    staging.onMix = std::move(onMix);
}

// Stages one buffer. With a known capture time it is placed by that time; otherwise the arrival
// time sets where the stream starts and later buffers simply follow on.
void MeetingCapturePipeline::append(std::vector<float> samples, const QDateTime& heardAt, bool isSystem,
                                    double capturedAt, double age)
{
    Staging& staging = *m_staging;
    const qint64 count = qint64(samples.size());
    const double arrival = secondsSinceEpoch(heardAt);
    std::vector<float>& buffer = isSystem ? staging.system : staging.microphone;
    const qint64 written = m_totalSamplesWritten.load();
    if (SoundCaptureClock::isKnown(capturedAt) && std::isfinite(age)) {
        // Placed by when it was captured: the sound server's latency of each
        // stream, and each device's clock, no longer shift one against the other.
        if (!staging.timingAnchor) {
            // A capture time slightly ahead of the clock gives a negative age; clamping it keeps
            // the start from lying after the arrival.
            const double heardFor = std::max(age, 0.0);
            staging.clock.beginEpochIfNeeded(std::max<qint64>(1, std::llround(heardFor * kSampleRate)), arrival);
            // Without an index from the clock, the stretch starts at the next sample to be
            // written.
            const qint64 index = staging.clock.sampleIndex(arrival - heardFor).value_or(written);
            staging.timingAnchor = Staging::TimingAnchor{capturedAt, double(index)};
        }
        // The remover gets the system audio as its reference, and the same samples are still
        // staged below for the mix.
        if (staging.echoRemover && isSystem) {
            staging.echoRemover->addReference(samples, capturedAt);
        } else if (staging.echoRemover) {
            // Stays set until the next reset. It keeps `cancelUpTo` from cleaning this microphone
            // a second time and takes the look-ahead to zero.
            staging.cleanedAsCaptured = true;
            // May return several blocks or none, each with its own capture time, because the
            // remover can hold samples back.
            for (CaptureEchoRemover::Cleaned& cleaned :
                 staging.echoRemover->addMicrophone(std::move(samples), capturedAt))
                place(cleaned.samples, false, cleaned.capturedAt);
            // No cancelReady on this path; the next system buffer or flush carries the placed
            // samples on.
            return;
        }
        place(samples, isSystem, capturedAt);
        cancelReady();
        return;
    }
    staging.clock.beginEpochIfNeeded(count, arrival);
    bool& anchored = isSystem ? staging.systemAnchored : staging.microphoneAnchored;
    if (!anchored) {
        // heardAt marks the end of the buffer, so its first sample lies one buffer length earlier.
        const double start = arrival - double(count) / kSampleRate;
        const qint64 target = staging.clock.sampleIndex(start).value_or(written);
        // Silence needed before the first buffer. With 16000 written, 800 staged and a target of
        // 17600 it is 800 samples. A negative value drops nothing; the buffer just follows what is
        // staged.
        const qint64 missing = target - written - qint64(buffer.size());
        if (missing > 0)
            buffer.insert(buffer.end(), std::size_t(missing), 0.0f);
        anchored = true;
    }
    buffer.insert(buffer.end(), samples.begin(), samples.end());
    cancelReady();
}

// Needs timingAnchor. With an anchor at 10.0 s and index 16000, a block captured at 10.5 s belongs
// at 24000 if the rate is 16000 Hz.
void MeetingCapturePipeline::place(const std::vector<float>& samples, bool isSystem, double capturedAt)
{
    Staging& staging = *m_staging;
    std::vector<float>& buffer = isSystem ? staging.system : staging.microphone;
    const double firstIndex =
        staging.timingAnchor->index + (capturedAt - staging.timingAnchor->capturedAt) * kSampleRate;
    CaptureStreamAligner& aligner = isSystem ? staging.systemAligner : staging.microphoneAligner;
    // The third argument is the timeline index of the next sample to enter the buffer, against
    // which the aligner can compare the wanted one.
    aligner.append(samples, firstIndex, m_totalSamplesWritten.load() + qint64(buffer.size()), buffer);
}

qint64 MeetingCapturePipeline::echoLookAhead() const
{
    // With a canceller on the staged streams the system audio stays the
    // look-ahead ahead of the microphone, so that the reference leads the echo.
    return m_staging->echoCanceller && !m_staging->cleanedAsCaptured ? kEchoLookAheadSamples : 0;
}

void MeetingCapturePipeline::cancelReady()
{
    const Staging& staging = *m_staging;
    // Without cancellers there is no work to spread out; `flush` copies the samples itself.
    if (!staging.echoCanceller && !staging.roomEchoCanceller)
        return;
    // Staged samples only grow at the end, so a stretch whose microphone and
    // reference are both staged is final and can be cleaned now.
    const qint64 systemReady = qint64(staging.system.size()) - echoLookAhead();
    // Early in a stretch systemReady can be negative, hence the floor of 0. With 1600 microphone
    // samples, 2000 of system audio and a look-ahead of 800, the first 1200 are ready.
    cancelUpTo(std::size_t(std::max<qint64>(0, std::min(qint64(staging.microphone.size()), systemReady))));
}

// `end` counts from the front of the staging and must not exceed either staged stream, as both are
// read up to it. The size of cleanedMicrophone marks how far earlier calls got, so no sample
// passes a canceller twice.
void MeetingCapturePipeline::cancelUpTo(std::size_t end)
{
    Staging& staging = *m_staging;
    const std::size_t from = staging.cleanedMicrophone.size();
    if (end <= from)
        return;
    const std::size_t count = end - from;
    const std::span<const float> microphone(staging.microphone.data() + from, count);
    const std::span<const float> system(staging.system.data() + from, count);
    if (staging.echoCanceller && !staging.cleanedAsCaptured) {
        // Past the staged system audio (the final flush's tail) the reference is silence.
        const std::size_t lookAhead = std::size_t(echoLookAhead());
        std::vector<float> reference(count, 0.0f);
        for (std::size_t i = 0; i < count && lookAhead + from + i < staging.system.size(); ++i)
            reference[i] = staging.system[lookAhead + from + i];
        const std::vector<float> cleaned = staging.echoCanceller->process(reference, microphone);
        staging.cleanedMicrophone.insert(staging.cleanedMicrophone.end(), cleaned.begin(), cleaned.end());
    } else {
        staging.cleanedMicrophone.insert(staging.cleanedMicrophone.end(), microphone.begin(), microphone.end());
    }
    if (staging.roomEchoCanceller) {
        // The reference comes first, so the arguments are swapped compared with the call above. It
        // is the staged microphone, not the output of echoCanceller just appended.
        const std::vector<float> cleaned = staging.roomEchoCanceller->process(microphone, system);
        staging.cleanedSystem.insert(staging.cleanedSystem.end(), cleaned.begin(), cleaned.end());
    } else {
        staging.cleanedSystem.insert(staging.cleanedSystem.end(), system.begin(), system.end());
    }
}

// A periodic flush lets one stream lead within a bound and keeps the rest staged; a final one pads
// the shorter stream so that everything goes out.
void MeetingCapturePipeline::flush(bool final)
{
    Staging& staging = *m_staging;
    if (!staging.onMix)
        return;
    // What the remover still holds has to be staged before the lengths are compared. Without an
    // anchor `place` could not position it.
    if (final && staging.echoRemover && staging.timingAnchor) {
        for (CaptureEchoRemover::Cleaned& cleaned : staging.echoRemover->drain())
            place(cleaned.samples, false, cleaned.capturedAt);
    }
    const qint64 lookAhead = echoLookAhead();
    const qint64 bound = final ? 0 : kPeriodicBoundSamples;
    // The microphone the echo remover holds while its canceller learns the
    // call's first words, or keeps while the reference it waits for comes,
    // is on its way: no silence is put in its place.
    const qint64 held = staging.echoRemover ? qint64(staging.echoRemover->heldMicrophoneSamples() +
                                                     staging.echoRemover->pendingMicrophoneSamples())
                                            : 0;
    // Positive when the microphone is ahead. With 5000 microphone samples, 3000 of system audio,
    // nothing held, no look-ahead and a bound of 1600, the lead is 2000 and the system audio gets
    // 400 zeros.
    const qint64 lead =
        qint64(staging.microphone.size()) + held - (qint64(staging.system.size()) - (final ? 0 : lookAhead));
    if (lead - bound > 0)
        staging.system.insert(staging.system.end(), std::size_t(lead - bound), 0.0f);
    else if (-lead - bound > 0)
        staging.microphone.insert(staging.microphone.end(), std::size_t(-lead - bound), 0.0f);
    const qint64 systemReady = final ? qint64(staging.system.size()) : qint64(staging.system.size()) - lookAhead;
    // Never less than what was cleaned on arrival, since the staged streams only grow, so after
    // cancelUpTo the cleaned vectors cover exactly this stretch.
    const std::size_t n = std::size_t(std::max<qint64>(0, std::min(qint64(staging.microphone.size()), systemReady)));
    if (n == 0)
        return;
    // Most of it was cleaned as it arrived; what the padding or the final
    // tail made ready is cleaned now.
    cancelUpTo(n);
    const std::vector<float>& cleanMicrophone = staging.cleanedMicrophone;
    const std::vector<float>& systemOutput = staging.cleanedSystem;
    // The uncleaned rest moves to the front and becomes the start of the next stretch.
    staging.microphone.erase(staging.microphone.begin(), staging.microphone.begin() + std::ptrdiff_t(n));
    staging.system.erase(staging.system.begin(),
                         staging.system.begin() + std::ptrdiff_t(std::min(n, staging.system.size())));

    std::vector<float> mixed = mix(cleanMicrophone, systemOutput);
    const qint64 startSample = m_totalSamplesWritten.load();
    const qint64 endSample = startSample + qint64(mixed.size());
    // Count and clock are both advanced before the handlers run, so a handler that asks for them
    // finds this stretch included.
    m_totalSamplesWritten.store(endSample);
    staging.clock.advance(endSample);
    {
        const std::lock_guard lock(m_clockMutex);
        m_publishedClock = staging.clock;
    }
    // Both handlers run on the executor and get the same sample range, the separate sources before
    // the mix.
    if (staging.onSources)
        staging.onSources(cleanMicrophone, systemOutput, startSample, endSample);
    staging.onMix(mixed, startSample, endSample);
    // Only now, because the handlers were given these very vectors. clear() keeps the capacity for
    // the next flush.
    staging.cleanedMicrophone.clear();
    staging.cleanedSystem.clear();
}

void MeetingCapturePipeline::logEchoDelay()
{
    Staging& staging = *m_staging;
    if (!staging.echoCanceller || !staging.onMix)
        return;
    // Empty when the canceller has reached no estimate; the log then says so.
    const std::optional<int> delay = staging.echoCanceller->delayEstimateMs();
    if (delay)
        logMessage(QStringLiteral("[MeetingCapture] echo delay estimate %1 ms (stream delay %2 ms, look-ahead %3 ms); "
                                  "streams off their capture times by %4 ms (microphone) and %5 ms (system audio)")
                       .arg(*delay)
                       .arg(kEchoStreamDelayMs)
                       .arg(kEchoLookAheadMs)
                       .arg(staging.microphoneAligner.offsetSamples() * 1000.0 / kSampleRate, 0, 'f', 1)
                       .arg(staging.systemAligner.offsetSamples() * 1000.0 / kSampleRate, 0, 'f', 1));
    else
        logMessage("[MeetingCapture] echo delay not estimated in this meeting");
    // A correction of zero is not logged. The sign picks the wording and the size is given in
    // milliseconds: 160 samples at 16000 Hz are 10 ms.
    if (staging.echoRemover && staging.echoRemover->echoPlacementCorrection() != 0)
        logMessage(QStringLiteral("[MeetingCapture] echo measured on the first words: reference paired %1 ms %2")
                       .arg(std::abs(staging.echoRemover->echoPlacementCorrection()) * 1000.0 / kSampleRate, 0, 'f', 1)
                       .arg(staging.echoRemover->echoPlacementCorrection() > 0 ? QStringLiteral("further ahead")
                                                                               : QStringLiteral("later")));
}

// Returns a copy as of the last reset or flush that wrote something; audio still staged is not in
// it.
MeetingAudioClock MeetingCapturePipeline::clock() const
{
    const std::lock_guard lock(m_clockMutex);
    return m_publishedClock;
}

// Starts a new epoch right after the last written sample. If the old anchor were kept, a pause of
// 60 s would put the next timed buffer 60 s further along the timeline. The cancellers themselves
// are kept.
void MeetingCapturePipeline::rebase()
{
    m_staging->clock.nextEpochSample = m_totalSamplesWritten.load();
    m_staging->microphoneAnchored = false;
    m_staging->systemAnchored = false;
    m_staging->timingAnchor.reset();
    m_staging->microphoneAligner.reset();
    m_staging->systemAligner.reset();
    if (m_staging->echoRemover)
        m_staging->echoRemover->reset();
}

} // namespace velm
