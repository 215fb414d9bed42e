// A capture on a paced loop against a real PulseAudio daemon, beside one on
// libpulse's own loop recording the same output's monitor: a program plays a
// numbered ramp at low latency (the output renders every few milliseconds);
// the paced one wakes far less often, yet hands over every sample once and
// in order, dated as the unpaced one dates it; with a pace longer than the
// requests' time limit its start and stop are still answered (the rest ends
// for them), and its stop, or a paced tap's close, hands over what the
// server sent before it.
#include "PrivatePulseDaemon.h"
#include "platform/linux/PulseAudioCapture.h"
#include "platform/linux/PulsePlaybackStreamTap.h"
#include "support/SkipOrFail.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <sys/syscall.h>
#include <unistd.h>

namespace velm {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = 48000;
// Longer than any ramp played (175 s): a recording that joins late still
// names each sample's place, where a short period wrapped and miscounted.
constexpr int64_t kPeriod = int64_t(1) << 23;
constexpr double kScale = double(int64_t(1) << 24);

/// Sample `n` of the ramp: never zero (silence), exact in float, at most 0.5.
float rampValue(int64_t n)
{
    return float(double(n % kPeriod + 1) / kScale);
}

std::optional<int64_t> rampStep(float value)
{
    const double step = double(value) * kScale - 1.0;
    if (value <= 0 || step != std::floor(step) || step >= kPeriod)
        return std::nullopt;
    return int64_t(step);
}

/// What one capture handed over: the first channel, each block's start and stamp, and its loop thread.
struct Heard {
    mutable std::mutex mutex;
    std::vector<float> samples;
    std::vector<std::pair<size_t, double>> blocks;
    pid_t loopThread = 0;

    void attach(PulseAudioCapture& capture, uint32_t channels)
    {
        capture.setBlockHandler([this, &capture, channels](const float* data, uint32_t frames) {
            add(data, frames, channels, capture.blockCapturedAt());
        });
    }

    void add(const float* data, size_t frames, uint32_t channels, double capturedAt)
    {
        std::lock_guard lock(mutex);
        loopThread = pid_t(syscall(SYS_gettid));
        blocks.emplace_back(samples.size(), capturedAt);
        for (size_t frame = 0; frame < frames; ++frame)
            samples.push_back(data[frame * channels]);
    }

    /// Where the ramp begins in `samples`, and which of its samples that is.
    std::pair<size_t, int64_t> rampStartLocked() const
    {
        size_t at = 0;
        while (at < samples.size() && samples[at] == 0.0f)
            ++at;
        const auto step = at < samples.size() ? rampStep(samples[at]) : std::nullopt;
        return {at, step.value_or(0)};
    }

    /// How far the ramp was heard: the number of its last sample heard, plus one.
    int64_t rampHeard() const
    {
        std::lock_guard lock(mutex);
        const auto [at, step] = rampStartLocked();
        int64_t count = 0;
        for (size_t index = at; index < samples.size(); ++index)
            count += samples[index] != 0.0f;
        return count == 0 ? 0 : step + count;
    }

    /// Empty when the ramp came whole and in order as far as heard; else what went wrong. Silence within it is the
    /// player's underrun on a busy machine: the ramp goes on after it.
    std::string rampFault() const
    {
        std::lock_guard lock(mutex);
        // The monitor may miss the output's first render: the ramp is heard from where it begins.
        auto [at, n] = rampStartLocked();
        for (; at < samples.size(); ++at) {
            if (samples[at] == 0.0f)
                continue;
            const auto step = rampStep(samples[at]);
            if (!step || *step != n % kPeriod)
                return "sample " + std::to_string(n) + " of the ramp is step " +
                       (step ? std::to_string(*step) : std::string("none")) + ", not " + std::to_string(n % kPeriod);
            ++n;
        }
        return {};
    }

    /// The ramp's steps as heard, from where it begins, silence left out.
    std::vector<int64_t> rampSteps() const
    {
        std::lock_guard lock(mutex);
        std::vector<int64_t> steps;
        for (size_t at = rampStartLocked().first; at < samples.size(); ++at) {
            if (samples[at] != 0.0f)
                steps.push_back(rampStep(samples[at]).value_or(-1));
        }
        return steps;
    }

