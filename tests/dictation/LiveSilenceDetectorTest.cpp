#include "DictationFakes.h"

#include "audio/AudioProcessingModule.h"
#include "dictation/DetectorVoiceActivityFactory.h"
#include "dictation/LiveSilenceDetector.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace velm {
namespace {

using Segment = VoiceActivityModel::Segment;

/// Speech wherever a sample is non-zero, in positions relative to the input.
std::vector<Segment> loudRuns(const std::vector<float>& samples)
{
    std::vector<Segment> out;
    std::size_t i = 0;
    while (i < samples.size()) {
        if (samples[i] == 0.0f) {
            ++i;
            continue;
        }
        std::size_t start = i;
        while (i < samples.size() && samples[i] != 0.0f)
            ++i;
        out.push_back({double(start), double(i)});
    }
    return out;
}

/// A recording of `total` samples, loud in the given ranges.
std::vector<float> recording(std::size_t total, std::vector<std::pair<std::size_t, std::size_t>> loud)
{
    std::vector<float> samples(total, 0.0f);
    for (auto [from, to] : loud)
        std::fill(samples.begin() + long(from), samples.begin() + long(to), 0.5f);
    return samples;
}

struct DetectorRun {
    std::optional<std::vector<Segment>> segments;
    int modelRuns = 0;
};

DetectorRun detect(const std::vector<float>& samples, long long finalCount, std::size_t chunk = 16000,
                   std::optional<std::size_t> failAt = std::nullopt, LiveSilenceDetector::Blocks blocks = {})
{
    auto model = std::make_shared<test::FakeVoiceActivity>(loudRuns);
    LiveSilenceDetector detector(model, blocks);
    for (std::size_t at = 0; at < samples.size(); at += chunk) {
        if (failAt && at == *failAt)
            model->failNext = true;
        const auto end = std::min(samples.size(), at + chunk);
        detector.append(std::vector<float>(samples.begin() + long(at), samples.begin() + long(end)));
    }
    DetectorRun run;
    run.segments = detector.finish(finalCount);
    run.modelRuns = model->runs;
    return run;
}

TEST(LiveSilenceDetectorTest, SegmentsAcrossBlocks)
{
    struct Case {
        const char* name;
        std::vector<float> samples;
        std::vector<Segment> expected;
        int modelRuns;
    };
    const std::vector<Case> cases{
        {"short recording: one pass at finish", recording(160000, {{16000, 32000}}), {{16000, 32000}}, 1},
        {"silent block consumed whole", recording(400000, {{350000, 360000}}), {{350000, 360000}}, 2},
        // Speech from 200000 to 330000 crosses the block end at 320000 and
        // starts after its middle: held back and analysed again, whole.
        {"held-back tail", recording(480000, {{200000, 330000}}), {{200000, 330000}}, 2},
        // Speech from 100000 (before the middle) to 330000: committed up to
        // the block end, the rest starts the next block; merged at finish.
        {"committed tail merges with its continuation", recording(480000, {{100000, 330000}}), {{100000, 330000}}, 2},
        {"gap of 6400 merges", recording(100000, {{1000, 2000}, {8400, 9000}}), {{1000, 9000}}, 1},
        {"gap of 6401 stays apart", recording(100000, {{1000, 2000}, {8401, 9000}}), {{1000, 2000}, {8401, 9000}}, 1},
        {"no samples", {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = detect(c.samples, (long long)c.samples.size());
        ASSERT_TRUE(run.segments);
        EXPECT_EQ(*run.segments, c.expected);
        EXPECT_EQ(run.modelRuns, c.modelRuns);
    }
}

TEST(LiveSilenceDetectorTest, UnusableResults)
{
    const auto samples = recording(48000, {{1000, 47000}});
    EXPECT_TRUE(detect(samples, 48000 + 1600).segments);
    EXPECT_TRUE(detect(samples, 48000 - 1600).segments);
    EXPECT_FALSE(detect(samples, 48000 + 1601).segments);
    EXPECT_FALSE(detect(samples, 48000 - 1601).segments);
    // Ends beyond the final count are clamped.
    EXPECT_EQ(detect(samples, 47000 - 500).segments->back().end, 46500.0);
    // A model error mid-recording makes the result unusable for good.
    const auto longer = recording(700000, {{1000, 600000}});
    EXPECT_FALSE(detect(longer, 700000, 16000, 320000).segments);
}

// A dictation's detector analyses second by second while the speech goes on:
// the stop leaves about a second to analyse, and pauses the model would not
// end a segment on stay inside one segment across block boundaries.
TEST(LiveSilenceDetectorTest, DictationBlocksKeepUpWithTheRecording)
{
    const auto blocks = LiveSilenceDetector::dictationBlocks(VoiceActivityFactory::mainParameters());
    EXPECT_EQ(blocks.blockSampleCount, 16000u);
    EXPECT_EQ(blocks.mergeGapSampleCount, 32000.0); // the model's 2 s minimum silence

    struct Case {
        const char* name;
        std::vector<float> samples;
        std::vector<Segment> expected;
    };
    const std::vector<Case> cases{
        {"pause under the minimum silence, across blocks",
         recording(80000, {{4000, 20000}, {40000, 60000}}),
         {{4000, 60000}}},
        {"pause of more than the minimum silence",
         recording(100000, {{4000, 20000}, {52001, 60000}}),
         {{4000, 20000}, {52001, 60000}}},
        {"speech over many blocks", recording(160000, {{8000, 150000}}), {{8000, 150000}}},
        {"silence only", recording(64000, {}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = detect(c.samples, (long long)c.samples.size(), 1600, std::nullopt, blocks);
        ASSERT_TRUE(run.segments);
        EXPECT_EQ(*run.segments, c.expected);
    }

    // Ten seconds of speech in 100 ms chunks: under a block and a chunk is
    // left for the finish.
    auto model = std::make_shared<test::FakeVoiceActivity>(loudRuns);
    LiveSilenceDetector detector(model, blocks);
    const auto speech = recording(160000, {{0, 160000}});
    for (std::size_t at = 0; at < speech.size(); at += 1600)
        detector.append(std::vector<float>(speech.begin() + long(at), speech.begin() + long(at + 1600)));
    EXPECT_LT(detector.pendingSampleCount(), 16000u + 1600u);
    EXPECT_EQ(detector.finish(160000), (std::vector<Segment>{{0, 160000}}));
}

TEST(SpeechGateTest, FailsOpen)
{
    auto factory = std::make_shared<test::FakeVoiceActivityFactory>();
    factory->rule = loudRuns;
    SpeechGate gate(factory);
    EXPECT_FALSE(gate.hasSpeech(recording(8000, {})));
    EXPECT_TRUE(gate.hasSpeech(recording(8000, {{10, 20}})));
    EXPECT_FALSE(gate.hasSpeech({}));
    EXPECT_EQ(factory->creations, 1); // made on the first check only
    EXPECT_EQ(factory->lastParameters.minSilenceMs, 400);

    auto missing = std::make_shared<test::FakeVoiceActivityFactory>();
    missing->fail = true;
    SpeechGate open(missing);
    EXPECT_TRUE(open.hasSpeech(recording(8000, {})));
    EXPECT_TRUE(open.hasSpeech(recording(8000, {})));
    EXPECT_EQ(missing->creations, 1); // not retried
}

TEST(DetectorVoiceActivityFactoryTest, TheBuildsDetectorRunsBehindThePort)
{
    DetectorVoiceActivityFactory factory;
    auto model = factory.create(VoiceActivityFactory::mainParameters());
    ASSERT_TRUE(model);
    const std::vector<float> silence(32000, 0.0f);
    EXPECT_TRUE(model->segments(silence).empty());
    EXPECT_TRUE(model->speechSamples(silence, {}, 200).empty());
    VoiceActivityFactory::Parameters invalid;
    invalid.threshold = 2.0f;
    EXPECT_FALSE(factory.create(invalid));
}

TEST(DetectorVoiceActivityFactoryTest, ASileroModelThatIsMissingOrDamagedFallsBackToTheBuildsDetector)
{
    test::TempDir dir;
    QFile damaged(dir.filePath("damaged.bin"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(2048, 'x'));
    damaged.close();
    QString folder = qEnvironmentVariable("VELM_ENGINE_DATA");
    if (folder.isEmpty())
        folder = QStringLiteral(VELM_ENGINE_DATA_DIR);
    const QString real = folder + QStringLiteral("/for-tests-silero-v6.2.0-ggml.bin");
    for (const QString& path : {dir.filePath("absent.bin"), dir.filePath("damaged.bin"), real}) {
        if (path == real && !QFile::exists(real))
            continue;
        SCOPED_TRACE(path.toStdString());
        DetectorVoiceActivityFactory factory;
        factory.useSileroModel(path);
        auto model = factory.create(VoiceActivityFactory::mainParameters());
        ASSERT_TRUE(model);
        EXPECT_TRUE(model->speechSamples(std::vector<float>(16000, 0.0f), {}, 200).empty());
    }
}

// A damaged installation without the audio processing module: the build's
// detector is not made, as when the library does not start, and the silence
// gate lets a clip through rather than drop what may be words.
TEST(DetectorVoiceActivityFactoryTest, WithoutTheAudioProcessingModuleNoDetectorIsMadeAndTheGateFailsOpen)
{
    test::TempDir dir;
    struct MissingModule {
        explicit MissingModule(const QString& path) { AudioProcessingModule::setSearchPaths({path}); }
        ~MissingModule() { AudioProcessingModule::setSearchPaths({}); }
    };
    auto factory = std::make_shared<DetectorVoiceActivityFactory>();
    {
        const MissingModule missing(dir.filePath(AudioProcessingModule::fileName()));
        EXPECT_FALSE(factory->create(VoiceActivityFactory::mainParameters()));
        SpeechGate gate(factory);
        EXPECT_TRUE(gate.hasSpeech(recording(8000, {})));
    }
    EXPECT_TRUE(factory->create(VoiceActivityFactory::mainParameters()));
}

} // namespace
} // namespace velm
