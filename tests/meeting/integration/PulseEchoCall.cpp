#include "PulseEchoCall.h"

#include "audio/OutputMonitorSource.h"
#include "audio/SafeAudioManager.h"
#include "audio/ScreenAudioHub.h"
#include "audio/SystemAudioTapSource.h"
#include "meeting/MeetingCapturePipeline.h"
#include "platform/linux/PulseAudioCapture.h"
#include "platform/linux/PulseAudioDeviceList.h"
#include "platform/linux/PulsePacedLoop.h"
#include "platform/linux/PulsePlaybackStreamTap.h"
#include "support/EventLoop.h"
#include "support/TaskOutcome.h"
#include "util/SoundCaptureClock.h"

#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <random>
#include <thread>
#include <unistd.h>

namespace velm::test {

namespace {

const auto* const kEchoCallSession = reinterpret_cast<const RecordingSession*>(0x1000);
constexpr int kRate = 16000;

/// When the remote voice's first sample left the loudspeaker, on the capture
/// clock; NaN until the player has read it.
struct LoudspeakerTiming {
    std::atomic<double> firstSampleAt{std::numeric_limits<double>::quiet_NaN()};
    /// How far the voice's first sample moved after that moment later in the
    /// call, by the median of what the latency says over the last quarter
    /// second (s): a player starved by a busy machine lets the sink run dry,
    /// and all that follows leaves the loudspeaker late, while the echo
    /// written into the microphone keeps to the moment read first.
    std::atomic<double> slip{0};
};

constexpr double kShortestLeadSeconds = 0.1;

/// The remote side: 48 kHz stereo into the null sink, the lead of silence
/// first; the moment of the voice's first sample is the median of what the
/// server's latency says over the lead's middle.
void playRemote(const std::vector<float>& render, std::size_t length, double leadSeconds, LoudspeakerTiming& timing,
                const std::atomic<bool>& stop, std::atomic<bool>& failed)
{
    pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, 48000, 2};
    pa_buffer_attr attributes{};
    attributes.maxlength = uint32_t(-1);
    // The offset test's buffer. A deeper one (100 ms and more) lets the null
    // sink render further ahead: its latency as read here then came out
    // 10 ms short of the server's own timing of the same samples, so the
    // echo was written ahead of the loudspeaker and the offset measured
    // against the wrong moment, and the programs' tap stood anywhere within
    // that render-ahead from call to call.
    attributes.tlength = uint32_t(pa_usec_to_bytes(40 * PA_USEC_PER_MSEC, &sampleFormat));
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(-1);
    attributes.fragsize = uint32_t(-1);
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "Call", PA_STREAM_PLAYBACK, "speakers", "call", &sampleFormat, nullptr,
                                      &attributes, &error);
    if (!stream) {
        failed = true;
        return;
    }
    constexpr std::size_t kBlock = 480;
    // The loudspeaker's timing is read over the lead: a call whose other
    // side speaks at once still plays a tenth of a second of it, less than
    // the captures take to come up.
    const auto leadFrames = std::size_t(std::max(leadSeconds, kShortestLeadSeconds) * 48000);
    const std::size_t totalFrames = leadFrames + length * 3;
    std::vector<float> block(kBlock * 2);
    std::vector<double> estimates;
    std::vector<double> recent;
    std::vector<double> sorted;
    std::size_t recentAt = 0;
    for (std::size_t written = 0; written < totalFrames && !stop; written += kBlock) {
        for (std::size_t i = 0; i < kBlock; ++i) {
            float value = 0.0f;
            if (written + i >= leadFrames) {
                // Linear interpolation from 16 kHz.
                const std::size_t at = written + i - leadFrames;
                const std::size_t index = at / 3;
                const float fraction = float(at % 3) / 3.0f;
                const float a = index < length ? render[index] : 0.0f;
                const float b = index + 1 < length ? render[index + 1] : 0.0f;
                value = a + (b - a) * fraction;
            }
            block[i * 2] = value;
            block[i * 2 + 1] = value;
        }
        if (pa_simple_write(stream, block.data(), block.size() * sizeof(float), &error) < 0) {
            failed = true;
            break;
        }
        if (written >= leadFrames / 4 && written < leadFrames * 3 / 4) {
            // The last frame written leaves the loudspeaker `latency` from now.
            const pa_usec_t latency = pa_simple_get_latency(stream, &error);
            const double now = SoundCaptureClock::now();
            estimates.push_back(now + double(latency) / 1e6 - (double(written + kBlock) - double(leadFrames)) / 48000);
        } else if (!std::isnan(timing.firstSampleAt.load())) {
            // A single reading strays by milliseconds; the sink running dry
            // moves them all for good.
            constexpr std::size_t kRecent = 25;
            const pa_usec_t latency = pa_simple_get_latency(stream, &error);
            const double now = SoundCaptureClock::now();
            const double estimate =
                now + double(latency) / 1e6 - (double(written + kBlock) - double(leadFrames)) / 48000;
            if (recent.size() < kRecent)
                recent.push_back(estimate);
            else
                recent[recentAt++ % kRecent] = estimate;
            if (recent.size() == kRecent) {
                sorted = recent;
                std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(kRecent / 2), sorted.end());
                const double slip = sorted[kRecent / 2] - timing.firstSampleAt.load();
                if (slip > timing.slip.load())
                    timing.slip = slip;
            }
        } else if (written >= leadFrames * 3 / 4 && std::isnan(timing.firstSampleAt.load()) && !estimates.empty()) {
            std::nth_element(estimates.begin(), estimates.begin() + std::ptrdiff_t(estimates.size() / 2),
                             estimates.end());
            timing.firstSampleAt = estimates[estimates.size() / 2];
        }
    }
    pa_simple_drain(stream, &error);
    pa_simple_free(stream);
}

