/*
 * Tests voice detection in two ways: on speech made by espeak-ng and sox, whose true position is
 * known, and on hand-written probabilities, whose segments can be worked out exactly. The suite
 * setup builds one recording of silence and two utterances and notes each extent as it appends the
 * samples. Before each fixture test, SetUp checks that the tools delivered, and otherwise skips or
 * fails with the last tool's message. Positions are sample indices, so the tolerance of 0.1 *
 * kRate means 1600 samples.
 */
#include "transcription/VoiceActivityDetector.h"
#include "transcription/WebRtcSpeechProbability.h"

#include "support/SkipOrFail.h"
#include "support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace velm;

namespace {

constexpr int kRate = 16000;

// Why the last fixture could not be made: the tool and what it said.
QString fixtureFailure;

// A tool's raw 16 kHz mono float output.
std::vector<float> rawFloats(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fixtureFailure = QStringLiteral("no output in ") + path;
        return {};
    }
    const QByteArray bytes = file.readAll();
    // The division drops an incomplete sample at the end: 10 bytes give 2 floats. The bytes are
    // copied as they are, so they must already be 32-bit floats in the machine's byte order, which
    // is what kRawFloat asks sox for.
    std::vector<float> samples(std::size_t(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

// True just for a normal exit with code 0 within 60 seconds. Any other outcome is described in
// fixtureFailure, which a later failure overwrites. The arguments go to the program without a
// shell, so a sentence with spaces stays one argument.
bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Puts error output into the same stream, so readAll() below also picks up what the tool
    // complained about.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60000);
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    fixtureFailure = program + QStringLiteral(" failed (") +
                     (process.error() == QProcess::FailedToStart ? QStringLiteral("not installed")
                                                                 : QStringLiteral("exit %1").arg(process.exitCode())) +
                     QStringLiteral("): ") + QString::fromLocal8Bit(process.readAll()).trimmed();
    return false;
}

// A raw file has no header, so this format and the reading in rawFloats must change together. sox
// applies these options to the file name that follows them, so they go right before the output
// path.
const QStringList kRawFloat = {"-t", "raw", "-r", "16000", "-c", "1", "-e", "floating-point", "-b", "32"};

// Spoken text from espeak-ng, trimmed so it starts and ends with speech.
std::vector<float> spoken(const QString& folder, const QString& name, const QString& text)
{
    const QString wav = folder + "/" + name + ".wav";
    const QString raw = folder + "/" + name + ".raw";
    if (!run("espeak-ng", {"-v", "en-us", "-s", "150", "-w", wav, text}))
        return {};
    // sox's silence effect trims the front of a clip. Reversing, trimming again and reversing back
    // does the same for the end. Without this, the quiet around the utterance would count as
    // speech in the fixture's truth.
    QStringList arguments{wav};
    arguments << kRawFloat << raw << "silence"
              << "1"
              << "0.02"
              << "0.5%"
              << "reverse"
              << "silence"
              << "1"
              << "0.02"
              << "0.5%"
              << "reverse";
    if (!run("sox", arguments))
        return {};
    return rawFloats(raw);
}

std::vector<float> synthesised(const QString& folder, const QString& name, const QStringList& effect)
{
    const QString raw = folder + "/" + name + ".raw";
    // -n means there is no input file, so the effect itself has to generate the sound and set its
    // length, as "synth 6" does for six seconds.
    QStringList arguments{"-R", "-n"}; // repeatable noise
    arguments << kRawFloat << raw << effect;
    if (!run("sox", arguments))
        return {};
    return rawFloats(raw);
}

void append(std::vector<float>& to, const std::vector<float>& part)
{
    to.insert(to.end(), part.begin(), part.end());
}

void appendSilence(std::vector<float>& to, double seconds)
{
    // 3.0 seconds become 48000 zeros; a fraction of a sample is cut off.
    to.insert(to.end(), std::size_t(seconds * kRate), 0.0f);
}

// A recording made of silence and two utterances, with the true extent of each.
struct SpeechFixture {
    std::vector<float> samples;
    // Each end is one past the last speech sample: an utterance of n samples starting at 16000 is
    // stored as 16000 to 16000 + n.
    std::vector<SpeechTimestamp> truth;
};

class VoiceActivity : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new test::TempDir;
        const QString path = folder->path();
        const auto first = spoken(path, "first", "The quick brown fox jumps over the lazy dog.");
        const auto second = spoken(path, "second", "Please send the report before Friday afternoon.");
        // Steady room-like noise: brown noise, quiet, as a fan or air conditioning gives.
        noise = synthesised(path, "noise", {"synth", "6", "brownnoise", "vol", "0.02"});
        hiss = synthesised(path, "hiss", {"synth", "6", "pinknoise", "vol", "0.01"});
        // Leaves fixture.samples empty, which SetUp takes as the sign that the tools failed.
        if (first.empty() || second.empty())
            return;
        auto& s = fixture.samples;
        appendSilence(s, 1.0);
        // Has to come before the append, while s.size() is still the index at which the utterance
        // will start.
        fixture.truth.push_back({qint64(s.size()), qint64(s.size() + first.size())});
        append(s, first);
        // Longer than kMain's 2000 ms minimum silence, so that detector must report two segments.
        // A gap below that limit would join them.
        appendSilence(s, 3.0);
        fixture.truth.push_back({qint64(s.size()), qint64(s.size() + second.size())});
        append(s, second);
        appendSilence(s, 1.0);
    }
    static void TearDownTestSuite() { delete folder; }

