// The microphone as a meeting and a dictation share it, against a real
// PulseAudio daemon with a pipe source fed a numbered ramp in real time:
// while only the meeting's tap records, the stream is read in batches (its
// sound server thread and the processing thread wake far less often), yet the
// meeting hears every sample once, in order, dated as an unpaced recording of
// the same source dates it; a dictation that joins ends the pace at once and
// hears the last audio at its stop; the meeting's stop hands over what the
// server sent before it, even from within a long rest.
#include "PrivatePulseDaemon.h"
#include "audio/SafeAudioManager.h"
#include "platform/linux/PulseAudioCapture.h"
#include "platform/linux/PulsePacedLoop.h"
#include "support/PipeSourceFeeder.h"
#include "support/SkipOrFail.h"
#include "support/TempDir.h"
#include "util/SoundCaptureClock.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>

namespace velm::paced_microphone_test {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = 16000;
constexpr int kPeriod = 32000;

/// Sample `n` of the ramp as the pipe source takes it: never zero, exact through float.
int16_t rampSample(int64_t n)
{
    return int16_t(n + 1);
}

std::optional<int64_t> rampStep(float value)
{
    const double step = double(value) * 32768.0 - 1.0;
    if (value <= 0 || step != std::floor(step) || step >= kPeriod)
        return std::nullopt;
    return int64_t(step);
}

/// What one recording heard: its samples and each block's start and capture time.
struct Heard {
    mutable std::mutex mutex;
    std::vector<float> samples;
    std::vector<std::pair<size_t, double>> blocks;

    void add(const float* data, size_t count, double capturedAt)
    {
        std::lock_guard lock(mutex);
        blocks.emplace_back(samples.size(), capturedAt);
        samples.insert(samples.end(), data, data + count);
    }
    SafeAudioManager::Tap tap()
    {
        return
            [this](const SafeAudioBuffer& buffer) { add(buffer.data.data(), buffer.data.size(), buffer.capturedAt); };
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
    /// Empty when the ramp came whole and in order from where it was first
    /// heard (silence within it is the feeder's underrun on a busy machine).
    std::string rampFault() const
    {
        std::lock_guard lock(mutex);
        auto [at, n] = rampStartLocked();
        if (at == samples.size())
            return "nothing of the ramp heard";
        for (; at < samples.size(); ++at) {
            if (samples[at] == 0.0f)
                continue;
            const auto step = rampStep(samples[at]);
            if (!step || *step != n)
                return "sample " + std::to_string(n) + " of the ramp is step " +
                       (step ? std::to_string(*step) : std::string("none"));
            ++n;
        }
        return {};
    }
    /// When ramp sample `n` was captured, told by its block's stamp.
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
                return std::isfinite(blocks[block].second)
                           ? std::optional(blocks[block].second + double(index - blocks[block].first) / kRate)
                           : std::nullopt;
        }
        return std::nullopt;
    }
};

std::optional<pid_t> threadNamed(const QByteArray& name)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& entry : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(entry + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.left(15))
            return pid_t(entry.toInt());
    }
    return std::nullopt;
}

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

class PacedMicrophoneIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::PrivatePulseDaemon::toolsInstalled({"pulseaudio", "pactl"}))
            SKIP_OR_FAIL_UNDER_CI("pulseaudio or pactl is not installed");
        m_daemon = std::make_unique<test::PrivatePulseDaemon>(QStringList{
            QStringLiteral("module-null-sink sink_name=speakers"),
            QStringLiteral("module-pipe-source source_name=microphone file=%1 format=s16le rate=%2 channels=1")
                .arg(pipePath())
                .arg(kRate)});
        if (!m_daemon->isReady())
            SKIP_OR_FAIL_UNDER_CI("pulseaudio did not come up: " << m_daemon->output());
        ASSERT_FALSE(test::PrivatePulseDaemon::pactl({"set-default-source", "microphone"}).isNull());
        m_feeder = std::make_unique<test::PipeSourceFeeder>(pipePath(), kRate);
        ASSERT_TRUE(m_feeder->isOpen());
    }

    void TearDown() override
    {
        m_feeder.reset();
        m_daemon.reset();
    }

    QString pipePath() const { return m_pipeDir.filePath(QStringLiteral("microphone.fifo")); }

    /// The whole ramp, two seconds: numbered once through.
    void playRamp()
    {
        std::vector<int16_t> samples(static_cast<size_t>(kPeriod));
        for (size_t n = 0; n < samples.size(); ++n)
            samples[n] = rampSample(int64_t(n));
        m_feeder->play(samples);
    }

    /// An unpaced recording of the same source beside the engine: what the server has sent so far, and when.
    static void openReference(PulseAudioCapture& capture, Heard& heard)
    {
        AudioCapture::Format format;
        ASSERT_TRUE(capture.build(0, format).ok());
        ASSERT_EQ(format, (AudioCapture::Format{kRate, 1}));
        capture.setBlockHandler([&heard, &capture](const float* data, uint32_t frames) {
            heard.add(data, frames, capture.blockCapturedAt());
        });
        ASSERT_TRUE(capture.start().ok());
    }

    test::TempDir m_pipeDir;
    std::unique_ptr<test::PrivatePulseDaemon> m_daemon;
    std::unique_ptr<test::PipeSourceFeeder> m_feeder;
};