/// The microphone: 16 kHz mono written to the pipe source 10 ms at a time on
/// the capture clock. Once the loudspeaker's timing is known, sample s of the
/// scenario is written `delayMs` after the remote voice's sample s left the
/// loudspeaker: the local voice, the echo and the noise floor.
struct MicrophoneWriter {
    std::vector<float> written;     ///< everything written, from the first block
    std::ptrdiff_t scenarioAt = -1; ///< index in `written` of the scenario's sample 0; -1 before the timing was known
    double latest = 0;              ///< the most a block of the scenario was written after its time (s)
};

void speakLocal(const QString& fifo, const velmoecho::fixture::Scenario& scenario, const std::vector<float>& echo,
                float noiseDeviation, std::size_t length, int delayMs, const LoudspeakerTiming& timing,
                const std::atomic<bool>& stop, MicrophoneWriter& writer)
{
    const int fd = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    std::mt19937 random(5);
    std::normal_distribution<float> noise(0.0f, noiseDeviation);
    std::vector<int16_t> block(160);
    auto next = std::chrono::steady_clock::now();
    while (!stop) {
        if (writer.scenarioAt >= 0)
            writer.latest =
                std::max(writer.latest, std::chrono::duration<double>(std::chrono::steady_clock::now() - next).count());
        const std::size_t at = writer.written.size();
        // The pipe source takes what is written at once: a sample is
        // captured when it is written.
        const double writtenAt = SoundCaptureClock::now();
        const double firstSampleAt = timing.firstSampleAt.load();
        if (writer.scenarioAt < 0 && !std::isnan(firstSampleAt))
            writer.scenarioAt = std::ptrdiff_t(at) +
                                std::ptrdiff_t(std::lround((firstSampleAt + delayMs / 1000.0 - writtenAt) * kRate));
        if (writer.scenarioAt >= 0 && std::ptrdiff_t(at) >= writer.scenarioAt + std::ptrdiff_t(length) + kRate / 2)
            break;
        for (std::size_t i = 0; i < block.size(); ++i) {
            float value = noise(random);
            const std::ptrdiff_t s = writer.scenarioAt < 0 ? -1 : std::ptrdiff_t(at + i) - writer.scenarioAt;
            if (s >= 0 && std::size_t(s) < length)
                value += scenario.nearEnd[std::size_t(s)] + echo[std::size_t(s)];
            writer.written.push_back(value);
            block[i] = int16_t(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767));
        }
        if (::write(fd, block.data(), block.size() * 2) < 0 && errno != EAGAIN)
            break;
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
    }
    ::close(fd);
}

