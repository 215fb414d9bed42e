#include "meeting/MeetingCapturePipeline.h"
#include "meeting/CaptureEchoRemover.h"
#include "meeting/CaptureStreamAligner.h"

#include "ScriptedMeetingCall.h"

#include "EchoFixture.h"
#include "LoudspeakerEcho.h"
#include "audio/AudioProcessingModule.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "util/UtcZone.h"
#include "velmoecho/EchoCanceller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace velm {
namespace {

using namespace test;

std::vector<float> ramp(int count, float start)
{
    std::vector<float> values(std::size_t(count), 0.0f);
    for (int i = 0; i < count; ++i)
        values[std::size_t(i)] = start + 0.00001f * float(i);
    return values;
}

class MeetingCapturePipelineTest : public ::testing::Test {
protected:
    void begin(bool systemAudio = false)
    {
        m_pipeline.begin(kSession, m_start, {systemAudio, false}, m_mixes.handler());
    }
    /// A buffer of `count` samples whose last sample was heard `endSeconds` after the start.
    QDateTime heardAt(double endSeconds) const { return m_start.addMSecs(qint64(std::llround(endSeconds * 1000))); }

    QDateTime m_start = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, utcZone());
    MixRecorder m_mixes;
    MeetingCapturePipeline m_pipeline;
};

TEST_F(MeetingCapturePipelineTest, PeriodicFlushKeepsTheLaggingStreamWithinTheBound)
{
    begin();
    ASSERT_TRUE(m_pipeline.admitMicrophone(kSession, ramp(10000, 0.1f), heardAt(0.625)));
    m_pipeline.flushSoon();
    const auto staged = m_pipeline.snapshot();
    EXPECT_EQ(m_mixes.samples.size(), 6000u);
    EXPECT_EQ(staged.microphone, 4000);
    EXPECT_EQ(staged.system, 0);
    EXPECT_EQ(m_pipeline.totalSamplesWritten(), 6000);
    ASSERT_EQ(m_mixes.ranges.size(), 1u);
    EXPECT_EQ(m_mixes.ranges[0], std::make_pair(qint64(0), qint64(6000)));
}

TEST_F(MeetingCapturePipelineTest, WithoutSystemAudioTheRecordingHoldsExactlyTheMicrophoneInOrder)
{
    begin();
    std::vector<float> admitted;
    double heard = 0;
    for (int buffer = 0; buffer < 12; ++buffer) {
        const auto samples = ramp(1600, 0.01f * float(buffer));
        heard += 0.1;
        ASSERT_TRUE(m_pipeline.admitMicrophone(kSession, samples, heardAt(heard)));
        admitted.insert(admitted.end(), samples.begin(), samples.end());
        if (buffer % 5 == 4)
            m_pipeline.flushSoon();
    }
    m_pipeline.flushSoon();
    EXPECT_EQ(m_pipeline.snapshot().microphone, MeetingCapturePipeline::kPeriodicBoundSamples);
    m_pipeline.drain(false);
    EXPECT_EQ(m_mixes.samples, admitted);
    const auto staged = m_pipeline.snapshot();
    EXPECT_EQ(staged.microphone, 0);
    EXPECT_EQ(staged.system, 0);
}

TEST_F(MeetingCapturePipelineTest, EmptyFlushWritesNothingAndDiscardDropsTheStagedAudio)
{
    begin();
    m_pipeline.flushSoon();
    m_pipeline.waitUntilIdle();
    EXPECT_TRUE(m_mixes.ranges.empty());
    EXPECT_TRUE(m_pipeline.snapshot().clock.epochs.empty());

    ASSERT_TRUE(m_pipeline.admitMicrophone(kSession, ramp(3000, 0.1f), heardAt(0.2)));
    m_pipeline.stopAccepting();
    EXPECT_FALSE(m_pipeline.admitMicrophone(kSession, ramp(100, 0.1f), heardAt(0.3)));
    m_pipeline.drain(true);
    EXPECT_TRUE(m_mixes.ranges.empty());
    EXPECT_EQ(m_pipeline.snapshot().microphone, 0);
}

TEST_F(MeetingCapturePipelineTest, LateSystemStreamLandsAtItsRealStart)
{
    begin();
    // The microphone's first buffer began at the start; the system audio's 2 s later.
    ASSERT_TRUE(m_pipeline.admitMicrophone(kSession, std::vector<float>(1600, 0.0f), heardAt(0.1)));
    ASSERT_TRUE(m_pipeline.admitMicrophone(kSession, std::vector<float>(40000, 0.0f), heardAt(2.6)));
    const int token = m_pipeline.renewSystemSubscription();
    ASSERT_TRUE(m_pipeline.admitSystem(kSession, token, std::vector<float>(1600, 0.25f), heardAt(2.1)));
    m_pipeline.drain(false);
    const auto first = std::find_if(m_mixes.samples.begin(), m_mixes.samples.end(), [](float s) { return s != 0; });
    ASSERT_NE(first, m_mixes.samples.end());
    EXPECT_EQ(first - m_mixes.samples.begin(), 32000);
}

TEST_F(MeetingCapturePipelineTest, StaleOrForeignBuffersAreIgnored)
{
    begin();
    const int old = m_pipeline.renewSystemSubscription();
    const int current = m_pipeline.renewSystemSubscription();
    EXPECT_FALSE(m_pipeline.admitSystem(kSession, old, ramp(160, 0.1f), heardAt(0.1)));
    EXPECT_FALSE(m_pipeline.admitSystem(kOtherSession, current, ramp(160, 0.1f), heardAt(0.1)));
    EXPECT_FALSE(m_pipeline.admitMicrophone(kOtherSession, ramp(160, 0.1f), heardAt(0.1)));
    EXPECT_FALSE(m_pipeline.admitMicrophone(kSession, {}, heardAt(0.1)));
    EXPECT_TRUE(m_pipeline.admitSystem(kSession, current, ramp(160, 0.1f), heardAt(0.1)));
    m_pipeline.setMicMuted(true);
    EXPECT_FALSE(m_pipeline.admitMicrophone(kSession, ramp(160, 0.1f), heardAt(0.1)));
}

TEST_F(MeetingCapturePipelineTest, PauseWritesEverythingAndResumeContinuesOnANewEpoch)
{
    begin();
    ASSERT_TRUE(m_pipeline.admitMicrophone(kSession, ramp(8000, 0.1f), heardAt(0.5)));
    m_pipeline.pause();
    EXPECT_FALSE(m_pipeline.admitMicrophone(kSession, ramp(1600, 0.1f), heardAt(0.6)));
    m_pipeline.waitUntilIdle();
    EXPECT_EQ(m_mixes.samples.size(), 8000u);

    // Heard during the pause, delivered late: still dropped after the resume.
    m_pipeline.resume(heardAt(60));
    EXPECT_FALSE(m_pipeline.admitMicrophone(kSession, ramp(1600, 0.1f), heardAt(59.9)));
    ASSERT_TRUE(m_pipeline.admitMicrophone(kSession, ramp(1600, 0.5f), heardAt(60.1)));
    m_pipeline.drain(false);
    ASSERT_EQ(m_mixes.samples.size(), 9600u);
    EXPECT_FLOAT_EQ(m_mixes.samples[8000], 0.5f);
    const auto clock = m_pipeline.snapshot().clock;
    ASSERT_EQ(clock.epochs.size(), 2u);
    EXPECT_EQ(clock.epochs[1].firstSample, 8000);
    EXPECT_EQ(clock.epochs[1].endSample, 9600);
}