    void SetUp() override
    {
        // espeak-ng and sox come with scripts/install-deps: under CI a tool
        // that fails is a fault to see, not a reason to pass.
        if (fixture.samples.empty() || noise.empty() || hiss.empty())
            SKIP_OR_FAIL_UNDER_CI("the fixtures need espeak-ng and sox: " << fixtureFailure.toStdString());
    }

    // Built once for the whole suite and shared, so a test that needs altered samples works on a
    // copy, as the noise test does.
    static inline test::TempDir* folder = nullptr;
    static inline SpeechFixture fixture;
    static inline std::vector<float> noise;
    static inline std::vector<float> hiss;
};

// The two configurations the dictation engine uses: the main detector and the
// short-clip gate's.
const VoiceActivityConfig kMain{kRate, 32, 2000, 0, 0.25f};
// The values are sample rate, window in ms, minimum silence in ms, minimum speech in ms and
// threshold. With 80 ms of silence a pause between words already ends a segment, whereas kMain's
// 2000 ms bridges it.
const VoiceActivityConfig kShortClip{kRate, 32, 80, 120, 0.5f};

void expectWithin100ms(const std::vector<SpeechTimestamp>& found, const std::vector<SpeechTimestamp>& truth)
{
    // Must be fatal: with fewer segments found than expected, the loop would read past the end of
    // found.
    ASSERT_EQ(found.size(), truth.size());
    for (std::size_t i = 0; i < truth.size(); ++i) {
        EXPECT_NEAR(double(found[i].start), double(truth[i].start), 0.1 * kRate) << "segment " << i << " start";
        EXPECT_NEAR(double(found[i].end), double(truth[i].end), 0.1 * kRate) << "segment " << i << " end";
    }
}

} // namespace

TEST_F(VoiceActivity, FindsEachUtteranceWithin100Milliseconds)
{
    for (const auto& config : {kMain, kShortClip}) {
        auto detector = VoiceActivityDetector::create(config);
        ASSERT_TRUE(detector);
        const auto found = detector->voiceActivitySegments(fixture.samples);
        // The minimum silence, 80 against 2000, tells the two configurations apart here.
        if (config.minSilenceMs == kShortClip.minSilenceMs) {
            // The short-clip gate splits at pauses between words; its first
            // start and last end still match the utterances.
            ASSERT_GE(found.size(), 2u);
            EXPECT_NEAR(double(found.front().start), double(fixture.truth.front().start), 0.1 * kRate);
            EXPECT_NEAR(double(found.back().end), double(fixture.truth.back().end), 0.1 * kRate);
            for (const auto& segment : found)
                EXPECT_TRUE(segment.start >= fixture.truth[0].start - 1600 &&
                            segment.end <= fixture.truth[1].end + 1600);
        } else {
            expectWithin100ms(found, fixture.truth);
        }
    }
}

// The same detector takes four clips in a row, so nothing left over from one may turn up as speech
// in the next. An empty clip is valid input and gives an empty result.
TEST_F(VoiceActivity, FindsNothingInSilenceOrSteadyNoise)
{
    for (const auto& config : {kMain, kShortClip}) {
        auto detector = VoiceActivityDetector::create(config);
        ASSERT_TRUE(detector);
        std::vector<float> silence(5 * kRate, 0.0f);
        EXPECT_TRUE(detector->voiceActivitySegments(silence).empty());
        EXPECT_TRUE(detector->voiceActivitySegments(noise).empty()) << "brown noise " << config.threshold;
        EXPECT_TRUE(detector->voiceActivitySegments(hiss).empty()) << "pink noise " << config.threshold;
        EXPECT_TRUE(detector->voiceActivitySegments({}).empty());
    }
}

TEST_F(VoiceActivity, SpeechOverSteadyNoiseIsStillFound)
{
    std::vector<float> noisy = fixture.samples;
    // The noise lasts six seconds and is repeated by the modulo for as long as the recording runs.
    // SetUp has already ruled out an empty noise clip, which would make this a division by zero.
    for (std::size_t i = 0; i < noisy.size(); ++i)
        noisy[i] += noise[i % noise.size()];
    auto detector = VoiceActivityDetector::create(kMain);
    ASSERT_TRUE(detector);
    const auto found = detector->voiceActivitySegments(noisy);
    ASSERT_EQ(found.size(), 2u);
    // The start of the first and the end of the second utterance are held to the tolerance; the
    // edges around the middle pause are left open.
    EXPECT_NEAR(double(found[0].start), double(fixture.truth[0].start), 0.1 * kRate);
    EXPECT_NEAR(double(found[1].end), double(fixture.truth[1].end), 0.1 * kRate);
}

