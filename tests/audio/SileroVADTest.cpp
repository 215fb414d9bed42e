// The bridge to the native diarization library: detector creation, spans,
// release and re-creation, cutting out speech, and the processor choices.
#include "support/TempDir.h"

#include "audio/ComputeUnits.h"
#include "audio/SileroVAD.h"
#include "audio/VelmodiarizeError.h"
#include "audio/WavIO.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velm;

namespace {

// The folder is a string literal defined at build time and joined to the file name by the
// compiler. An empty result means that the weights are absent.
QString weightsPath()
{
    const QString path = QStringLiteral(VELMODIARIZE_TEST_DATA "/engines/for-tests-silero-v6.2.0-ggml.bin");
    return QFile::exists(path) ? path : QString();
}

// Declares the variable in the calling test and leaves that test when the file is missing, so it
// has to stand directly in a test body. Checks placed before it run even without the weights.
#define REQUIRE_WEIGHTS(name)                                                                                          \
    const QString name = weightsPath();                                                                                \
    if (name.isEmpty())                                                                                                \
    GTEST_SKIP() << "Silero weights for tests are absent"

// The numbers are the sample rate, the window, the shortest silence and the shortest speech, the
// last three in milliseconds.
std::unique_ptr<SileroVAD> detector(const QString& path, float threshold = 0.5f)
{
    return SileroVAD::create(path, 16000, 32, 160, 96, threshold);
}

// Runs the call and returns the kind of error it threw. If nothing is thrown, the test is marked
// as failed and the returned kind is a mere filler; exceptions of other types pass through.
VelmodiarizeError::Kind failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const VelmodiarizeError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no error";
    return VelmodiarizeError::Kind::invalidConfig;
}

} // namespace