TEST_F(MeetingCapturePipelineTest, ABufferSmallerThanABatchReachesWhatReadsOrFlushesTheStaging)
{
    const std::vector<std::pair<const char*, std::function<std::size_t(MeetingCapturePipeline&, MixRecorder&)>>>
        readers = {
            {"snapshot", [](auto& pipeline, auto&) { return std::size_t(pipeline.snapshot().microphone); }},
            {"periodic flush",
             [](auto& pipeline, auto& mixes) {
                 pipeline.flushSoon();
                 pipeline.waitUntilIdle();
                 return mixes.samples.size() + std::size_t(pipeline.snapshot().microphone);
             }},
            {"pause",
             [](auto& pipeline, auto& mixes) {
                 pipeline.pause();
                 pipeline.waitUntilIdle();
                 return mixes.samples.size();
             }},
            {"drain",
             [](auto& pipeline, auto& mixes) {
                 pipeline.stopAccepting();
                 pipeline.drain(false);
                 return mixes.samples.size();
             }},
        };
    for (const auto& [name, read] : readers) {
        SCOPED_TRACE(name);
        MixRecorder mixes;
        MeetingCapturePipeline pipeline;
        pipeline.begin(kSession, m_start, {false, false}, mixes.handler());
        ASSERT_TRUE(pipeline.admitMicrophone(kSession, ramp(160, 0.1f), heardAt(0.01)));
        EXPECT_EQ(read(pipeline, mixes), 160u);
    }
}

TEST_F(MeetingCapturePipelineTest, BuffersFromBothStreamsAdmittedWhileFlushingAreStagedWholeAndInOrder)
{
    std::mutex mutex;
    std::vector<float> microphone;
    std::vector<float> system;
    begin();
    m_pipeline.setSourcesHandler([&](const std::vector<float>& mic, const std::vector<float>& sys, qint64, qint64) {
        const std::lock_guard lock(mutex);
        microphone.insert(microphone.end(), mic.begin(), mic.end());
        system.insert(system.end(), sys.begin(), sys.end());
    });
    const int token = m_pipeline.renewSystemSubscription();
    // Each stream counts up from 1 in buffers of sizes that do not divide the batch.
    constexpr int kBuffers = 1500;
    const auto feed = [&](bool isSystem, int length) {
        int next = 1;
        for (int buffer = 0; buffer < kBuffers; ++buffer) {
            std::vector<float> samples(static_cast<std::size_t>(length));
            for (float& sample : samples)
                sample = float(next++);
            const QDateTime heard = heardAt(0.01 * (buffer + 1));
            const bool admitted = isSystem ? m_pipeline.admitSystem(kSession, token, std::move(samples), heard)
                                           : m_pipeline.admitMicrophone(kSession, std::move(samples), heard);
            EXPECT_TRUE(admitted);
        }
    };
    std::atomic<bool> feeding{true};
    std::thread flusher([&] {
        while (feeding.load())
            m_pipeline.flushSoon();
    });
    std::thread microphoneFeed(feed, false, 173);
    std::thread systemFeed(feed, true, 97);
    microphoneFeed.join();
    systemFeed.join();
    feeding.store(false);
    flusher.join();
    m_pipeline.stopAccepting();
    m_pipeline.drain(false);

    // The flushes may pad a lagging stream with silence; every sample heard
    // is there once, in the order heard.
    for (const auto& [stream, length] : {std::pair{&microphone, 173}, std::pair{&system, 97}}) {
        std::vector<float> heard;
        std::copy_if(stream->begin(), stream->end(), std::back_inserter(heard), [](float s) { return s != 0; });
        ASSERT_EQ(heard.size(), std::size_t(kBuffers * length));
        for (std::size_t i = 0; i < heard.size(); ++i)
            ASSERT_EQ(heard[i], float(i + 1)) << "sample " << i;
    }
}

// A damaged installation without the audio processing module: the meeting
// with system audio goes on without echo removal, every microphone sample
// recorded as it came, and says so in the log once.
TEST_F(MeetingCapturePipelineTest, WithoutTheAudioProcessingModuleEveryMicrophoneSampleIsRecordedAsItCame)
{
    test::TempDir dir;
    test::LogCapture log;
    struct MissingModule {
        explicit MissingModule(const QString& path) { AudioProcessingModule::setSearchPaths({path}); }
        ~MissingModule() { AudioProcessingModule::setSearchPaths({}); }
    };
    std::optional<MissingModule> missing(std::in_place, dir.filePath(AudioProcessingModule::fileName()));
    std::vector<float> microphone;
    std::vector<float> admitted;
    for (int meeting = 0; meeting < 2; ++meeting) {
        microphone.clear();
        admitted.clear();
        begin(true);
        m_pipeline.setSourcesHandler([&](const std::vector<float>& mic, const std::vector<float>&, qint64, qint64) {
            microphone.insert(microphone.end(), mic.begin(), mic.end());
        });
        const int token = m_pipeline.renewSystemSubscription();
        double heard = 0;
        for (int buffer = 0; buffer < 30; ++buffer) {
            const auto samples = ramp(1600, 0.1f + 0.01f * float(buffer));
            heard += 0.1;
            // The far end loud in the system audio, as its echo would be.
            ASSERT_TRUE(m_pipeline.admitSystem(kSession, token, std::vector<float>(1600, 0.3f), heardAt(heard)));
            ASSERT_TRUE(m_pipeline.admitMicrophone(kSession, samples, heardAt(heard)));
            admitted.insert(admitted.end(), samples.begin(), samples.end());
            if (buffer % 5 == 4)
                m_pipeline.flushSoon();
        }
        m_pipeline.stopAccepting();
        m_pipeline.drain(false);
        std::vector<float> recorded;
        std::copy_if(microphone.begin(), microphone.end(), std::back_inserter(recorded),
                     [](float s) { return s != 0; });
        EXPECT_EQ(recorded, admitted) << "meeting " << meeting;
    }
    missing.reset();
    EXPECT_EQ(log->count(QStringLiteral("audio processing module could not be loaded")), 1);
}

TEST(MeetingMixLimiter, KeepsQuietSamplesAndBoundsLoudOnes)
{
    struct Case {
        float in;
        bool unchanged;
    };
    for (const Case& c : {Case{0.0f, true}, Case{0.5f, true}, Case{-0.9f, true}, Case{0.95f, false}, Case{1.5f, false},
                          Case{-2.0f, false}, Case{40.0f, false}}) {
        const float out = MeetingCapturePipeline::softLimit(c.in);
        if (c.unchanged)
            EXPECT_EQ(out, c.in);
        else {
            EXPECT_LT(std::fabs(out), 1.0f) << c.in;
            EXPECT_GT(std::fabs(out), MeetingCapturePipeline::kLimiterKnee) << c.in;
            EXPECT_EQ(std::signbit(out), std::signbit(c.in)) << c.in;
        }
    }
    // Monotonic across the knee.
    float previous = 0;
    for (float x = 0; x < 3; x += 0.01f) {
        const float y = MeetingCapturePipeline::softLimit(x);
        EXPECT_GE(y, previous);
        previous = y;
    }
    const auto mixed = MeetingCapturePipeline::mix(std::vector<float>{0.8f, 0.2f, 0.9f}, std::vector<float>{0.8f});
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_LT(mixed[0], 1.0f);
    EXPECT_FLOAT_EQ(mixed[1], 0.2f);
    EXPECT_FLOAT_EQ(mixed[2], 0.9f);
}