// Each refused case changes one value of kShortClip: a zero window, a zero rate, a threshold above
// 1 or below 0, and an unsupported rate. The last line shows that the unchanged values do give a
// detector, so the changed one is what was refused.
TEST(VoiceActivityConfigTest, InvalidConfigurationsGiveNoDetector)
{
    EXPECT_FALSE(VoiceActivityDetector::create({kRate, 0, 80, 120, 0.5f}));
    EXPECT_FALSE(VoiceActivityDetector::create({0, 32, 80, 120, 0.5f}));
    EXPECT_FALSE(VoiceActivityDetector::create({kRate, 32, 80, 120, 1.5f}));
    EXPECT_FALSE(VoiceActivityDetector::create({kRate, 32, 80, 120, -0.1f}));
    EXPECT_FALSE(VoiceActivityDetector::create({11025, 32, 80, 120, 0.5f})); // a rate the backend does not take
    EXPECT_TRUE(VoiceActivityDetector::create(kShortClip));
}

TEST(VoiceActivityConfigTest, SileroDetectorNeedsWhisperAndItsModelFile)
{
    // scripts/engine-check runs it on real speech where whisper.cpp is present.
    EXPECT_FALSE(VoiceActivityDetector::createSilero({11025, 32, 80, 120, 0.5f}, QStringLiteral("silero.bin")));
    // kShortClip is a valid configuration, so its values cannot be the reason for this refusal.
    EXPECT_FALSE(VoiceActivityDetector::createSilero(kShortClip, QStringLiteral("/nonexistent/silero.bin")));
}

TEST(VoiceActivitySegmentation, HysteresisMinimumSilenceAndMinimumSpeech)
{
    // 16000 samples per second * 0.032 s = 512.
    const int window = 512; // 32 ms
    // Speech from window 2 to 9 with a two-window dip, then a one-window blip.
    std::vector<float> p{0, 0, .9f, .9f, .05f, .05f, .9f, .9f, .9f, .9f};
    p.resize(30, 0.0f);
    p[22] = .9f;
    // The dip in windows 4 and 5 lasts 64 ms, less than the 200 ms minimum, so it is bridged. The
    // gap from window 10 to 22 lasts 384 ms and separates the blip, which a minimum speech of 0
    // lets through.
    const auto merged = VoiceActivityDetector::segmentsFromProbabilities(p, {kRate, 32, 200, 0, 0.5f}, 30 * window);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0], (SpeechTimestamp{2 * window, 10 * window}));
    EXPECT_EQ(merged[1], (SpeechTimestamp{22 * window, 23 * window}));
    // With the minimum silence at 64 ms, the dip is exactly long enough, so reaching the limit
    // already splits: windows 2 to 4, 6 to 10 and the blip.
    const auto split = VoiceActivityDetector::segmentsFromProbabilities(p, {kRate, 32, 64, 0, 0.5f}, 30 * window);
    ASSERT_EQ(split.size(), 3u);
    EXPECT_EQ(split[0], (SpeechTimestamp{2 * window, 4 * window}));
    // The blip lasts 32 ms, below the 120 ms minimum speech, and is dropped; the bridged segment
    // of 8 windows lasts 256 ms and stays.
    const auto longOnly = VoiceActivityDetector::segmentsFromProbabilities(p, {kRate, 32, 200, 120, 0.5f}, 30 * window);
    ASSERT_EQ(longOnly.size(), 1u);
    // A clip that ends in speech closes at its last sample.
    const auto open = VoiceActivityDetector::segmentsFromProbabilities({0, .9f, .9f}, {kRate, 32, 200, 0, 0.5f}, 1400);
    ASSERT_EQ(open.size(), 1u);
    // Three windows would end at 1536, but the clip has 1400 samples, so the end is held to the
    // clip's length.
    EXPECT_EQ(open[0].end, 1400);
}

TEST(VoiceActivitySegmentation, SpeechSamplesArePaddedAndClipped)
{
    std::vector<float> samples(16000);
    // Each sample holds its own index, so a value in the output tells where it was copied from.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(i);
    const auto speech = VoiceActivityDetector::speechSamples(samples, {{100, 200}, {15990, 16000}}, 10);
    // 100 to 200 widens to -60 to 360 and is cut to 0 to 360, which is 360 samples. 15990 to 16000
    // widens to 15830 to 16160 and is cut at 16000, which is 170. The second piece therefore
    // starts at output index 360.
    ASSERT_EQ(speech.size(), 360u + 170u); // 160 padding each side, clipped at both ends
    EXPECT_EQ(speech.front(), 0.0f);
    EXPECT_EQ(speech[359], 359.0f);
    EXPECT_EQ(speech[360], 15830.0f);
    EXPECT_EQ(speech.back(), 15999.0f);
}