TEST(SileroVADTest, CreationChecksItsArgumentsFirst)
{
    test::TempDir folder;
    testing::internal::CaptureStderr();
    EXPECT_EQ(detector(folder.filePath("missing.bin")), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a missing model never reaches the library";

    REQUIRE_WEIGHTS(weights);
    EXPECT_NE(detector(weights, 0.0f), nullptr);
    EXPECT_NE(detector(weights, 1.0f), nullptr);
    // NaN is in the list because every ordered comparison with it is false, so a check for "below
    // 0 or above 1" alone would let it pass.
    for (float bad : {1.0001f, -0.1f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(detector(weights, bad), nullptr) << bad;
    EXPECT_EQ(SileroVAD::create(weights, 0, 32, 160, 96, 0.5f), nullptr);
    EXPECT_EQ(SileroVAD::create(weights, 16000, 0, 160, 96, 0.5f), nullptr);
    testing::internal::CaptureStderr();
    // A rate of 8000 is refused with a message from the library on stderr, where the missing file
    // above was turned away silently.
    EXPECT_EQ(SileroVAD::create(weights, 8000, 32, 160, 96, 0.5f), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Velmodiarize error: "), std::string::npos);
    const QString damaged = folder.write(QStringLiteral("damaged.bin"), QByteArray("ggml"));
    testing::internal::CaptureStderr();
    // The capture keeps the library's complaint about the four-byte file out of the test output.
    // Its text is not checked, but the capture still has to be ended.
    EXPECT_EQ(detector(damaged), nullptr);
    testing::internal::GetCapturedStderr();
}

TEST(SileroVADTest, WritesTheTwentyKeyConfiguration)
{
    REQUIRE_WEIGHTS(weights);
    // 0.25 is exact in binary, so it passes from float through JSON to double unchanged and can be
    // compared with EXPECT_EQ below.
    const auto vad = SileroVAD::create(weights, 16000, 32, 160, 96, 0.25f);
    ASSERT_NE(vad, nullptr);
    const QJsonObject config = QJsonDocument::fromJson(vad->configurationJSON()).object();
    EXPECT_EQ(config.size(), 20);
    EXPECT_EQ(config.value("VAD_MODEL_PATH").toString(), weights);
    EXPECT_EQ(config.value("VAD_COMPUTE_UNITS").toString(), "cpu_and_ane");
    EXPECT_EQ(config.value("VAD_WINDOW_SIZE_MS").toInt(), 32);
    EXPECT_EQ(config.value("VAD_MIN_SILENCE_DURATION_MS").toInt(), 160);
    EXPECT_EQ(config.value("VAD_MIN_SPEECH_DURATION_MS").toInt(), 96);
    EXPECT_EQ(config.value("VAD_THRESHOLD").toDouble(), 0.25);
    EXPECT_EQ(config.value("VAD_OR_SEG").toString(), "VAD");
    EXPECT_EQ(config.value("CLUSTERING_TYPE").toString(), "NMESC");
    EXPECT_EQ(config.value("EMBEDDING_MODEL_PATH").toString(), "");
    EXPECT_EQ(config.value("MIN_SEGMENT_LENGTH").toDouble(), 0.25);
}

TEST(SileroVADTest, FindsSpeechAndSurvivesReleaseAndRecreation)
{
    REQUIRE_WEIGHTS(weights);
    test::TempDir folder;
    const QString copy = folder.filePath(SileroVAD::modelFileName());
    // Works on a copy because the test later deletes the model file, and the weights are shared
    // with the other tests.
    ASSERT_TRUE(QFile::copy(weights, copy));
    const auto vad = detector(SileroVAD::modelPath(folder.path()));
    ASSERT_NE(vad, nullptr);
    const auto jfk = WavIO::readSamples(QStringLiteral(VELMODIARIZE_TEST_DATA "/engines/jfk.wav"));
    ASSERT_TRUE(jfk.has_value());

    const std::vector<SpeechSpan> spans = vad->voiceActivitySegments(*jfk);
    ASSERT_GE(spans.size(), 4u);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        EXPECT_LT(spans[i].start, spans[i].end);
        if (i > 0) {
            // A span may begin exactly where the one before it ends, but the two may not overlap.
            EXPECT_LE(spans[i - 1].end, spans[i].start);
        }
    }
    EXPECT_EQ(vad->voiceActivitySegments(*jfk), spans) << "each call starts afresh";

    vad->release();
    // A second release must do nothing.
    vad->release();
    // Empty input is answered without a context, whereas real samples after release() throw until
    // ensureContext() has loaded the model again.
    EXPECT_TRUE(vad->voiceActivitySegments({}).empty());
    EXPECT_EQ(failureOf([&] { vad->voiceActivitySegments(*jfk); }), VelmodiarizeError::Kind::modelUnavailable);
    vad->ensureContext();
    EXPECT_EQ(vad->voiceActivitySegments(*jfk), spans);

    vad->release();
    // ensureContext() has to read the file again after release(), so deleting it makes the reload
    // fail. Without the release() above there would still be a context to use.
    ASSERT_TRUE(QFile::remove(copy));
    testing::internal::CaptureStderr();
    EXPECT_EQ(failureOf([&] { vad->ensureContext(); }), VelmodiarizeError::Kind::contextCreationFailed);
    testing::internal::GetCapturedStderr();
}

TEST(SileroVADTest, CutsOutPaddedSpeechOnce)
{
    REQUIRE_WEIGHTS(weights);
    const auto vad = detector(weights);
    ASSERT_NE(vad, nullptr);
    std::vector<float> samples(10000);
    // Each sample holds its own index, so the output shows where it was cut from. A float
    // represents whole numbers of this size exactly.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(i);
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<SpeechSpan> spans;
        int paddingMs;
        std::size_t first, count;
    };
    // At 16000 samples per second, 200 ms are 3200 samples. In the first case the spans grow to
    // 0–5200 and 800–10000 once clipped; the second adds only what lies after 5200, so the result
    // is all 10000 samples, each once. The largest int of milliseconds, times 16, no longer fits
    // in 32 bits, yet must simply clip to the whole input.
    const std::vector<Case> cases = {
        {"overlapping padded spans, clipped", {{1000, 2000}, {4000, 9000}}, 200, 0, 10000},
        {"no padding", {{1000, 2000}}, 0, 1000, 1000},
        {"a span wholly before the cursor adds nothing", {{1000, 3000}, {1500, 2500}}, 0, 1000, 2000},
        {"no spans", {}, 200, 0, 0},
        {"non-finite bounds are skipped", {{-inf, 50}, {100, 200}, {300, inf}}, 0, 100, 100},
        {"huge padding does not overflow", {{100, 200}}, std::numeric_limits<int>::max(), 0, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> speech = vad->speechSamples(samples, c.spans, c.paddingMs);
        ASSERT_EQ(speech.size(), c.count);
        for (std::size_t i = 0; i < speech.size(); ++i)
            ASSERT_EQ(speech[i], float(c.first + i));
    }
}

TEST(SileroVADTest, ComputeUnitsAndErrors)
{
    // Each value must survive the way to its text and back. The text is matched by exact case, so
    // "CPU_ONLY" is unknown.
    for (ComputeUnits units : kAllComputeUnits)
        EXPECT_EQ(computeUnitsFromRawValue(rawValue(units)), units);
    EXPECT_EQ(rawValue(ComputeUnits::cpuAndANE), "cpu_and_ane");
    EXPECT_EQ(computeUnitsFromRawValue("CPU_ONLY"), std::nullopt);
    EXPECT_EQ(VelmodiarizeError(VelmodiarizeError::Kind::modelUnavailable),
              VelmodiarizeError(VelmodiarizeError::Kind::modelUnavailable));
    EXPECT_FALSE(VelmodiarizeError(VelmodiarizeError::Kind::modelUnavailable) ==
                 VelmodiarizeError(VelmodiarizeError::Kind::invalidConfig));
}

TEST(SileroVADTest, AStreamReadInPiecesFindsWhatFreshScansFind)
{
    REQUIRE_WEIGHTS(weights);
    // The meeting transcriber's settings: it scans again from the end of the
    // last settled run, from a second before the previous end, or from where
    // a chunk was cut, each time with a fresh detector over the rest; the
    // stream reads the audio once and answers the same from its probabilities.
    const auto fresh = SileroVAD::create(weights, 16000, 32, 400, 120, 0.25f);
    // Has the same settings as `fresh`, so a difference between their results comes from the way
    // the audio is read.
    const auto stream = SileroVAD::create(weights, 16000, 32, 400, 120, 0.25f);
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(stream, nullptr);
    const auto jfk = WavIO::readSamples(QStringLiteral(VELMODIARIZE_TEST_DATA "/engines/jfk.wav"));
    ASSERT_TRUE(jfk.has_value());
    const std::vector<float>& audio = *jfk;
    const std::size_t window = std::size_t(stream->windowSamples());
    // 32 ms at 16000 samples per second.
    ASSERT_EQ(window, 512u);

    // In pieces of 16 windows, as the recording grows, after a first stream
    // that is abandoned.
    ASSERT_EQ(stream->streamProbabilities(std::span(audio).subspan(0, 20 * window), true).size(), 20u);
    std::vector<float> probabilities;
    for (std::size_t at = 0; at + window <= audio.size(); at += 16 * window) {
        // A piece must be a whole number of windows, so the last is rounded down: with 1300
        // samples left, 1024 are read and 276 remain without a probability.
        const std::size_t length = std::min(16 * window, (audio.size() - at) / window * window);
        const auto piece = stream->streamProbabilities(std::span(audio).subspan(at, length), at == 0);
        ASSERT_EQ(piece.size(), length / window);
        probabilities.insert(probabilities.end(), piece.begin(), piece.end());
    }
    // Takes the full sample count, because the probabilities alone don't show the samples left
    // over after the last whole window.
    EXPECT_EQ(stream->segmentsOfProbabilities(probabilities, qint64(audio.size())), fresh->voiceActivitySegments(audio))
        << "from the start, the stream is one query read in pieces";

    struct Case {
        const char* name;
        double fromSeconds;
    };
    const std::vector<Case> cases = {
        {"in the first pause", 0.1},
        {"in the pause after the first phrase", 2.8},
        {"in a later pause", 5.0},
        {"in the last pause", 7.9},
        {"off the window grid", 2.8321},
        {"a cut inside speech", 1.0},
        {"a cut inside a later phrase", 6.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 from = qint64(c.fromSeconds * 16000);
        const std::vector<SpeechSpan> expected =
            fresh->voiceActivitySegments(std::span(audio).subspan(std::size_t(from)));
        // Rounds up to the first window that begins at or after the cut. For 2.8321 s, `from` is
        // 45313 and the result is window 89, which begins at sample 45568. Rounding down would
        // bring in sound from before the cut.
        const qint64 first = (from + qint64(window) - 1) / qint64(window);
        const std::vector<SpeechSpan> found = stream->segmentsOfProbabilities(
            std::span(probabilities).subspan(std::size_t(first)), qint64(audio.size()) - first * qint64(window));
        // An ASSERT, since the loop below uses the same index for both lists.
        ASSERT_EQ(found.size(), expected.size()) << "the same pauses part the speech";
        for (std::size_t i = 0; i < found.size(); ++i) {
            // Found spans count from the window's start and expected ones from the cut, so the
            // distance between the two is added: 45568 - 45313 = 255 samples in the example above.
            const double start = double(found[i].start) + double(first * qint64(window) - from);
            const double end = double(found[i].end) + double(first * qint64(window) - from);
            // The same runs; their bounds move by the grid's offset and by
            // the few windows a fresh detector takes to settle.
            EXPECT_NEAR(start, double(expected[i].start), 3.0 * double(window)) << i;
            // Three windows are 1536 samples, or 96 ms.
            EXPECT_NEAR(end, double(expected[i].end), 3.0 * double(window)) << i;
        }
    }
}