TEST(MeetingCaptureEcho, TheMixLeavesTheFarEndsEchoFarBelowTheEcho)
{
    const velmoecho::fixture::Scenario scenario = velmoecho::fixture::makeScenario({60, 200, -3.0});
    if (scenario.render.empty())
        GTEST_SKIP() << "espeak-ng and sox are needed to make the speech";

    MixRecorder mixes;
    MeetingCapturePipeline pipeline;
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, utcZone());
    pipeline.begin(kSession, start, {true, false}, mixes.handler());
    const int token = pipeline.renewSystemSubscription();

    // Both sources deliver blocks of uneven sizes, each at the time its last sample was heard.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> micSizes(256, 1024);
    std::uniform_int_distribution<int> systemSizes(300, 900);
    std::size_t micAt = 0;
    std::size_t systemAt = 0;
    std::size_t sinceFlush = 0;
    const std::size_t total = scenario.capture.size();
    const auto heard = [&start](std::size_t end) { return start.addMSecs(qint64(end) * 1000 / 16000); };
    while (micAt < total || systemAt < total) {
        // The first blocks end on whole milliseconds, so both streams anchor at sample 0.
        if (micAt <= systemAt && micAt < total) {
            const std::size_t size = micAt == 0 ? 512 : std::size_t(micSizes(random));
            const std::size_t n = std::min<std::size_t>(size, total - micAt);
            pipeline.admitMicrophone(kSession,
                                     std::vector<float>(scenario.capture.begin() + std::ptrdiff_t(micAt),
                                                        scenario.capture.begin() + std::ptrdiff_t(micAt + n)),
                                     heard(micAt + n));
            micAt += n;
            sinceFlush += n;
        } else {
            const std::size_t size = systemAt == 0 ? 800 : std::size_t(systemSizes(random));
            const std::size_t n = std::min<std::size_t>(size, total - systemAt);
            pipeline.admitSystem(kSession, token,
                                 std::vector<float>(scenario.render.begin() + std::ptrdiff_t(systemAt),
                                                    scenario.render.begin() + std::ptrdiff_t(systemAt + n)),
                                 heard(systemAt + n));
            systemAt += n;
        }
        if (sinceFlush >= 8000) {
            pipeline.flushSoon();
            sinceFlush = 0;
        }
    }
    pipeline.drain(false);
    ASSERT_EQ(mixes.samples.size(), total);

    // The canceller hands its output one 10 ms frame late.
    const std::size_t latency = 160;
    double echoEnergy = 0;
    double residualEnergy = 0;
    for (std::size_t i = 3 * 16000; i + latency < scenario.farOnlyEnd; ++i) {
        const double echo = scenario.capture[i] - scenario.nearEnd[i];
        const double residual = mixes.samples[i + latency] - scenario.render[i + latency] - scenario.nearEnd[i];
        echoEnergy += echo * echo;
        residualEnergy += residual * residual;
    }
    ASSERT_GT(echoEnergy, 0);
    const double reductionDb = 10 * std::log10(echoEnergy / std::max(residualEnergy, 1e-20));
    std::printf("echo below the echo in the meeting mix: %.1f dB\n", reductionDb);
    EXPECT_GE(reductionDb, 20.0);
}

TEST(MeetingCaptureEcho, CleaningAsBuffersArriveGivesWhatOnePassOverTheWholeCallGives)
{
    // Far-end noise, and a microphone that hears the near end and the far end
    // 50 ms late through the room.
    constexpr std::size_t kTotal = 6 * 16000;
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0.0f, 0.15f);
    std::vector<float> render(kTotal);
    std::vector<float> capture(kTotal);
    for (std::size_t i = 0; i < kTotal; ++i) {
        render[i] = noise(random);
        capture[i] = 0.2f * noise(random) + (i >= 800 ? 0.5f * render[i - 800] : 0.0f);
    }
    struct Case {
        const char* name;
        std::size_t systemLostFrom; ///< system audio from here to systemLostTo never arrives
        std::size_t systemLostTo;
    };
    for (const Case& c : {Case{"both streams steady", 0, 0}, Case{"system audio lost for 1.5 s", 32000, 56000}}) {
        SCOPED_TRACE(c.name);
        MixRecorder mixes;
        std::vector<float> cleaned;
        std::vector<float> system;
        MeetingCapturePipeline pipeline;
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, utcZone());
        pipeline.begin(kSession, start, {true, false}, mixes.handler());
        pipeline.setSourcesHandler(
            [&](const std::vector<float>& microphone, const std::vector<float>& played, qint64, qint64) {
                cleaned.insert(cleaned.end(), microphone.begin(), microphone.end());
                system.insert(system.end(), played.begin(), played.end());
            });
        const int token = pipeline.renewSystemSubscription();
        std::uniform_int_distribution<int> micSizes(100, 1024);
        std::uniform_int_distribution<int> systemSizes(300, 900);
        std::size_t micAt = 0;
        std::size_t systemAt = 0;
        std::size_t sinceFlush = 0;
        std::size_t systemLost = 0;
        const auto heard = [&start](std::size_t end) { return start.addMSecs(qint64(end) * 1000 / 16000); };
        while (micAt < kTotal || systemAt < kTotal) {
            // The first blocks end on whole milliseconds, so both streams anchor at sample 0.
            if (micAt <= systemAt && micAt < kTotal) {
                const std::size_t n =
                    std::min<std::size_t>(micAt == 0 ? 512 : std::size_t(micSizes(random)), kTotal - micAt);
                pipeline.admitMicrophone(
                    kSession, {capture.begin() + std::ptrdiff_t(micAt), capture.begin() + std::ptrdiff_t(micAt + n)},
                    heard(micAt + n));
                micAt += n;
                sinceFlush += n;
            } else {
                const std::size_t n =
                    std::min<std::size_t>(systemAt == 0 ? 800 : std::size_t(systemSizes(random)), kTotal - systemAt);
                if (systemAt + n <= c.systemLostFrom || systemAt >= c.systemLostTo)
                    pipeline.admitSystem(
                        kSession, token,
                        {render.begin() + std::ptrdiff_t(systemAt), render.begin() + std::ptrdiff_t(systemAt + n)},
                        heard(systemAt + n));
                else
                    systemLost += n;
                systemAt += n;
            }
            if (sinceFlush >= 8000) {
                pipeline.flushSoon();
                sinceFlush = 0;
            }
        }
        pipeline.drain(false);

        // Every sample of the call is written once, the microphone where it was heard.
        ASSERT_EQ(mixes.samples.size(), kTotal);
        ASSERT_EQ(cleaned.size(), kTotal);
        ASSERT_EQ(system.size(), kTotal);
        // What the system audio lost is silence on the timeline, put in by the flushes.
        EXPECT_EQ(std::size_t(std::count(system.begin(), system.end(), 0.0f)), systemLost);

        // One canceller over the whole call in one go, its reference the
        // system audio as written, read the look-ahead ahead.
        const auto canceller = velmoecho::EchoCanceller::create(16000, MeetingCapturePipeline::kEchoStreamDelayMs);
        ASSERT_NE(canceller, nullptr);
        const auto lookAhead = std::size_t(MeetingCapturePipeline::kEchoLookAheadSamples);
        std::vector<float> reference(kTotal, 0.0f);
        std::copy(system.begin() + std::ptrdiff_t(lookAhead), system.end(), reference.begin());
        const std::vector<float> onePass = canceller->process(reference, capture);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < kTotal; ++i)
            differing += cleaned[i] != onePass[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u);
    }
}

/// A 440 Hz tone of `count` samples at 0.3, from phase `start`.
std::vector<float> tone(std::size_t count, std::size_t start = 0)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = 0.3f * float(std::sin(2.0 * M_PI * 440.0 * double(start + i) / 16000.0));
    return samples;
}