/// Where `pattern[from, to)` best lies in `signal`: the offset to add to an
/// index of `pattern`, within `range` of `expected` (the voices repeat).
/// Searched at 2 kHz, then refined sample by sample.
std::optional<long> locate(const std::vector<float>& signal, const std::vector<float>& pattern, std::size_t from,
                           std::size_t to, long expected, long range)
{
    constexpr std::size_t kDecimation = 8;
    const auto decimate = [](const std::vector<float>& samples, std::size_t begin, std::size_t end) {
        std::vector<float> out;
        for (std::size_t i = begin; i + kDecimation <= end; i += kDecimation) {
            float sum = 0;
            for (std::size_t k = 0; k < kDecimation; ++k)
                sum += samples[i + k];
            out.push_back(sum);
        }
        return out;
    };
    const std::vector<float> coarseSignal = decimate(signal, 0, signal.size());
    const std::vector<float> coarsePattern = decimate(pattern, from, std::min(to, pattern.size()));
    if (coarsePattern.empty() || coarseSignal.size() < coarsePattern.size())
        return std::nullopt;
    double best = 0;
    std::optional<long> coarse;
    for (std::size_t start = 0; start + coarsePattern.size() <= coarseSignal.size(); ++start) {
        if (std::labs(long(start * kDecimation) - long(from) - expected) > range)
            continue;
        double sum = 0;
        for (std::size_t i = 0; i < coarsePattern.size(); ++i)
            sum += double(coarseSignal[start + i]) * coarsePattern[i];
        if (sum > best) {
            best = sum;
            coarse = long(start * kDecimation) - long(from);
        }
    }
    if (!coarse)
        return std::nullopt;
    best = -1;
    long fine = *coarse;
    for (long lag = *coarse - 2 * long(kDecimation); lag <= *coarse + 2 * long(kDecimation); ++lag) {
        double sum = 0;
        for (std::size_t i = from; i < to && i < pattern.size(); ++i) {
            const long j = long(i) + lag;
            if (j >= 0 && std::size_t(j) < signal.size())
                sum += double(signal[std::size_t(j)]) * pattern[i];
        }
        if (sum > best) {
            best = sum;
            fine = lag;
        }
    }
    return fine;
}

std::vector<float> shifted(const std::vector<float>& track, long offset, std::size_t length)
{
    std::vector<float> out(length, 0.0f);
    for (std::size_t i = 0; i < length; ++i) {
        const long j = long(i) + offset;
        if (j >= 0 && std::size_t(j) < track.size())
            out[i] = track[std::size_t(j)];
    }
    return out;
}

double power(const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to && i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return sum / double(std::max<std::size_t>(1, to - from));
}

} // namespace