TEST_F(PacedMicrophoneIntegrationTest, AMeetingAloneIsReadInBatchesLosingNothingAndADictationEndsThemAtOnce)
{
    PulseAudioCapture reference;
    Heard referenceHeard;
    openReference(reference, referenceHeard);
    SafeAudioManager engine(
        std::make_unique<PulseAudioCapture>(PulseAudioCapture::Role::microphone, kMeetingMicrophonePace));
    Heard meeting;
    const QUuid meetingTap = engine.registerMicTap(0, meeting.tap(), SafeAudioManager::Delivery::batched);
    playRamp();
    const auto loop = threadNamed("pulse-mic");
    const auto processing = threadNamed("SafeAudioManager.processing");
    ASSERT_TRUE(loop && processing);
    // Wakes over a stretch of the ramp, told by what the reference heard.
    const auto wakesOver = [&](int64_t from, int64_t to) {
        EXPECT_TRUE(test::waitUntil([&] { return referenceHeard.rampHeard() > from; }, 10000));
        const long loopBefore = voluntarySwitches(*loop);
        const long processingBefore = voluntarySwitches(*processing);
        EXPECT_TRUE(test::waitUntil([&] { return referenceHeard.rampHeard() > to; }, 10000));
        return std::pair(voluntarySwitches(*loop) - loopBefore, voluntarySwitches(*processing) - processingBefore);
    };
    const auto pacedWakes = wakesOver(kRate / 5, kRate * 4 / 5);

    // A dictation starts: from now on each block comes as the server sends it.
    Heard dictation;
    const QUuid dictationTap = engine.registerMicTap(0, dictation.tap());
    EXPECT_FALSE(engine.isBatched());
    const auto unpacedWakes = wakesOver(kRate * 9 / 10, kRate * 3 / 2);
    std::printf("wakes over 0.6 s of the meeting alone: sound server thread %ld, processing %ld; "
                "with a dictation: %ld, %ld\n",
                pacedWakes.first, pacedWakes.second, unpacedWakes.first, unpacedWakes.second);
    EXPECT_LT(pacedWakes.first * 3, unpacedWakes.first * 2) << "the meeting's microphone was not read in batches";
    EXPECT_LT(pacedWakes.second * 3, unpacedWakes.second * 2) << "the processing thread woke for every block";
    // Its stop takes what the server sent so far, as without a meeting.
    const int64_t sentBeforeStop = referenceHeard.rampHeard();
    ASSERT_TRUE(engine.detachMicTap(dictationTap));
    EXPECT_GE(dictation.rampHeard(), sentBeforeStop - kRate / 20) << "the dictation's stop missed the last audio";
    EXPECT_EQ(dictation.rampFault(), "");
    EXPECT_TRUE(engine.isBatched());

    ASSERT_TRUE(test::waitUntil([&] { return meeting.rampHeard() >= kRate * 7 / 4; }, 10000));
    engine.removeMicTap(meetingTap);
    reference.stop();
    EXPECT_EQ(meeting.rampFault(), "");
    // The meeting's echo removal pairs the microphone with the call by these
    // stamps. Each recording dates the samples by its own timing updates,
    // and the pipe source pushes 20 ms at a time: an update made just before
    // a push and one made just after it date the same sample up to that far
    // apart (two unpaced recordings differ by up to 17 ms here too). A stamp
    // taken when a rested batch is read, not from the server's count, would
    // be up to the pace (40 ms) late.
    double worst = 0;
    int compared = 0;
    for (int64_t step = kRate / 10; step < kRate * 7 / 4; step += kRate / 10) {
        const auto pacedAt = meeting.stampOf(step);
        const auto unpacedAt = referenceHeard.stampOf(step);
        ASSERT_TRUE(pacedAt && unpacedAt) << "step " << step << " undated";
        worst = std::max(worst, std::abs(*pacedAt - *unpacedAt));
        ++compared;
    }
    std::printf("meeting and reference stamps of %d samples: at most %.2f ms apart\n", compared, worst * 1000);
    EXPECT_LT(worst, 0.022);
}