TEST(CaptureStreamAligner, ALatencyFigureThatSettlesMovesTheStreamInStepsAndNeverBendsIt)
{
    // The sound server's first latency figures are 17 and 37 ms off, then
    // steady: the stream is put in place by silence, and the tone that
    // follows is the tone captured, sample for sample.
    CaptureStreamAligner aligner;
    std::vector<float> staged;
    const std::size_t block = 320;
    const std::vector<float> captured = tone(16000 * 4);
    for (std::size_t at = 0; at < captured.size(); at += block) {
        const double firstIndex = double(at) + (at == 0 ? 0.0 : at == block ? 266.0 : 600.0);
        const std::vector<float> input(captured.begin() + std::ptrdiff_t(at),
                                       captured.begin() + std::ptrdiff_t(at + block));
        aligner.append(input, firstIndex, qint64(staged.size()), staged);
    }
    ASSERT_GE(staged.size(), 16000u * 3);
    EXPECT_EQ(aligner.step(), 1.0);
    EXPECT_LE(std::fabs(aligner.offsetSamples()), CaptureStreamAligner::kDeadBandSamples);
    // From one second on, the output is the input moved by the 600 samples of silence put before it.
    double worst = 0;
    for (std::size_t i = 16000; i + 600 < staged.size(); ++i)
        worst = std::max(worst, double(std::fabs(staged[i] - captured[i - 600])));
    EXPECT_LT(worst, 1e-6);
}

TEST(CaptureStreamAligner, AStreamPaddedWhileLateCatchesUpInItsPausesAndKeepsEverySound)
{
    // Half a second of silence was put before the stream's audio arrived
    // (the mix could not wait); its audio then comes, sentences of two
    // words 50 ms apart with half a second between sentences, and must all
    // be kept, each sentence as it was said.
    CaptureStreamAligner aligner;
    std::vector<float> staged;
    std::vector<float> captured;
    constexpr std::size_t kWord = 4000;
    constexpr std::size_t kWordGap = 800;
    for (int sentence = 0; sentence < 8; ++sentence) {
        for (int word = 0; word < 2; ++word) {
            const std::vector<float> sound = tone(kWord);
            captured.insert(captured.end(), sound.begin(), sound.end());
            captured.insert(captured.end(), word == 0 ? kWordGap : 8000, 0.0f);
        }
    }
    const std::size_t block = 320;
    for (std::size_t at = 0; at + block <= captured.size(); at += block) {
        if (at == 16000)
            staged.insert(staged.end(), 8000, 0.0f); // padded while late
        const std::vector<float> input(captured.begin() + std::ptrdiff_t(at),
                                       captured.begin() + std::ptrdiff_t(at + block));
        aligner.append(input, double(at), qint64(staged.size()), staged);
    }
    // The sound's energy is all there (resampling by a hair moves the
    // sampling grid, so single samples are no measure).
    const auto energy = [](const std::vector<float>& samples) {
        double sum = 0;
        for (const float v : samples)
            sum += double(v) * double(v);
        return sum;
    };
    EXPECT_NEAR(energy(staged) / energy(captured), 1.0, 0.003) << "sound was left out while catching up";
    EXPECT_EQ(aligner.catchUpSamples(), 0) << "the stream never caught up";
    EXPECT_LE(std::fabs(double(staged.size()) - double(captured.size() - captured.size() % block)), 400.0);

    // Every word's onset; the second word of each sentence starts one word
    // and one gap after the first, as said (the rate bent by 0.2 % at most).
    std::vector<std::size_t> onsets;
    std::size_t quiet = kWordGap / 2;
    for (std::size_t i = 0; i < staged.size(); ++i) {
        if (std::fabs(staged[i]) > 0.05f && quiet >= kWordGap / 2)
            onsets.push_back(i);
        quiet = std::fabs(staged[i]) > 0.05f ? 0 : quiet + 1;
    }
    ASSERT_EQ(onsets.size(), 16u);
    for (std::size_t word = 0; word + 1 < onsets.size(); word += 2)
        EXPECT_NEAR(double(onsets[word + 1] - onsets[word]), double(kWord + kWordGap), 12.0)
            << "sentence " << word / 2 << " lost part of its own pause";
}

TEST(CaptureStreamAligner, ABacklogCapturedBeforeTheStreamsPlaceIsLeftOutAndWhatFollowsLandsInPlace)
{
    // A device hands over 1.9 s it captured before the stream's place on
    // the timeline, 100 ms buffers at once, then 10 ms buffers as it
    // captures them, a voice sounding throughout. Placed on the backlog's
    // first buffer, the rest of it stood as 1.8 s to catch up in pauses
    // that never came: the stream lay that late.
    struct Case {
        const char* name;
        qint64 stagedBefore; ///< silence the stream already holds where it begins
    };
    for (const Case& c : {Case{"nothing staged", 0}, Case{"padded while on its way", 3000}}) {
        SCOPED_TRACE(c.name);
        CaptureStreamAligner aligner;
        std::vector<float> staged(std::size_t(c.stagedBefore), 0.0f);
        constexpr std::size_t kBacklog = 30400;
        const std::vector<float> captured = tone(kBacklog + 2 * 16000);
        std::size_t at = 0;
        while (at + 160 <= captured.size()) {
            const std::size_t block = at < kBacklog ? 1600 : 160;
            const std::vector<float> input(captured.begin() + std::ptrdiff_t(at),
                                           captured.begin() + std::ptrdiff_t(at + block));
            // Sample kBacklog was captured where the timeline begins.
            aligner.append(input, double(at) - double(kBacklog), qint64(staged.size()), staged);
            at += block;
        }
        EXPECT_EQ(aligner.catchUpSamples(), 0);
        EXPECT_LE(std::fabs(aligner.offsetSamples()), CaptureStreamAligner::kDeadBandSamples);
        const std::size_t from = std::size_t(c.stagedBefore);
        ASSERT_GE(staged.size(), from + 16000);
        EXPECT_LE(staged.size(), captured.size() - kBacklog) << "the backlog is on the timeline";
        double worst = 0;
        for (std::size_t i = from; i < staged.size() && kBacklog + i < captured.size(); ++i)
            worst = std::max(worst, double(std::fabs(staged[i] - captured[kBacklog + i])));
        EXPECT_LT(worst, 1e-6) << "the stream is not where it was captured";
    }
}

TEST(CaptureStreamAligner, ADriftingClockIsWorkedOffInPausesAndMusicIsBentByAHair)
{
    // A device 0.1 % fast against the capture clock, for a minute: speech
    // with pauses is put back in its pauses, each sentence untouched; a
    // tone that never pauses is resampled. Both stay in place.
    struct Case {
        const char* name;
        bool pauses;
    };
    for (const Case& c : {Case{"speech", true}, Case{"music", false}}) {
        CaptureStreamAligner aligner;
        std::vector<float> staged;
        std::vector<float> captured;
        while (captured.size() < 60 * 16000) {
            const std::vector<float> sound = tone(c.pauses ? 16000 : 32000);
            captured.insert(captured.end(), sound.begin(), sound.end());
            if (c.pauses)
                captured.insert(captured.end(), 8000, 0.0f);
        }
        const std::size_t block = 320;
        double worst = 0;
        bool bent = false;
        for (std::size_t at = 0; at + block <= captured.size(); at += block) {
            const std::vector<float> input(captured.begin() + std::ptrdiff_t(at),
                                           captured.begin() + std::ptrdiff_t(at + block));
            // Captured faster than the capture clock: each sample belongs a hair earlier.
            const double belongsAt = double(at) / 1.001;
            aligner.append(input, belongsAt, qint64(staged.size()), staged);
            bent = bent || aligner.step() != 1.0;
            // (Music is bent once it has gone five seconds without a pause.)
            if (at > (c.pauses ? 1 : 10) * 16000)
                worst = std::max(worst, std::fabs(double(staged.size()) - (belongsAt + double(block))));
        }
        EXPECT_LE(worst, 5.0 * 16) << c.name << ": the stream drifted off its place";
        EXPECT_EQ(bent, !c.pauses) << c.name;
        if (c.pauses) {
            // Every sentence is the tone as captured, sample for sample.
            std::size_t sentences = 0;
            for (std::size_t i = 1; i + 16000 <= staged.size(); ++i) {
                if (staged[i - 1] != 0.0f || staged[i] != 0.0f || std::fabs(staged[i + 1]) == 0.0f)
                    continue;
                double difference = 0;
                const std::vector<float> expected = tone(16000);
                for (std::size_t k = 0; k < 16000; ++k)
                    difference = std::max(difference, double(std::fabs(staged[i + k] - expected[k])));
                EXPECT_LT(difference, 1e-6) << "sentence " << sentences << " was bent or cut";
                ++sentences;
                i += 16000;
            }
            EXPECT_GE(sentences, 35u);
        }
    }
}