PulseEchoCall::Result PulseEchoCall::run(const velmoecho::fixture::Scenario& scenario, const QString& fifo) const
{
    Result result;
    const std::size_t played = length == 0 ? scenario.render.size() : std::min(length, scenario.render.size());
    uint32_t microphone = 0;
    {
        PulseAudioDeviceList list;
        for (const auto& device : list.devices())
            if (device.uniqueID == QStringLiteral("microphone"))
                microphone = device.id;
    }
    if (microphone == 0) {
        result.failure = "the pipe microphone is not listed";
        return result;
    }

    // The timeline's clock is the wall clock, the voices' the capture clock.
    const double wallClockMinusCaptureClock =
        double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - SoundCaptureClock::now();
    MeetingCapturePipeline pipeline;
    std::mutex mutex;
    std::vector<float> mixTrack;
    std::vector<float> microphoneTrack;
    std::vector<float> systemTrack;
    pipeline.begin(kEchoCallSession, QDateTime::currentDateTimeUtc(), {true, false},
                   [&](const std::vector<float>& mix, qint64, qint64) {
                       std::lock_guard lock(mutex);
                       mixTrack.insert(mixTrack.end(), mix.begin(), mix.end());
                   });
    pipeline.setSourcesHandler([&](const std::vector<float>& mic, const std::vector<float>& system, qint64, qint64) {
        std::lock_guard lock(mutex);
        microphoneTrack.insert(microphoneTrack.end(), mic.begin(), mic.end());
        systemTrack.insert(systemTrack.end(), system.begin(), system.end());
    });
    const int subscription = pipeline.renewSystemSubscription();

    const std::vector<float> echoed = echo.echoOf(scenario.render);
    LoudspeakerTiming timing;
    MicrophoneWriter writer;
    std::atomic<bool> stop{false};
    std::atomic<bool> playbackFailed{false};
    std::atomic<bool> spoken{false};
    std::unique_ptr<QThread> speaker;
    std::unique_ptr<QThread> player;
    const auto startCall = [&] {
        speaker.reset(QThread::create([&] {
            speakLocal(fifo, scenario, echoed, echo.noiseDeviation(), played, delayMs, timing, stop, writer);
            spoken = true;
        }));
        player.reset(
            QThread::create([&] { playRemote(scenario.render, played, leadSeconds, timing, stop, playbackFailed); }));
        speaker->start();
        player->start();
    };
    // However the call ends, the two voices stop before what they use goes.
    const auto endCall = qScopeGuard([&] {
        stop = true;
        if (speaker)
            speaker->wait();
        if (player)
            player->wait();
    });
    const double meetingStartedAt = SoundCaptureClock::now();
    if (leadFromMeetingStart && !capturesJoinTheCall)
        startCall();
    if (capturesJoinTheCall) {
        // The loudspeaker's timing is read over the lead's middle: the
        // captures start a quarter of a second before the remote voice, or
        // while it begins.
        startCall();
        if (!waitUntil([&] { return !std::isnan(timing.firstSampleAt.load()) || playbackFailed.load(); }, 10000)) {
            result.failure = "the loudspeaker's timing was never read";
            return result;
        }
    }

    ScreenAudioHub::Dependencies deps;
    deps.tapSupported = source == SystemAudioSourceKind::tap;
    deps.makeSource = [](SystemAudioSourceKind kind) -> std::unique_ptr<SystemAudioSource> {
        if (kind == SystemAudioSourceKind::outputMonitor)
            return std::make_unique<OutputMonitorSource>(
                std::make_unique<PulseAudioCapture>(PulseAudioCapture::Role::outputMonitor, kSystemAudioPace));
        // The call is played by this process: nothing is left out as our own.
        return std::make_unique<SystemAudioTapSource>(std::make_unique<PulsePlaybackStreamTap>(kSystemAudioPace),
                                                      [](const AudioClientStream&) { return false; });
    };
    deps.schedule = [](double, std::function<void()>) {};
    ScreenAudioHub hub(deps);
    std::atomic<bool> systemRunning{false};
    QUuid systemID;
    const auto startSystemAudio = [&]() -> bool {
        systemID = waitForValue(hub.subscribeTimed(
            [&](const std::vector<float>& samples, double capturedAt) {
                pipeline.admitSystem(kEchoCallSession, subscription, samples, QDateTime::currentDateTimeUtc(),
                                     capturedAt + systemStampOffsetMs / 1000.0);
            },
            [&](bool running, std::optional<QString>) { systemRunning = running; }));
        return waitUntil([&] { return systemRunning.load(); }, 10000);
    };
    if (!systemAudioAfterMicrophone && !startSystemAudio()) {
        result.failure = "the system audio capture never started";
        return result;
    }
    // The microphone as the application records a meeting: paced, its tap batched.
    SafeAudioManager engine(
        std::make_unique<PulseAudioCapture>(PulseAudioCapture::Role::microphone, kMeetingMicrophonePace));
    const QUuid micID = engine.registerMicTap(
        microphone,
        [&](const SafeAudioBuffer& buffer) {
            pipeline.admitMicrophone(kEchoCallSession, buffer.data, QDateTime::currentDateTimeUtc(), buffer.capturedAt);
        },
        SafeAudioManager::Delivery::batched);
    if (!waitUntil([&] { return engine.state() == SafeAudioManager::State::recording; }, 10000)) {
        result.failure = "the microphone never started";
        return result;
    }

    if (systemAudioAfterMicrophone && !startSystemAudio()) {
        result.failure = "the system audio capture never started";
        return result;
    }
    result.capturesStartedSeconds = SoundCaptureClock::now() - meetingStartedAt;
    if (!capturesJoinTheCall && !leadFromMeetingStart)
        startCall();
    // The application flushes every half second.
    QTimer flushing;
    QObject::connect(&flushing, &QTimer::timeout, [&] { pipeline.flushSoon(); });
    flushing.start(500);

    const double callSeconds = std::max(leadSeconds, kShortestLeadSeconds) + double(played) / kRate;
    const bool finished =
        waitUntil([&] { return spoken.load() || playbackFailed.load(); }, int((callSeconds + 60) * 1000));
    stop = true;
    speaker->wait();
    player->wait();
    // What the microphone wrote last is on the timeline, within the periodic bound.
    const std::size_t writtenTotal = writer.written.size();
    waitUntil(
        [&] {
            std::lock_guard lock(mutex);
            return microphoneTrack.size() + std::size_t(MeetingCapturePipeline::kPeriodicBoundSamples) + kRate >=
                   writtenTotal;
        },
        20000);
    flushing.stop();
    engine.removeMicTap(micID);
    QCoro::waitFor(hub.unsubscribe(systemID));
    pipeline.stopAccepting();
    pipeline.drain(false);
    if (playbackFailed) {
        result.failure = "the call could not be played into the null sink";
        return result;
    }
    if (!finished || writer.scenarioAt < 0) {
        result.failure = "the call did not finish";
        return result;
    }

    // Where the timeline says the scenario's first microphone sample lies:
    // its start is dated by the stream that opened it, which may be either
    // (the microphone's first buffers may be the pipe's backlog, captured
    // before the meeting began, or be left out as such).
    const MeetingAudioClock clock = pipeline.clock();
    if (clock.epochs.empty()) {
        result.failure = "the timeline never began";
        return result;
    }
    const double scenarioCapturedAt = timing.firstSampleAt.load() + delayMs / 1000.0;
    const long scenarioOnTimeline =
        std::lround((scenarioCapturedAt + wallClockMinusCaptureClock - clock.epochs.front().startedAt) * kRate);
    const std::optional<long> localAt = locate(microphoneTrack, scenario.nearEnd, scenario.nearOnlyBegin,
                                               std::min(scenario.nearOnlyEnd, played), scenarioOnTimeline, 2 * kRate);
    const std::size_t remoteFrom = std::min<std::size_t>(kRate, played);
    const std::optional<long> remoteAt =
        localAt ? locate(systemTrack, scenario.render, remoteFrom, std::min(remoteFrom + 4 * kRate, played),
                         *localAt - long(delayMs) * kRate / 1000, kRate / 2)
                : std::nullopt;
    if (!localAt || !remoteAt) {
        result.failure = "the voices were not found on the timeline";
        return result;
    }
    result.microphoneInput = shifted(writer.written, long(writer.scenarioAt), played);
    result.echoInput = std::vector<float>(echoed.begin(), echoed.begin() + std::ptrdiff_t(played));
    result.mix = shifted(mixTrack, *localAt, played);
    result.cleanedMicrophone = shifted(microphoneTrack, *localAt, played);
    result.system = shifted(systemTrack, *localAt, played);
    // Local sample s was captured delayMs after remote sample s left the loudspeaker.
    result.streamOffsetMs = double(*remoteAt - *localAt) * 1000.0 / kRate + delayMs;
    result.loudspeakerSlipMs = timing.slip.load() * 1000.0;
    result.microphoneLateMs = writer.latest * 1000.0;
    return result;
}