    /// Empty when what was heard here is, step for step, what `reference`
    /// heard over the same stretch; else where they part. On a busy machine
    /// the server may drop some of the player's data: every recording of the
    /// output hears the same gap, which is no fault of a recording.
    std::string rampFaultAgainst(const Heard& reference) const
    {
        std::vector<int64_t> heard = rampSteps();
        std::vector<int64_t> told = reference.rampSteps();
        if (heard.empty() || told.empty())
            return {};
        // Either may have missed the ramp's first renders: compared from where both hear it.
        if (heard.front() < told.front()) {
            const auto common = std::find(heard.begin(), heard.end(), told.front());
            if (common == heard.end())
                return "the reference's first step " + std::to_string(told.front()) + " was never heard here";
            heard.erase(heard.begin(), common);
        }
        const auto start = std::find(told.begin(), told.end(), heard.front());
        if (start == told.end())
            return "its first step " + std::to_string(heard.front()) + " was never heard by the reference";
        const size_t offset = size_t(start - told.begin());
        for (size_t i = 0; i < heard.size(); ++i) {
            if (offset + i >= told.size())
                return {}; // the reference stopped first
            if (heard[i] != told[offset + i])
                return "ramp sample " + std::to_string(i) + " is step " + std::to_string(heard[i]) +
                       ", the reference heard " + std::to_string(told[offset + i]);
        }
        return {};
    }

    /// When ramp sample `n` was captured, told from its block's stamp.
    std::optional<double> stampOf(int64_t n) const
    {
        std::lock_guard lock(mutex);
        auto [index, step] = rampStartLocked();
        if (n < step)
            return std::nullopt;
        for (; index < samples.size() && (samples[index] == 0.0f || step < n); ++index)
            step += samples[index] != 0.0f;
        if (index == samples.size())
            return std::nullopt;
        for (size_t block = blocks.size(); block-- > 0;) {
            if (blocks[block].first <= index)
                return std::isnan(blocks[block].second)
                           ? std::nullopt
                           : std::optional(blocks[block].second + double(index - blocks[block].first) / kRate);
        }
        return std::nullopt;
    }
};

long voluntarySwitches(pid_t thread)
{
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(thread));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return -1;
}

class PacedCaptureIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::PrivatePulseDaemon::toolsInstalled({"pulseaudio", "pactl", "paplay"}))
            SKIP_OR_FAIL_UNDER_CI("pulseaudio, pactl or paplay is not installed");
        m_daemon = std::make_unique<test::PrivatePulseDaemon>(
            QStringList{"module-null-sink sink_name=speakers rate=48000 channels=1 format=float32le"});
        if (!m_daemon->isReady())
            SKIP_OR_FAIL_UNDER_CI("pulseaudio did not come up: " << m_daemon->output());
        ASSERT_FALSE(test::PrivatePulseDaemon::pactl({"set-default-sink", "speakers"}).isNull());
    }

    void TearDown() override
    {
        if (m_player.state() != QProcess::NotRunning) {
            m_player.kill();
            m_player.waitForFinished(3000);
        }
        m_daemon.reset();
    }

    /// Plays `seconds` of the ramp, as a call at 30 ms latency does.
    void playRamp(double seconds)
    {
        const int64_t frames = int64_t(seconds * kRate);
        std::vector<float> data(static_cast<size_t>(frames));
        for (int64_t n = 0; n < frames; ++n)
            data[size_t(n)] = rampValue(n);
        const QString path = m_daemon->filePath(QStringLiteral("ramp.raw"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(data.data()), qint64(data.size() * sizeof(float)));
        file.close();
        m_player.start(QStringLiteral("paplay"), {"--raw", "--format=float32le", "--rate=48000", "--channels=1",
                                                  "--latency-msec=30", "--device=speakers", path});
        ASSERT_TRUE(m_player.waitForStarted(5000));
    }

    static void open(PulseAudioCapture& capture, Heard& heard)
    {
        AudioCapture::Format format;
        ASSERT_TRUE(capture.build(0, format).ok());
        ASSERT_EQ(format.channels, 1u);
        heard.attach(capture, format.channels);
        ASSERT_TRUE(capture.start().ok());
    }

    std::unique_ptr<test::PrivatePulseDaemon> m_daemon;
    QProcess m_player;
};