TEST(MeetingCaptureTiming, EchoIsRemovedWhateverTheLoudspeakersDelay)
{
    for (const int delayMs : {10, 30, 80, 150}) {
        const velmoecho::fixture::Scenario scenario = velmoecho::fixture::makeScenario({delayMs, 150, 0.0});
        if (scenario.render.empty())
            GTEST_SKIP() << "espeak-ng and sox are needed to make the speech";
        TimedCall call;
        call.microphone = microphoneOfCall(scenario, delayMs);
        call.system = scenario.render;
        const TimedCall::Result result = call.run();

        // Both streams stand where they were captured: the system audio as played, the microphone as heard.
        ASSERT_GE(result.system.size(), scenario.render.size());
        EXPECT_LE(std::labs(lagAround(result.system, scenario.render, 32000, 400)), 80) << delayMs << " ms";
        EXPECT_LE(std::fabs(result.snapshot.systemOffset - result.snapshot.microphoneOffset), 80.0) << delayMs;

        // The cleaned microphone stands where it was captured, the canceller's latency taken out.
        std::vector<float> cleaned(result.microphone.begin(), result.microphone.end());
        cleaned.resize(call.microphone.size(), 0.0f);
        std::vector<double> erle;
        for (std::size_t begin = 3 * 16000; begin + 16000 <= scenario.farOnlyEnd; begin += 16000) {
            const double echo = power(call.microphone, begin, begin + 16000, &scenario.nearEnd);
            if (10 * std::log10(echo) < -45)
                continue; // the remote voice pauses
            erle.push_back(10 * std::log10(echo / power(cleaned, begin, begin + 16000, &scenario.nearEnd)));
        }
        ASSERT_GE(erle.size(), 5u);
        const double median = velmoecho::fixture::percentile(erle, 0.5);
        // The call's first words, as heard after the loudspeaker's delay:
        // what a canceller still learning the room would leave.
        const std::size_t heardFrom = scenario.firstSentenceBegin + std::size_t(delayMs) * 16;
        const std::size_t heardTo = scenario.firstSentenceEnd + std::size_t(delayMs) * 16;
        const double firstSentence = 10 * std::log10(power(call.microphone, heardFrom, heardTo, &scenario.nearEnd) /
                                                     power(cleaned, heardFrom, heardTo, &scenario.nearEnd));
        const double localChange =
            10 * std::log10(power(cleaned, scenario.nearOnlyBegin, scenario.nearOnlyEnd) /
                            power(call.microphone, scenario.nearOnlyBegin, scenario.nearOnlyEnd));
        std::printf("[%d ms echo] ERLE first sentence %.1f dB, median later %.1f dB; local voice alone %+.2f dB; "
                    "canceller's delay %d ms\n",
                    delayMs, firstSentence, median, localChange, result.snapshot.echoDelayMs.value_or(-1));
        EXPECT_GE(firstSentence, 25.0) << delayMs << " ms";
        EXPECT_GE(median, 25.0) << delayMs << " ms";
        EXPECT_LE(std::fabs(localChange), 3.0) << delayMs << " ms";
    }
}

TEST(MeetingCaptureTiming, AFastSystemClockStaysInStepOverTenMinutes)
{
    // A click every 10 s at the same moment in both streams; the system
    // audio's device runs 0.1 % fast against the capture clock.
    TimedCall call;
    call.systemRate = 16016;
    constexpr double kSeconds = 600;
    call.microphone.assign(std::size_t(kSeconds * 16000), 0.0f);
    call.system.assign(std::size_t(kSeconds * call.systemRate), 0.0f);
    std::vector<double> clicks;
    for (double t = 5; t < kSeconds - 1; t += 10) {
        clicks.push_back(t);
        call.microphone[std::size_t(std::llround(t * 16000))] = 0.5f;
        call.system[std::size_t(std::llround(t * call.systemRate))] = 0.5f;
    }
    const TimedCall::Result result = call.run([](int) { return nullptr; });

    const auto peakNear = [](const std::vector<float>& samples, std::size_t at) {
        std::size_t best = at;
        for (std::size_t i = at > 4000 ? at - 4000 : 0; i < std::min(samples.size(), at + 4000); ++i)
            if (std::fabs(samples[i]) > std::fabs(samples[best]))
                best = i;
        return long(best);
    };
    double worst = 0;
    for (const double t : clicks) {
        const auto at = std::size_t(t * 16000);
        const long offset = peakNear(result.system, at) - peakNear(result.microphone, at);
        worst = std::max(worst, std::fabs(double(offset)));
    }
    std::printf("worst offset over ten minutes of a 0.1 %% fast system clock: %.1f ms\n", worst / 16.0);
    EXPECT_LE(worst, 80.0);
}

TEST(MeetingCaptureTiming, AMicrophoneMutedMidCallComesBackInPlace)
{
    // Both streams 20 ms a buffer, dated as captured; the microphone muted
    // from 2 s to 5 s while the call goes on, the user speaking on either
    // side of it without a pause, then a click at 6 s in both.
    constexpr double kStart = 5000.0;
    double scriptedNow = kStart;
    MeetingCapturePipeline pipeline({}, [&scriptedNow] { return scriptedNow; });
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, utcZone());
    MixRecorder mixes;
    std::mutex mutex;
    std::vector<float> microphone;
    std::vector<float> system;
    pipeline.begin(kSession, start, {true, false}, mixes.handler());
    pipeline.setSourcesHandler([&](const std::vector<float>& mic, const std::vector<float>& sys, qint64, qint64) {
        std::lock_guard lock(mutex);
        microphone.insert(microphone.end(), mic.begin(), mic.end());
        system.insert(system.end(), sys.begin(), sys.end());
    });
    const int token = pipeline.renewSystemSubscription();
    constexpr std::size_t kBuffer = 320;
    constexpr std::size_t kClick = 6 * 16000;
    std::mt19937 random(7);
    std::normal_distribution<float> speech(0.0f, 0.03f);
    for (std::size_t at = 0; at < 8 * 16000; at += kBuffer) {
        const double capturedAt = kStart + double(at) / 16000;
        scriptedNow = capturedAt + double(kBuffer) / 16000 + 0.010;
        const QDateTime heard = start.addMSecs(qint64((scriptedNow - kStart) * 1000));
        std::vector<float> voice(kBuffer, 0.0f);
        std::vector<float> call(kBuffer, 0.0f);
        for (float& sample : voice)
            sample = speech(random);
        if (at == kClick)
            voice[0] = call[0] = 0.9f;
        pipeline.setMicMuted(at >= 2 * 16000 && at < 5 * 16000);
        pipeline.admitMicrophone(kSession, voice, heard, capturedAt);
        ASSERT_TRUE(pipeline.admitSystem(kSession, token, call, heard, capturedAt));
        if (at % 8000 == 0)
            pipeline.flushSoon();
    }
    const MeetingCapturePipeline::Snapshot snapshot = pipeline.snapshot();
    pipeline.drain(false);
    std::lock_guard lock(mutex);
    const auto peak = [](const std::vector<float>& samples, std::size_t from, std::size_t to) {
        to = std::min(to, samples.size());
        from = std::min(from, to);
        return long(std::max_element(samples.begin() + std::ptrdiff_t(from), samples.begin() + std::ptrdiff_t(to)) -
                    samples.begin());
    };
    // The silence put in for the mute ends where the microphone's audio
    // resumes: placed after it instead, the stream would stand the mute's
    // length late, the user's words that far from the call's.
    EXPECT_LT(std::fabs(snapshot.microphoneOffset), double(CaptureStreamAligner::kResyncSamples));
    const long click = peak(microphone, 5 * 16000, microphone.size());
    EXPECT_LE(std::labs(click - peak(system, 5 * 16000, system.size())), 160) << click;
}