double voiceLevelChangeDb(const std::vector<float>& signal, const std::vector<float>& voice, std::size_t from,
                          std::size_t to)
{
    // The stream is put back in place by a few milliseconds in a pause, also
    // within a stretch (the microphone moved 3-6 ms between the halves of a
    // sentence): each quarter second is read where it lies, or a voice kept
    // whole would count as lost past the move.
    constexpr long kSearch = 320;
    constexpr std::size_t kWindow = 320;
    constexpr std::size_t kSegment = 12 * kWindow;
    to = std::min(to, voice.size());
    double kept = 0;
    double clean = 0;
    for (std::size_t segment = from; segment + kWindow <= to; segment += kSegment) {
        const std::size_t segmentEnd = std::min(segment + kSegment, to);
        long lag = 0;
        double best = -1;
        for (long candidate = -kSearch; candidate <= kSearch; ++candidate) {
            double sum = 0;
            for (std::size_t i = segment; i < segmentEnd; i += 2) {
                const long j = long(i) + candidate;
                if (j >= 0 && std::size_t(j) < signal.size())
                    sum += double(signal[std::size_t(j)]) * voice[i];
            }
            if (sum > best) {
                best = sum;
                lag = candidate;
            }
        }
        for (std::size_t begin = segment; begin + kWindow <= segmentEnd; begin += kWindow) {
            double cross = 0;
            double own = 0;
            for (std::size_t i = begin; i < begin + kWindow; ++i) {
                const long j = long(i) + lag;
                const float value = j >= 0 && std::size_t(j) < signal.size() ? signal[std::size_t(j)] : 0.0f;
                cross += double(value) * voice[i];
                own += double(voice[i]) * voice[i];
            }
            if (own < double(kWindow) * 1e-6)
                continue; // the voice pauses
            kept += cross * cross / own;
            clean += own;
        }
    }
    if (clean <= 0)
        return 0;
    return 10 * std::log10(std::max(kept, 1e-20) / clean);
}