TEST_F(PacedCaptureIntegrationTest, BatchedWakesLoseNothingAndDateEachSampleAsAnUnpacedLoop)
{
    PulseAudioCapture unpaced(PulseAudioCapture::Role::outputMonitor);
    PulseAudioCapture paced(PulseAudioCapture::Role::outputMonitor, 30ms);
    Heard unpacedHeard;
    Heard pacedHeard;
    open(unpaced, unpacedHeard);
    open(paced, pacedHeard);
    constexpr double kSeconds = 4;
    const int64_t length = int64_t(kSeconds * kRate);
    playRamp(kSeconds);
    ASSERT_TRUE(test::waitUntil(
        [&] { return unpacedHeard.rampHeard() > kRate / 2 && pacedHeard.rampHeard() > kRate / 2; }, 10000));
    // Wakes over the middle of the ramp, when both stream steadily.
    long unpacedBefore = 0;
    long pacedBefore = 0;
    {
        std::scoped_lock lock(unpacedHeard.mutex, pacedHeard.mutex);
        unpacedBefore = voluntarySwitches(unpacedHeard.loopThread);
        pacedBefore = voluntarySwitches(pacedHeard.loopThread);
    }
    ASSERT_TRUE(test::waitUntil([&] { return unpacedHeard.rampHeard() > 3 * kRate; }, 10000));
    const long unpacedWakes = voluntarySwitches(unpacedHeard.loopThread) - unpacedBefore;
    const long pacedWakes = voluntarySwitches(pacedHeard.loopThread) - pacedBefore;
    // The output may cut the player's last render short: both hear the same end.
    ASSERT_TRUE(test::waitUntil([&] { return m_player.state() == QProcess::NotRunning; }, 15000));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const int64_t heard = unpacedHeard.rampHeard();
            return heard > length - kRate / 10 && pacedHeard.rampHeard() == heard;
        },
        10000))
        << "heard " << unpacedHeard.rampHeard() << " and " << pacedHeard.rampHeard() << " of " << length;
    std::printf("loop wakes over the ramp's middle: unpaced %ld, paced %ld\n", unpacedWakes, pacedWakes);
    EXPECT_GT(unpacedWakes, 0);
    EXPECT_LT(pacedWakes * 2, unpacedWakes) << "the paced loop did not read several messages a wake";
    paced.stop();
    unpaced.stop();
    EXPECT_EQ(pacedHeard.rampFaultAgainst(unpacedHeard), "") << "the unpaced recording: " << unpacedHeard.rampFault();
    // The echo remover pairs the streams by these stamps. A timing update
    // of a busy server may be a millisecond to a render late; each recording
    // dates by the middle of its last three, a tenth of a second apart, so a
    // stamp is off only where two of them are, and then by one render at
    // most: most agree closely and none by more.
    double worst = 0;
    int compared = 0;
    int close = 0;
    const int64_t heard = unpacedHeard.rampHeard();
    for (int64_t n = kRate / 2; n < heard; n += kRate / 10) {
        const auto pacedAt = pacedHeard.stampOf(n);
        const auto unpacedAt = unpacedHeard.stampOf(n);
        ASSERT_TRUE(pacedAt && unpacedAt) << "sample " << n << " undated";
        const double apart = std::abs(*pacedAt - *unpacedAt);
        worst = std::max(worst, apart);
        ++compared;
        close += apart < 0.001;
    }
    std::printf("paced and unpaced stamps of the same sample: %d of %d within 1 ms, at most %.2f ms apart\n", close,
                compared, worst * 1000);
    EXPECT_GE(close * 10, compared * 9);
    EXPECT_LT(worst, 0.010);
}