// The echo removed as captured, before the streams are placed.
namespace remover {

constexpr double kRemoverStart = 100.0; ///< capture clock at the first sample

std::vector<float> noise(std::size_t count, float deviation, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> distribution(0.0f, deviation);
    std::vector<float> samples(count);
    for (float& sample : samples)
        sample = distribution(random);
    return samples;
}

double power(const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to && i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return sum / double(std::max<std::size_t>(1, to - from));
}

/// Feeds a call through a remover, the system audio's buffers stamped with
/// `stampError` added to their true capture times and the stretch
/// [lostFrom, lostTo) of it never arriving; returns the cleaned microphone.
struct RemoverCall {
    std::vector<float> microphone;
    std::vector<float> system;
    double stampErrorSeconds = 0;
    std::size_t lostFrom = 0;
    std::size_t lostTo = 0;
    long echoPlacementSamples = 0;
    /// Added to the microphone's first stamp alone, as a stream starting up gives it.
    double firstMicrophoneStampErrorSeconds = 0;
    /// Added to every system audio stamp: a latency figure that dates the
    /// whole stream late (positive) or early.
    double systemStampOffsetSeconds = 0;
    /// The most microphone the remover held at once, and how far it moved the pairing.
    mutable std::size_t longestHeld = 0;
    mutable long placementCorrection = 0;

    std::vector<CaptureEchoRemover::Cleaned> run(velmoecho::EchoCanceller& canceller) const
    {
        CaptureEchoRemover remover(canceller, 320, echoPlacementSamples);
        std::mt19937 random(3);
        std::uniform_real_distribution<double> error(-stampErrorSeconds, stampErrorSeconds);
        std::uniform_int_distribution<std::size_t> sizes(200, 700);
        std::vector<CaptureEchoRemover::Cleaned> out;
        std::size_t micAt = 0;
        std::size_t systemAt = 0;
        while (micAt < microphone.size()) {
            // The system audio arrives 60 ms after the microphone.
            while (systemAt < system.size() && systemAt < micAt + 960) {
                const std::size_t n = std::min(sizes(random), system.size() - systemAt);
                if (systemAt + n <= lostFrom || systemAt >= lostTo)
                    remover.addReference(
                        {system.begin() + std::ptrdiff_t(systemAt), system.begin() + std::ptrdiff_t(systemAt + n)},
                        kRemoverStart + double(systemAt) / 16000 + systemStampOffsetSeconds + error(random));
                systemAt += n;
            }
            const std::size_t n = std::min(sizes(random), microphone.size() - micAt);
            for (auto& cleaned : remover.addMicrophone(
                     {microphone.begin() + std::ptrdiff_t(micAt), microphone.begin() + std::ptrdiff_t(micAt + n)},
                     kRemoverStart + double(micAt) / 16000 + (micAt == 0 ? firstMicrophoneStampErrorSeconds : 0.0)))
                out.push_back(std::move(cleaned));
            micAt += n;
            longestHeld = std::max(longestHeld, remover.heldMicrophoneSamples());
        }
        for (auto& cleaned : remover.drain())
            out.push_back(std::move(cleaned));
        placementCorrection = remover.echoPlacementCorrection();
        return out;
    }
};

std::vector<float> joined(const std::vector<CaptureEchoRemover::Cleaned>& buffers)
{
    std::vector<float> all;
    for (const auto& buffer : buffers)
        all.insert(all.end(), buffer.samples.begin(), buffer.samples.end());
    return all;
}

} // namespace remover

TEST(CaptureEchoRemover, CleanedBuffersKeepTheirLengthsTimesAndPlace)
{
    const auto canceller = velmoecho::EchoCanceller::create(16000, 80);
    ASSERT_NE(canceller, nullptr);
    remover::RemoverCall call;
    call.microphone = remover::noise(3 * 16000, 0.05f, 1);
    call.system.assign(call.microphone.size(), 0.0f);
    const std::vector<CaptureEchoRemover::Cleaned> out = call.run(*canceller);

    // Every sample comes out once, at its capture time, and with nothing
    // played the microphone passes where it was: the canceller's own
    // latency is taken out.
    const std::vector<float> cleaned = remover::joined(out);
    ASSERT_EQ(cleaned.size(), call.microphone.size());
    double expectedAt = remover::kRemoverStart;
    for (const auto& buffer : out) {
        EXPECT_NEAR(buffer.capturedAt, expectedAt, 1e-9);
        expectedAt += double(buffer.samples.size()) / 16000;
    }
    double atZero = 0;
    double shifted = 0;
    for (std::size_t i = 320; i < cleaned.size(); ++i) {
        atZero += double(cleaned[i]) * call.microphone[i];
        shifted += double(cleaned[i]) * call.microphone[i - 160];
    }
    EXPECT_GT(atZero, 0.9 * remover::power(call.microphone, 320, cleaned.size()) * double(cleaned.size() - 320));
    EXPECT_LT(std::fabs(shifted), 0.1 * atZero);
}

TEST(CaptureEchoRemover, TheEchoGoesWhateverTheStampsJitterAndAfterALostStretch)
{
    struct Case {
        const char* name;
        double stampErrorSeconds;
        std::size_t lostFrom;
        std::size_t lostTo;
    };
    // Each engine removes broadband noise's echo by its own margin (the
    // legacy canceller by over 45 dB, its successor by about 19 dB): jitter
    // and a lost stretch must cost next to nothing against the same call
    // captured cleanly, which a pairing that followed the stamps would not.
    std::optional<double> cleanErle;
    for (const Case& c : {Case{"stamps exact", 0, 0, 0}, Case{"system stamps 8 ms off at random", 0.008, 0, 0},
                          Case{"a second of system audio lost", 0.0005, 4 * 16000, 5 * 16000}}) {
        SCOPED_TRACE(c.name);
        const auto canceller = velmoecho::EchoCanceller::create(16000, 80);
        ASSERT_NE(canceller, nullptr);
        remover::RemoverCall call;
        call.system = remover::noise(10 * 16000, 0.1f, 2);
        call.microphone = remover::noise(call.system.size(), 0.0003f, 4);
        for (std::size_t i = 800; i < call.microphone.size(); ++i)
            call.microphone[i] += 0.4f * call.system[i - 800]; // 50 ms to the microphone
        call.stampErrorSeconds = c.stampErrorSeconds;
        call.lostFrom = c.lostFrom;
        call.lostTo = c.lostTo;
        const std::vector<float> cleaned = remover::joined(call.run(*canceller));
        ASSERT_EQ(cleaned.size(), call.microphone.size());
        // Over the last three seconds, well after the lost stretch.
        const double erle = 10 * std::log10(remover::power(call.microphone, 7 * 16000, 10 * 16000) /
                                            remover::power(cleaned, 7 * 16000, 10 * 16000));
        std::printf("%s: echo %.1f dB down\n", c.name, erle);
        if (!cleanErle) {
            EXPECT_GE(erle, 15.0);
            cleanErle = erle;
        } else {
            EXPECT_GE(erle, *cleanErle - 1.0);
        }
    }
}