velmoecho::fixture::Scenario firstWordsScenario(std::optional<double> answerAfterSeconds, bool greeting,
                                                double greetingPauseSeconds)
{
    using velmoecho::fixture::synthesiseSpeech;
    velmoecho::fixture::Scenario scenario;
    std::vector<float> remote = synthesiseSpeech(
        "en+m3", "The quarterly figures came in this morning and they look better than we expected.", 0.5f);
    const std::vector<float> local = synthesiseSpeech(
        "en+f3", "I agree with that, but the budget for travel needs another look before we commit.", 0.35f);
    if (remote.empty() || local.empty())
        return scenario;
    std::size_t firstSound = 0;
    while (firstSound < remote.size() && std::fabs(remote[firstSound]) <= 0.01f)
        ++firstSound;
    std::size_t greetingSound = firstSound;
    if (greeting) {
        std::vector<float> hello = synthesiseSpeech("en+m3", "Hello?", 0.5f);
        if (hello.empty())
            return scenario;
        std::size_t helloSound = 0;
        while (helloSound < hello.size() && std::fabs(hello[helloSound]) <= 0.01f)
            ++helloSound;
        std::size_t helloEnd = hello.size();
        while (helloEnd > helloSound && std::fabs(hello[helloEnd - 1]) <= 0.01f)
            --helloEnd;
        // The hello, its trailing quiet cut, the pause, then the sentence from its own start.
        hello.resize(helloEnd);
        const std::size_t pause = std::size_t(greetingPauseSeconds * kRate);
        greetingSound = helloSound;
        firstSound += hello.size() + pause;
        std::vector<float> joined = hello;
        joined.resize(hello.size() + pause, 0.0f);
        joined.insert(joined.end(), remote.begin(), remote.end());
        remote = std::move(joined);
    }
    std::size_t lastSound = remote.size();
    while (lastSound > firstSound && std::fabs(remote[lastSound - 1]) <= 0.01f)
        --lastSound;
    const auto addAt = [](std::vector<float>& track, const std::vector<float>& voice, std::size_t at) {
        track.resize(std::max(track.size(), at + voice.size()), 0.0f);
        for (std::size_t i = 0; i < voice.size(); ++i)
            track[at + i] += voice[i];
    };
    std::vector<float> render;
    std::vector<float> nearEnd;
    addAt(render, remote, 0);
    std::size_t end = remote.size();
    if (answerAfterSeconds) {
        scenario.doubleTalkBegin = firstSound + std::size_t(*answerAfterSeconds * kRate);
        scenario.doubleTalkEnd = scenario.doubleTalkBegin + local.size();
        addAt(nearEnd, local, scenario.doubleTalkBegin);
        end = std::max(end, scenario.doubleTalkEnd);
    }
    scenario.nearOnlyBegin = end + kRate;
    scenario.nearOnlyEnd = scenario.nearOnlyBegin + local.size();
    addAt(nearEnd, local, scenario.nearOnlyBegin);
    addAt(render, remote, scenario.nearOnlyEnd + kRate);
    render.resize(std::max(render.size(), nearEnd.size()) + kRate / 2, 0.0f);
    nearEnd.resize(render.size(), 0.0f);
    scenario.farOnlyEnd = answerAfterSeconds ? scenario.doubleTalkBegin : remote.size();
    scenario.firstSentenceBegin = greetingSound;
    scenario.firstSentenceEnd = std::min(lastSound, scenario.farOnlyEnd);
    scenario.capture = render;
    scenario.render = std::move(render);
    scenario.nearEnd = std::move(nearEnd);
    return scenario;
}

