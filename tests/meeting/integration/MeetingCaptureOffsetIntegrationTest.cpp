// A meeting's two streams through a sound server of the test's own: the
// microphone is a pipe source the test feeds on its own clock, the system
// audio is what the test plays into a null sink, each read by the
// application's own capture (the microphone engine and the programs' tap).
// Clicks put into both at known moments must stand on the meeting timeline
// as far apart as they were played and spoken.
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
#include "support/SkipOrFail.h"
#include "support/TaskOutcome.h"
#include "util/SoundCaptureClock.h"

#include "../../audio/PrivatePulseDaemon.h"

#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace velm {
namespace {

const auto* const kSession = reinterpret_cast<const RecordingSession*>(0x1000);
constexpr int kClicks = 6;
constexpr double kFirstClickSeconds = 2.0;

/// A 1 ms raised-cosine click at `rate`, peaking at its middle sample.
std::vector<float> click(int rate)
{
    const int length = rate / 1000 + 1;
    std::vector<float> samples(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
        samples[std::size_t(i)] = float(0.8 * 0.5 * (1.0 - std::cos(2.0 * M_PI * i / (length - 1))));
    return samples;
}

/// Moments, on the capture clock, at which the clicks' peaks were spoken or played.
struct ClickTimes {
    std::mutex mutex;
    std::vector<double> at;

    void add(double time)
    {
        std::lock_guard lock(mutex);
        at.push_back(time);
    }
    std::size_t count()
    {
        std::lock_guard lock(mutex);
        return at.size();
    }
};

/// The microphone: 16 kHz mono written to the pipe source 10 ms at a time
/// on the capture clock, a click every second from kFirstClickSeconds.
void speak(const QString& fifo, const std::atomic<bool>& stop, ClickTimes& times)
{
    const int fd = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    const std::vector<float> shape = click(16000);
    const std::size_t peak = shape.size() / 2;
    std::vector<int16_t> block(160);
    auto next = std::chrono::steady_clock::now();
    for (std::size_t written = 0; !stop; written += block.size()) {
        std::fill(block.begin(), block.end(), int16_t(0));
        std::optional<std::size_t> peakInBlock;
        for (int k = 0; k < kClicks; ++k) {
            const auto start = std::size_t((kFirstClickSeconds + k) * 16000);
            for (std::size_t i = 0; i < shape.size(); ++i) {
                if (start + i >= written && start + i < written + block.size())
                    block[start + i - written] = int16_t(std::lround(shape[i] * 32767));
            }
            if (start + peak >= written && start + peak < written + block.size())
                peakInBlock = start + peak - written;
        }
        // The pipe source takes what is written at once: a sample is
        // captured when it is written.
        const double writtenAt = SoundCaptureClock::now();
        if (::write(fd, block.data(), block.size() * 2) < 0 && errno != EAGAIN)
            break;
        if (peakInBlock)
            times.add(writtenAt + double(*peakInBlock) / 16000);
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
    }
    ::close(fd);
}

/// The other side of the call: 48 kHz stereo into the null sink, a click
/// every second from kFirstClickSeconds + 0.37 s, each click's moment read
/// from the server's own playback latency.
void play(const std::atomic<bool>& stop, ClickTimes& times, std::atomic<bool>& failed)
{
    pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, 48000, 2};
    pa_buffer_attr attributes{};
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = uint32_t(pa_usec_to_bytes(40 * PA_USEC_PER_MSEC, &sampleFormat));
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(-1);
    attributes.fragsize = uint32_t(-1);
    int error = 0;
    pa_simple* stream =
        pa_simple_new(nullptr, "Call", PA_STREAM_PLAYBACK, "speakers", "call", &sampleFormat, nullptr, &attributes, &error);
    if (!stream) {
        failed = true;
        return;
    }
    const std::vector<float> shape = click(48000);
    const std::size_t peak = shape.size() / 2;
    constexpr std::size_t kBlock = 480;
    std::vector<float> block(kBlock * 2);
    for (std::size_t written = 0; !stop; written += kBlock) {
        std::fill(block.begin(), block.end(), 0.0f);
        std::optional<std::size_t> peakFrame;
        for (int k = 0; k < kClicks; ++k) {
            const auto start = std::size_t((kFirstClickSeconds + 0.37 + k) * 48000);
            for (std::size_t i = 0; i < shape.size(); ++i) {
                if (start + i >= written && start + i < written + kBlock) {
                    block[(start + i - written) * 2] = shape[i];
                    block[(start + i - written) * 2 + 1] = shape[i];
                }
            }
            if (start + peak >= written && start + peak < written + kBlock)
                peakFrame = start + peak;
        }
        if (pa_simple_write(stream, block.data(), block.size() * sizeof(float), &error) < 0) {
            failed = true;
            break;
        }
        if (peakFrame) {
            // The last frame written leaves the loudspeaker `latency` from now.
            const pa_usec_t latency = pa_simple_get_latency(stream, &error);
            const double now = SoundCaptureClock::now();
            times.add(now + double(latency) / 1e6 - double(written + kBlock - *peakFrame) / 48000);
        }
    }
    pa_simple_free(stream);
}

/// Where on the timeline each click's peak lies, earliest first.
std::vector<double> peaks(const std::vector<float>& samples)
{
    std::vector<double> found;
    for (std::size_t i = 1; i + 1 < samples.size(); ++i) {
        if (samples[i] > 0.3f && samples[i] >= samples[i - 1] && samples[i] > samples[i + 1] &&
            (found.empty() || double(i) - found.back() > 8000))
            found.push_back(double(i));
    }
    return found;
}

class MeetingCaptureOffsetIntegrationTest : public ::testing::TestWithParam<SystemAudioSourceKind> {};

TEST_P(MeetingCaptureOffsetIntegrationTest, ClicksSpokenAndPlayedStandAsFarApartOnTheTimelineAsTheyWere)
{
    if (!test::PrivatePulseDaemon::toolsInstalled({"pulseaudio", "pactl"}))
        SKIP_OR_FAIL_UNDER_CI("pulseaudio or pactl is not installed");
    test::TempDir fifoDir;
    const QString fifo = fifoDir.filePath(QStringLiteral("microphone.fifo"));
    test::PrivatePulseDaemon daemon(
        {QStringLiteral("module-null-sink sink_name=speakers rate=48000 channels=2"),
         QStringLiteral("module-pipe-source source_name=microphone file=%1 format=s16le rate=16000 channels=1")
             .arg(fifo)});
    if (!daemon.isReady())
        SKIP_OR_FAIL_UNDER_CI("pulseaudio did not come up: " << daemon.output());
    ASSERT_FALSE(test::PrivatePulseDaemon::pactl({"set-default-sink", "speakers"}).isNull());
    ASSERT_FALSE(test::PrivatePulseDaemon::pactl({"set-default-source", "microphone"}).isNull());
    uint32_t microphone = 0;
    {
        PulseAudioDeviceList list;
        for (const auto& device : list.devices())
            if (device.uniqueID == QStringLiteral("microphone"))
                microphone = device.id;
    }
    ASSERT_NE(microphone, 0u);

    MeetingCapturePipeline pipeline;
    std::mutex mutex;
    std::vector<float> microphoneTrack;
    std::vector<float> systemTrack;
    pipeline.begin(kSession, QDateTime::currentDateTimeUtc(), {false, false},
                   [](const std::vector<float>&, qint64, qint64) {});
    pipeline.setSourcesHandler([&](const std::vector<float>& mic, const std::vector<float>& system, qint64, qint64) {
        std::lock_guard lock(mutex);
        microphoneTrack.insert(microphoneTrack.end(), mic.begin(), mic.end());
        systemTrack.insert(systemTrack.end(), system.begin(), system.end());
    });
    const int subscription = pipeline.renewSystemSubscription();

    ScreenAudioHub::Dependencies deps;
    deps.tapSupported = GetParam() == SystemAudioSourceKind::tap;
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
    const QUuid systemID = test::waitForValue(hub.subscribeTimed(
        [&](const std::vector<float>& samples, double capturedAt) {
            pipeline.admitSystem(kSession, subscription, samples, QDateTime::currentDateTimeUtc(), capturedAt);
        },
        [&](bool running, std::optional<QString>) { systemRunning = running; }));
    ASSERT_TRUE(test::waitUntil([&] { return systemRunning.load(); }, 10000)) << "the tap never started";

    // The microphone as the application records a meeting: paced, its tap batched.
    SafeAudioManager engine(
        std::make_unique<PulseAudioCapture>(PulseAudioCapture::Role::microphone, kMeetingMicrophonePace));
    const QUuid micID = engine.registerMicTap(
        microphone,
        [&](const SafeAudioBuffer& buffer) {
            pipeline.admitMicrophone(kSession, buffer.data, QDateTime::currentDateTimeUtc(), buffer.capturedAt);
        },
        SafeAudioManager::Delivery::batched);
    ASSERT_TRUE(test::waitUntil([&] { return engine.state() == SafeAudioManager::State::recording; }, 10000));

    ClickTimes spoken;
    ClickTimes played;
    std::atomic<bool> stop{false};
    std::atomic<bool> playbackFailed{false};
    QThread* speaker = QThread::create([&] { speak(fifo, stop, spoken); });
    QThread* player = QThread::create([&] { play(stop, played, playbackFailed); });
    speaker->start();
    player->start();
    QTimer flushing;
    QObject::connect(&flushing, &QTimer::timeout, [&] { pipeline.flushSoon(); });
    flushing.start(100);

    // Both click trains spoken and played, and a second of both streams on
    // the timeline past the last click.
    const auto heardEverything = [&] {
        if (spoken.count() < kClicks || played.count() < kClicks || playbackFailed)
            return playbackFailed.load();
        std::lock_guard lock(mutex);
        const std::vector<double> mic = peaks(microphoneTrack);
        const std::vector<double> system = peaks(systemTrack);
        return mic.size() >= kClicks && system.size() >= kClicks &&
               double(microphoneTrack.size()) > std::max(mic.back(), system.back()) + 16000;
    };
    const bool heard = test::waitUntil(heardEverything, 30000);
    stop = true;
    flushing.stop();
    speaker->wait();
    player->wait();
    delete speaker;
    delete player;
    engine.removeMicTap(micID);
    QCoro::waitFor(hub.unsubscribe(systemID));
    pipeline.stopAccepting();
    pipeline.drain(false);
    ASSERT_FALSE(playbackFailed.load()) << "the call could not be played into the null sink";
    ASSERT_TRUE(heard) << "spoken " << spoken.count() << ", played " << played.count() << " clicks; "
                       << peaks(microphoneTrack).size() << " and " << peaks(systemTrack).size()
                       << " found on the timeline";

    const std::vector<double> mic = peaks(microphoneTrack);
    const std::vector<double> system = peaks(systemTrack);
    std::vector<double> errorsMs;
    for (int k = 0; k < kClicks; ++k) {
        const double truth = (played.at[std::size_t(k)] - spoken.at[std::size_t(k)]) * 1000.0;
        const double measured = (system[std::size_t(k)] - mic[std::size_t(k)]) / 16.0;
        errorsMs.push_back(measured - truth);
        std::printf("click %d: played %.1f ms after spoken, %.1f ms apart on the timeline\n", k, truth, measured);
    }
    std::sort(errorsMs.begin(), errorsMs.end());
    const double median = (errorsMs[kClicks / 2 - 1] + errorsMs[kClicks / 2]) / 2;
    // The whole output's monitor is dated by the output's latency as it
    // stood at the server's last timing update, which on a null sink swings
    // over its render-ahead (5-10 ms, more on a busy machine). The click
    // times themselves are read by test threads that a busy machine can
    // hold back a few milliseconds; the fault this guards against placed
    // the streams 40-70 ms apart.
    const double tolerance = GetParam() == SystemAudioSourceKind::tap ? 10.0 : 20.0;
    EXPECT_LE(std::fabs(median), tolerance)
        << "the system audio stands " << median << " ms off its place against the microphone";
}

// The programs' own streams, and the whole output's monitor where the tap
// cannot start.
INSTANTIATE_TEST_SUITE_P(SystemAudio, MeetingCaptureOffsetIntegrationTest,
                         ::testing::Values(SystemAudioSourceKind::tap, SystemAudioSourceKind::outputMonitor),
                         [](const ::testing::TestParamInfo<SystemAudioSourceKind>& info) {
                             return info.param == SystemAudioSourceKind::tap ? std::string("ProgramsTap")
                                                                             : std::string("OutputMonitor");
                         });

} // namespace
} // namespace velm