TEST(CaptureEchoRemover, TheCallsFirstWordsAreCleanedAsWellAsTheRestAndComeOutWhole)
{
    // Silence, then the far end from the second second on, its echo 150 ms
    // late: beyond where the canceller's filter reaches until it is moved.
    const auto canceller = velmoecho::EchoCanceller::create(16000, MeetingCapturePipeline::kEchoStreamDelayMs);
    ASSERT_NE(canceller, nullptr);
    remover::RemoverCall call;
    call.system = remover::noise(8 * 16000, 0.1f, 2);
    std::fill_n(call.system.begin(), 16000, 0.0f);
    call.microphone = remover::noise(call.system.size(), 0.0003f, 4);
    const std::size_t echoLag = 150 * 16;
    for (std::size_t i = echoLag; i < call.microphone.size(); ++i)
        call.microphone[i] += 0.4f * call.system[i - echoLag];
    call.echoPlacementSamples = MeetingCapturePipeline::kEchoPlacementMs * 16;
    const std::vector<CaptureEchoRemover::Cleaned> out = call.run(*canceller);

    // Every sample once, in order, at its capture time: held, never cut.
    const std::vector<float> cleaned = remover::joined(out);
    ASSERT_EQ(cleaned.size(), call.microphone.size());
    double expectedAt = remover::kRemoverStart;
    for (const auto& buffer : out) {
        EXPECT_NEAR(buffer.capturedAt, expectedAt, 1e-9);
        expectedAt += double(buffer.samples.size()) / 16000;
    }
    EXPECT_LE(call.longestHeld, std::size_t(CaptureEchoRemover::kLongestHoldSamples) + 700);
    // The echo was measured behind the reference the remover reads 320
    // samples ahead, and moved to its placement, within a millisecond.
    EXPECT_NEAR(double(call.placementCorrection), double(call.echoPlacementSamples) - double(echoLag + 320), 16.0);
    const auto erle = [&](std::size_t from, std::size_t to) {
        return 10 * std::log10(remover::power(call.microphone, from, to) / remover::power(cleaned, from, to));
    };
    const std::size_t firstEcho = 16000 + echoLag;
    const double first = erle(firstEcho, firstEcho + 16000);
    const double later = erle(6 * 16000, 8 * 16000);
    std::printf("echo of the first second %.1f dB down, later %.1f dB\n", first, later);
    EXPECT_GE(first, 25.0);
    EXPECT_GE(later, 25.0);
}

TEST(CaptureEchoRemover, TheEchoGoesFromTheFirstWordsOnsetWhereverTheLoudspeakerStands)
{
    // The far end starts abruptly after a second of silence. A loudspeaker
    // close by puts the echo short of where the remover places it: the
    // pairing is moved ahead, and the onset's echo comes from reference
    // paired with the microphone before the held stretch.
    for (const std::size_t echoLag : {std::size_t(10 * 16), std::size_t(150 * 16)}) {
        SCOPED_TRACE(echoLag / 16);
        const auto canceller = velmoecho::EchoCanceller::create(16000, MeetingCapturePipeline::kEchoStreamDelayMs);
        ASSERT_NE(canceller, nullptr);
        remover::RemoverCall call;
        call.system = remover::noise(6 * 16000, 0.1f, 7);
        std::fill_n(call.system.begin(), 16000, 0.0f);
        call.microphone = remover::noise(call.system.size(), 0.0003f, 8);
        for (std::size_t i = echoLag; i < call.microphone.size(); ++i)
            call.microphone[i] += 0.4f * call.system[i - echoLag];
        call.echoPlacementSamples = MeetingCapturePipeline::kEchoPlacementMs * 16;
        const std::vector<float> cleaned = remover::joined(call.run(*canceller));
        ASSERT_EQ(cleaned.size(), call.microphone.size());
        const auto erle = [&](std::size_t from, std::size_t to) {
            return 10 * std::log10(remover::power(call.microphone, from, to) / remover::power(cleaned, from, to));
        };
        const std::size_t firstEcho = 16000 + echoLag;
        const double onset = erle(firstEcho, firstEcho + 1280);
        const double later = erle(4 * 16000, 6 * 16000);
        std::printf("%zu ms: echo of the first 80 ms %.1f dB down, later %.1f dB\n", echoLag / 16, onset, later);
        EXPECT_GE(onset, 25.0);
        EXPECT_GE(onset, later - 6.0);
    }
}

TEST(CaptureEchoRemover, AStreamsFirstStampOffByTensOfMillisecondsDoesNotFixThePairing)
{
    // The microphone's first buffer is stamped 45 ms early, the rest right
    // (within the jitter a stream is never paired anew for): paired by it,
    // the echo of a loudspeaker close by would come before its reference.
    const auto canceller = velmoecho::EchoCanceller::create(16000, MeetingCapturePipeline::kEchoStreamDelayMs);
    ASSERT_NE(canceller, nullptr);
    remover::RemoverCall call;
    call.system = remover::noise(6 * 16000, 0.1f, 9);
    std::fill_n(call.system.begin(), 16000, 0.0f);
    call.microphone = remover::noise(call.system.size(), 0.0003f, 10);
    const std::size_t echoLag = 10 * 16;
    for (std::size_t i = echoLag; i < call.microphone.size(); ++i)
        call.microphone[i] += 0.4f * call.system[i - echoLag];
    call.echoPlacementSamples = MeetingCapturePipeline::kEchoPlacementMs * 16;
    call.firstMicrophoneStampErrorSeconds = -0.045;
    const std::vector<float> cleaned = remover::joined(call.run(*canceller));
    ASSERT_EQ(cleaned.size(), call.microphone.size());
    const auto erle = [&](std::size_t from, std::size_t to) {
        return 10 * std::log10(remover::power(call.microphone, from, to) / remover::power(cleaned, from, to));
    };
    const double first = erle(16000 + echoLag, 2 * 16000);
    const double later = erle(4 * 16000, 6 * 16000);
    std::printf("echo of the first second %.1f dB down, later %.1f dB\n", first, later);
    EXPECT_GE(first, 25.0);
    EXPECT_GE(later, 25.0);
}