EchoCallMeasures measureEchoCall(const velmoecho::fixture::Scenario& scenario, const PulseEchoCall::Result& result)
{
    EchoCallMeasures measures;
    const std::size_t length = result.echoInput.size();
    const std::size_t farOnlyEnd = std::min(scenario.farOnlyEnd, length);
    constexpr std::size_t kStep = 1600;
    std::size_t firstSpeech = 0;
    while (firstSpeech < farOnlyEnd && std::fabs(scenario.render[firstSpeech]) <= 0.01f)
        ++firstSpeech;
    std::optional<double> lastBelow;
    for (std::size_t begin = firstSpeech; begin + kStep <= farOnlyEnd; begin += kStep) {
        const double echo = power(result.microphoneInput, begin, begin + kStep);
        if (10 * std::log10(std::max(power(result.echoInput, begin, begin + kStep), 1e-20)) < -45)
            continue; // the remote voice pauses
        const double erle =
            10 * std::log10(echo / std::max(power(result.cleanedMicrophone, begin, begin + kStep), 1e-20));
        if (erle < 25)
            lastBelow = double(begin + kStep - firstSpeech) / kRate;
        if (begin >= 3 * std::size_t(kRate))
            measures.remoteOnlyErleDb.push_back(erle);
    }
    measures.erleMedianDb = velmoecho::fixture::percentile(measures.remoteOnlyErleDb, 0.5);
    const std::size_t sentenceEnd = std::min(scenario.firstSentenceEnd, length);
    measures.firstSentenceErleDb =
        10 * std::log10(power(result.microphoneInput, scenario.firstSentenceBegin, sentenceEnd) /
                        std::max(power(result.cleanedMicrophone, scenario.firstSentenceBegin, sentenceEnd), 1e-20));
    measures.convergenceSeconds = lastBelow.value_or(0.0);
    measures.firstSentenceWorstErleDb = std::numeric_limits<double>::infinity();
    constexpr std::size_t kWindow = 5120; // 320 ms
    for (std::size_t begin = scenario.firstSentenceBegin; begin + kWindow <= sentenceEnd; begin += kWindow) {
        if (10 * std::log10(std::max(power(result.echoInput, begin, begin + kWindow), 1e-20)) < -45)
            continue;
        const double erle = 10 * std::log10(power(result.microphoneInput, begin, begin + kWindow) /
                                            std::max(power(result.cleanedMicrophone, begin, begin + kWindow), 1e-20));
        measures.firstSentenceErleWindowsDb.push_back(erle);
        measures.firstSentenceWorstErleDb = std::min(measures.firstSentenceWorstErleDb, erle);
    }
    std::vector<double> later;
    for (std::size_t begin = std::max(sentenceEnd, scenario.nearOnlyEnd); begin + kWindow <= length; begin += kWindow) {
        if (10 * std::log10(std::max(power(result.echoInput, begin, begin + kWindow), 1e-20)) < -45 ||
            10 * std::log10(std::max(power(scenario.nearEnd, begin, begin + kWindow), 1e-20)) > -60)
            continue; // the remote voice pauses, or the local one speaks
        later.push_back(10 * std::log10(power(result.microphoneInput, begin, begin + kWindow) /
                                        std::max(power(result.cleanedMicrophone, begin, begin + kWindow), 1e-20)));
    }
    measures.laterRemoteMedianErleDb = later.empty() ? 0.0 : velmoecho::fixture::percentile(later, 0.5);
    measures.localOnlyChangeDb = voiceLevelChangeDb(result.mix, scenario.nearEnd, scenario.nearOnlyBegin,
                                                    std::min(scenario.nearOnlyEnd, length));
    measures.doubleTalkChangeDb = voiceLevelChangeDb(result.mix, scenario.nearEnd, scenario.doubleTalkBegin,
                                                     std::min(scenario.doubleTalkEnd, length));
    return measures;
}

} // namespace velm::test