TEST_F(PacedCaptureIntegrationTest, RequestsAreAnsweredDuringARestAndAStopHandsOverWhatCameBeforeIt)
{
    // A rest longer than a request's time limit (3 s): a request that waited
    // it out would be answered only when its limit woke the loop.
    PulseAudioCapture unpaced(PulseAudioCapture::Role::outputMonitor);
    PulseAudioCapture paced(PulseAudioCapture::Role::outputMonitor, 5000ms);
    Heard unpacedHeard;
    Heard pacedHeard;
    open(unpaced, unpacedHeard);
    open(paced, pacedHeard);
    playRamp(20);
    // The paced capture rests on data the server has sent it (less than the
    // socket holds: what does not fit waits in the server, which a stop flushes).
    ASSERT_TRUE(test::waitUntil([&] { return pacedHeard.rampHeard() > 0; }, 10000));
    ASSERT_TRUE(test::waitUntil([&] { return unpacedHeard.rampHeard() > pacedHeard.rampHeard() + kRate / 5; }, 10000));
    const int64_t heardBeforeStop = unpacedHeard.rampHeard();
    const auto stopping = std::chrono::steady_clock::now();
    paced.stop();
    const std::chrono::duration<double> stopTook = std::chrono::steady_clock::now() - stopping;
    // Not a budget: a healthy stop takes milliseconds, a rested one its whole limit.
    EXPECT_LT(stopTook.count(), 1.5) << "the stop waited for the loop's rest to end";
    const int64_t pacedAtStop = pacedHeard.rampHeard();
    std::printf("ramp heard before the stop: %lld unpaced; after it: %lld paced\n",
                static_cast<long long>(heardBeforeStop), static_cast<long long>(pacedAtStop));
    // The server may answer the cork before it sends the render it made just
    // then (it reached the other recording already): up to one is missed,
    // as without a pace; the paced capture was a fifth of a second behind.
    EXPECT_GE(pacedAtStop, heardBeforeStop - kRate / 20) << "the stop dropped what the server had sent";
    EXPECT_EQ(pacedHeard.rampFaultAgainst(unpacedHeard), "") << "the unpaced recording: " << unpacedHeard.rampFault();
    // Started again, it hears the ramp go on.
    const size_t before = [&] {
        std::lock_guard lock(pacedHeard.mutex);
        return pacedHeard.samples.size();
    }();
    // Corked, nothing comes in: the answer to the start alone ends the rest.
    const auto starting = std::chrono::steady_clock::now();
    ASSERT_TRUE(paced.start().ok());
    const std::chrono::duration<double> startTook = std::chrono::steady_clock::now() - starting;
    EXPECT_LT(startTook.count(), 1.5) << "the start waited for the loop's rest to end";
    ASSERT_TRUE(test::waitUntil(
        [&] {
            std::lock_guard lock(pacedHeard.mutex);
            return pacedHeard.samples.size() > before;
        },
        10000));
    paced.stop();
    unpaced.stop();
}

TEST_F(PacedCaptureIntegrationTest, AClosedPacedTapHandsOverWhatTheServerSentBeforeTheClose)
{
    PulseAudioCapture unpaced(PulseAudioCapture::Role::outputMonitor);
    Heard unpacedHeard;
    open(unpaced, unpacedHeard);
    PulsePlaybackStreamTap tap(5000ms);
    Heard tapHeard;
    PlaybackStreamTap::Handlers handlers;
    handlers.include = [](const AudioClientStream&) { return true; };
    handlers.onSamples = [&tapHeard](uint32_t, const float* samples, size_t count, double capturedAt) {
        tapHeard.add(samples, count, 1, capturedAt);
    };
    const PlaybackStreamTap::Opened opened = tap.open(std::move(handlers));
    ASSERT_TRUE(opened.failure.isEmpty()) << opened.failure.toStdString();
    playRamp(20);
    ASSERT_TRUE(test::waitUntil([&] { return tapHeard.rampHeard() > 0; }, 15000));
    ASSERT_TRUE(test::waitUntil([&] { return unpacedHeard.rampHeard() > tapHeard.rampHeard() + kRate / 5; }, 10000));
    const int64_t heardBeforeClose = unpacedHeard.rampHeard();
    tap.close();
    const int64_t tapAtClose = tapHeard.rampHeard();
    std::printf("ramp heard before the close: %lld by the monitor; after it: %lld by the tap\n",
                static_cast<long long>(heardBeforeClose), static_cast<long long>(tapAtClose));
    EXPECT_GE(tapAtClose, heardBeforeClose - kRate / 20) << "the close dropped what the server had sent";
    unpaced.stop();
    EXPECT_EQ(tapHeard.rampFaultAgainst(unpacedHeard), "") << "the output's own monitor: " << unpacedHeard.rampFault();
}

} // namespace
} // namespace velm