// The system audio's latency figure off by tens of milliseconds for the
// whole call: dated late, the echo of a loudspeaker close by comes before
// its reference as the stamps pair them; dated early, a far one's lies
// further behind. Either way the echo is found and put where the canceller
// reaches it, from the first words on.
TEST(CaptureEchoRemover, TheEchoGoesFromTheFirstWordsWhereverTheStampsPutTheSystemAudio)
{
    struct Case {
        std::size_t echoLagMs;
        double systemStampOffsetSeconds;
    };
    for (const Case c :
         {Case{0, 0.06}, Case{10, 0.1}, Case{30, 0.15}, Case{0, -0.1}, Case{200, -0.1}, Case{200, 0.0}}) {
        SCOPED_TRACE(testing::Message() << c.echoLagMs << " ms, stamps " << c.systemStampOffsetSeconds << " s off");
        const auto canceller = velmoecho::EchoCanceller::create(16000, MeetingCapturePipeline::kEchoStreamDelayMs);
        ASSERT_NE(canceller, nullptr);
        remover::RemoverCall call;
        call.system = remover::noise(6 * 16000, 0.1f, 11);
        std::fill_n(call.system.begin(), 16000, 0.0f);
        call.microphone = remover::noise(call.system.size(), 0.0003f, 12);
        const std::size_t echoLag = c.echoLagMs * 16;
        for (std::size_t i = echoLag; i < call.microphone.size(); ++i)
            call.microphone[i] += 0.4f * call.system[i - echoLag];
        call.echoPlacementSamples = MeetingCapturePipeline::kEchoPlacementMs * 16;
        call.systemStampOffsetSeconds = c.systemStampOffsetSeconds;
        const std::vector<float> cleaned = remover::joined(call.run(*canceller));
        ASSERT_EQ(cleaned.size(), call.microphone.size());
        const auto erle = [&](std::size_t from, std::size_t to) {
            return 10 * std::log10(remover::power(call.microphone, from, to) / remover::power(cleaned, from, to));
        };
        std::string pieces;
        double worst = 1e9;
        for (std::size_t from = 16000 + echoLag; from + 5120 <= cleaned.size(); from += 5120) {
            const double piece = erle(from, from + 5120);
            worst = std::min(worst, piece);
            pieces += " " + std::to_string(int(std::lround(piece)));
        }
        std::printf("%zu ms, system stamps %+.0f ms off: per 320 ms%s dB\n", c.echoLagMs,
                    c.systemStampOffsetSeconds * 1000, pieces.c_str());
        EXPECT_GE(worst, 25.0) << pieces;
    }
}

TEST(CaptureEchoRemover, AMicrophoneWithoutSystemAudioWaitsHalfASecondAtMost)
{
    const auto canceller = velmoecho::EchoCanceller::create(16000, 80);
    ASSERT_NE(canceller, nullptr);
    CaptureEchoRemover remover(*canceller, 320);
    const std::vector<float> block = remover::noise(320, 0.05f, 5);
    std::size_t out = 0;
    for (int i = 0; i < 100; ++i) {
        out += remover::joined(remover.addMicrophone(block, remover::kRemoverStart + i * 0.02)).size();
        EXPECT_LE(remover.pendingMicrophoneSamples(), CaptureEchoRemover::kLongestWaitSamples + block.size());
    }
    EXPECT_GE(out, 100 * block.size() - CaptureEchoRemover::kLongestWaitSamples - block.size() - canceller->latency());
    out += remover::joined(remover.drain()).size();
    EXPECT_EQ(out, 100 * block.size());
}

} // namespace
} // namespace velm

namespace velm {
namespace {

TEST(CaptureEchoRemover, AnAnswerOverTheFirstWordsHidesNeitherTheEchosDelayNorItsOnset)
{
    // A meeting started on a running call, a quarter of a second before its
    // first words; the user answers 0.4 s after their echo's first sound,
    // while the microphone is held, the local voice some 20 dB above the
    // echo of a laptop's loudspeaker. Its echo lies beyond the canceller's filter as
    // the stamps pair it until its delay is measured on the held stretch.
    const std::vector<float> remote = velmoecho::fixture::synthesiseSpeech(
        "en+m3", "The quarterly figures came in this morning and they look better than we expected.", 0.5f);
    const std::vector<float> local = velmoecho::fixture::synthesiseSpeech(
        "en+f3", "I agree with that, but the budget for travel needs another look before we commit.", 0.35f);
    if (remote.empty() || local.empty())
        GTEST_SKIP() << "espeak-ng and sox are needed to make the speech";
    std::size_t firstSound = 0;
    while (std::fabs(remote[firstSound]) <= 0.01f)
        ++firstSound;
    const std::size_t start = 4000;
    const test::LoudspeakerEcho path = test::LoudspeakerEcho::laptop();
    for (const int delayMs : {80, 150}) {
        SCOPED_TRACE(delayMs);
        remover::RemoverCall call;
        call.system.assign(start + remote.size() + 2 * 16000, 0.0f);
        std::copy(remote.begin(), remote.end(), call.system.begin() + std::ptrdiff_t(start));
        const std::size_t delay = std::size_t(delayMs) * 16;
        std::vector<float> heard(call.system.size(), 0.0f);
        std::copy(call.system.begin(), call.system.end() - std::ptrdiff_t(delay),
                  heard.begin() + std::ptrdiff_t(delay));
        const std::vector<float> echo = path.echoOf(heard);
        const std::size_t answerFrom = start + firstSound + delay + 6400;
        call.microphone = remover::noise(call.system.size(), path.noiseDeviation(), 11);
        for (std::size_t i = 0; i < call.microphone.size(); ++i)
            call.microphone[i] +=
                echo[i] + (i >= answerFrom && i - answerFrom < local.size() ? local[i - answerFrom] : 0.0f);
        call.echoPlacementSamples = MeetingCapturePipeline::kEchoPlacementMs * 16;
        const auto canceller = velmoecho::EchoCanceller::create(16000, MeetingCapturePipeline::kEchoStreamDelayMs);
        ASSERT_NE(canceller, nullptr);
        const std::vector<float> cleaned = remover::joined(call.run(*canceller));
        ASSERT_EQ(cleaned.size(), call.microphone.size());

        // The echo was found behind the reference read 320 samples ahead.
        EXPECT_NEAR(double(call.placementCorrection), double(call.echoPlacementSamples) - double(delay + 320), 16.0);
        // The echo of the words before the answer, as heard, is gone.
        const std::size_t echoFrom = start + firstSound + delay;
        const double erle = 10 * std::log10(remover::power(call.microphone, echoFrom, answerFrom) /
                                            remover::power(cleaned, echoFrom, answerFrom));
        std::printf("%d ms: the echo before the answer %.1f dB down\n", delayMs, erle);
        EXPECT_GE(erle, 25.0);
    }
}

TEST(CaptureEchoRemover, AVoiceWithoutAnEchoLeavesThePairingWhereTheStampsPutIt)
{
    // A headset: the call plays, the microphone hears only the user, who
    // speaks over it from various moments on. No stretch of the user's voice
    // may pass for the echo and move the pairing.
    const std::vector<float> remote = velmoecho::fixture::synthesiseSpeech(
        "en+m3", "The quarterly figures came in this morning and they look better than we expected.", 0.5f);
    const std::vector<float> local = velmoecho::fixture::synthesiseSpeech(
        "en+f3", "I agree with that, but the budget for travel needs another look before we commit.", 0.35f);
    if (remote.empty() || local.empty())
        GTEST_SKIP() << "espeak-ng and sox are needed to make the speech";
    for (int onset = 0; onset < 8; ++onset) {
        SCOPED_TRACE(onset);
        remover::RemoverCall call;
        call.system.assign(4000 + remote.size() + 2 * 16000, 0.0f);
        std::copy(remote.begin(), remote.end(), call.system.begin() + 4000);
        call.microphone = remover::noise(call.system.size(), 0.0005f, unsigned(onset));
        const std::size_t at = 4000 + std::size_t(onset) * 1000;
        for (std::size_t i = 0; i < local.size() && at + i < call.microphone.size(); ++i)
            call.microphone[at + i] += local[i];
        call.echoPlacementSamples = MeetingCapturePipeline::kEchoPlacementMs * 16;
        const auto canceller = velmoecho::EchoCanceller::create(16000, MeetingCapturePipeline::kEchoStreamDelayMs);
        ASSERT_NE(canceller, nullptr);
        (void)call.run(*canceller);
        EXPECT_EQ(call.placementCorrection, 0);
    }
}

} // namespace
} // namespace velm