TEST_F(PacedMicrophoneIntegrationTest, ADictationJoiningARestAndTheMeetingsStopHearTheLatestAudio)
{
    PulseAudioCapture reference;
    Heard referenceHeard;
    openReference(reference, referenceHeard);
    // A rest longer than any wait here: what ends it early shows.
    SafeAudioManager engine(std::make_unique<PulseAudioCapture>(PulseAudioCapture::Role::microphone, 5000ms));
    Heard meeting;
    const QUuid meetingTap = engine.registerMicTap(0, meeting.tap(), SafeAudioManager::Delivery::batched);
    playRamp();
    ASSERT_TRUE(test::waitUntil([&] { return meeting.rampHeard() > 0; }, 10000));
    ASSERT_TRUE(test::waitUntil([&] { return referenceHeard.rampHeard() > meeting.rampHeard() + kRate / 2; }, 10000));

    // Joining, the dictation is handed the rested audio at once, not at the rest's end.
    Heard dictation;
    const int64_t sentBeforeJoin = referenceHeard.rampHeard();
    const QUuid dictationTap = engine.registerMicTap(0, dictation.tap());
    const auto joined = std::chrono::steady_clock::now();
    ASSERT_TRUE(test::waitUntil([&] { return dictation.rampHeard() >= sentBeforeJoin; }, 10000));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - joined;
    // Not a budget: at once is milliseconds, a rest waited out is seconds.
    EXPECT_LT(took.count(), 1.5) << "the dictation waited for the meeting's rest";
    ASSERT_TRUE(engine.detachMicTap(dictationTap));

    // The meeting alone rests again; its stop hands over what the server sent.
    ASSERT_TRUE(test::waitUntil([&] { return referenceHeard.rampHeard() > meeting.rampHeard() + kRate / 2; }, 10000));
    const int64_t sentBeforeStop = referenceHeard.rampHeard();
    engine.removeMicTap(meetingTap);
    const int64_t meetingAtStop = meeting.rampHeard();
    std::printf("ramp sent before the meeting's stop: %lld; the meeting heard %lld\n",
                static_cast<long long>(sentBeforeStop), static_cast<long long>(meetingAtStop));
    EXPECT_GE(meetingAtStop, sentBeforeStop - kRate / 20) << "the meeting's stop dropped what the server had sent";
    EXPECT_EQ(meeting.rampFault(), "");
    reference.stop();
}

TEST_F(PacedMicrophoneIntegrationTest, WhatTheSourceHeldBeforeTheStartIsDatedAsCapturedNotAsItArrives)
{
    // Nothing records: the suspended source leaves the ramp in its pipe,
    // which holds two seconds.
    constexpr int64_t kHeld = kRate * 3 / 2;
    std::vector<int16_t> ramp(static_cast<size_t>(kHeld));
    for (size_t n = 0; n < ramp.size(); ++n)
        ramp[n] = rampSample(int64_t(n));
    m_feeder->play(ramp);
    ASSERT_TRUE(test::waitUntil([&] { return !m_feeder->isPlaying(); }, 10000));
    PulseAudioCapture capture(PulseAudioCapture::Role::microphone, kMeetingMicrophonePace);
    Heard heard;
    AudioCapture::Format format;
    ASSERT_TRUE(capture.build(0, format).ok());
    capture.setBlockHandler(
        [&heard, &capture](const float* data, uint32_t frames) { heard.add(data, frames, capture.blockCapturedAt()); });
    const double startedAt = SoundCaptureClock::now();
    ASSERT_TRUE(capture.start().ok());
    // The server hands the held ramp over at once, often before its first
    // timing update: a block dated by its arrival would place the ramp two
    // seconds late, and a meeting's echo removal would miss its echo.
    ASSERT_TRUE(test::waitUntil([&] { return heard.rampHeard() >= kHeld; }, 10000)) << heard.rampHeard();
    capture.stop();
    EXPECT_EQ(heard.rampFault(), "");
    {
        std::lock_guard lock(heard.mutex);
        for (const auto& [at, capturedAt] : heard.blocks)
            EXPECT_TRUE(SoundCaptureClock::isKnown(capturedAt)) << "the block at sample " << at << " is undated";
    }
    const auto first = heard.stampOf(0);
    const auto last = heard.stampOf(kHeld - 1);
    ASSERT_TRUE(first && last);
    std::printf("the held ramp dated from %.3f s to %.3f s after the start\n", *first - startedAt, *last - startedAt);
    // Written 1.5 s and more before the start, the ramp is dated in the
    // past: the server counts its samples as captured before the update.
    EXPECT_LT(*first, startedAt - 1.0);
    EXPECT_LT(*last, startedAt + 0.1);
}

} // namespace
} // namespace velm::paced_microphone_test
