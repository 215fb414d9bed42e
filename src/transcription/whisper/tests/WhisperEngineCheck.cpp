// The whisper.cpp shim against the real library, with the engine test data
// (a vocabulary-only model: it loads and runs, its text is meaningless).
#include "transcription/whisper/WhisperEngine.h"

#include "transcription/VoiceActivityDetector.h"

#include <whisper.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

using namespace velm;

namespace {

// Takes the folder from VELM_ENGINE_DATA and falls back to the working directory when the variable
// is unset, so the tests then have to be started from the folder that holds the data.
QString dataFile(const char* name)
{
    const char* folder = std::getenv("VELM_ENGINE_DATA");
    return QString::fromUtf8(folder ? folder : ".") + QLatin1Char('/') + QLatin1String(name);
}

// jfk.wav: 16 kHz mono 16-bit PCM after a 44-byte header.
std::vector<float> jfkSamples()
{
    // A file that cannot be opened leaves `bytes` empty; the loop below then never starts and the
    // callers get no samples, which the size assertion in the run test turns into a failure.
    std::ifstream file(dataFile("jfk.wav").toStdString(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<float> samples;
    // The test on i + 1 drops a lone trailing byte, so no read goes past the end.
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
        // The low byte comes first. The casts to uint8_t keep a negative char from sign-extending
        // over the high byte: 0x00 0x80 combine to 0x8000, which is -32768 as int16_t and -1.0
        // after the division.
        const auto value = std::int16_t(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8));
        samples.push_back(float(value) / 32768.0f);
    }
    return samples;
}

} // namespace

TEST(WhisperEngineCheck, LoadsTheModelWithAndWithoutFlashAttentionAndRefusesAMissingFile)
{
    ASSERT_TRUE(isWhisperLibraryBuilt());
    auto loader = defaultWhisperLoader();
    loader->installAbortHandler(nullptr);
    // The engine is a temporary, destroyed at the end of the statement, so the first model is
    // released before the next one loads.
    EXPECT_TRUE(loader->load(dataFile("for-tests-ggml-tiny.bin"), loader->defaultFlashAttention()));
    EXPECT_TRUE(loader->load(dataFile("for-tests-ggml-tiny.en.bin"), false));
    EXPECT_FALSE(loader->load(dataFile("no-such-model.bin"), true));
}

TEST(WhisperEngineCheck, RunsOnSpeechAndReadsSegmentsAndTokens)
{
    auto loader = defaultWhisperLoader();
    auto engine = loader->load(dataFile("for-tests-ggml-tiny.en.bin"), false);
    ASSERT_TRUE(engine);
    const std::vector<float> samples = jfkSamples();
    // At 16 kHz this asks for more than 10.6 seconds of audio, which also catches a missing or
    // truncated recording before the model runs.
    ASSERT_GT(samples.size(), 170000u);
    WhisperRunParams params;
    params.language = "en";
    params.initialPrompt = "Hello.";
    params.threads = 2;
    params.tokenTimestamps = true;
    std::vector<int> progress;
    // The callback writes to a local by reference, so `progress` has to outlive the run. The
    // number of reports is only printed, not asserted.
    params.progress = [&](int percent) { progress.push_back(percent); };
    ASSERT_EQ(engine->run(params, samples.data(), int(samples.size())), 0);
    EXPECT_GT(engine->endOfTextToken(), 0);
    const int segments = engine->segmentCount();
    // Zero segments pass as well, since this model's output means nothing; the loop below is then
    // skipped and only the calls before it are checked.
    EXPECT_GE(segments, 0);
    for (int s = 0; s < segments; ++s) {
        EXPECT_LE(engine->segmentStart(s), engine->segmentEnd(s));
        (void)engine->segmentText(s);
        for (int t = 0; t < engine->tokenCount(s); ++t) {
            const WhisperToken token = engine->token(s, t);
            EXPECT_TRUE(token.text.has_value());
        }
    }
    std::printf("engine-check: whisper run gave %d segments, %zu progress reports\n", segments, progress.size());
}

TEST(WhisperEngineCheck, SileroVoiceDetectionFindsTheSpeechTheLibrarySegments)
{
    EXPECT_FALSE(loadWhisperSileroModel(dataFile("no-such-model.bin")));
    auto model = loadWhisperSileroModel(dataFile("for-tests-silero-v6.2.0-ggml.bin"), 2);
    ASSERT_TRUE(model);
    const std::vector<float> samples = jfkSamples();
    const std::vector<float> probabilities = model->probabilities(samples.data(), samples.size(), 512);
    // Rounds up so that a partial last window counts: 1000 samples would give 1511 / 512 = 2
    // windows.
    ASSERT_EQ(probabilities.size(), (samples.size() + 511) / 512);
    // 20 ms windows: one value per whole or partial window.
    EXPECT_EQ(model->probabilities(samples.data(), samples.size(), 320).size(), (samples.size() + 319) / 320);

    // The library's own segmentation of the same recording, with its defaults.
    whisper_vad_context_params contextParams = whisper_vad_default_context_params();
    contextParams.use_gpu = false;
    whisper_vad_context* context = whisper_vad_init_from_file_with_params(
        dataFile("for-tests-silero-v6.2.0-ggml.bin").toUtf8().constData(), contextParams);
    ASSERT_TRUE(context);
    whisper_vad_segments* segments =
        whisper_vad_segments_from_samples(context, whisper_vad_default_params(), samples.data(), int(samples.size()));
    ASSERT_TRUE(segments);
    const int count = whisper_vad_segments_n_segments(segments);
    // This count belongs to this recording with the library's default parameters; changing either
    // can change it.
    EXPECT_EQ(count, 4);
    double speechMean = 0, speechWindows = 0;
    std::vector<bool> inSpeech(probabilities.size(), false);
    // Each segment is mapped to the 512-sample windows used for `probabilities`, so both sides
    // share one index. A time of 100 is 1 second, or 16000 samples, and 16000 / 512 truncates to
    // window 31.
    for (int s = 0; s < count; ++s) {
        // Segment times are hundredths of a second.
        const auto first = std::size_t(whisper_vad_segments_get_segment_t0(segments, s) / 100.0 * 16000 / 512);
        // Clamped because a segment may end at or after the last window, and `w` indexes both
        // vectors.
        const auto last = std::min(probabilities.size(),
                                   std::size_t(whisper_vad_segments_get_segment_t1(segments, s) / 100.0 * 16000 / 512));
        for (std::size_t w = first; w < last; ++w) {
            speechMean += probabilities[w];
            ++speechWindows;
            inSpeech[w] = true;
        }
    }
    // These are C objects with no owner to release them; `count` and the flags in `inSpeech` are
    // copies and stay usable afterwards.
    whisper_vad_free_segments(segments);
    whisper_vad_free(context);
    double restMean = 0, restWindows = 0;
    for (std::size_t w = 0; w < probabilities.size(); ++w) {
        if (!inSpeech[w]) {
            restMean += probabilities[w];
            ++restWindows;
        }
    }
    // The lower bound of 1 avoids dividing by zero when no window fell into the group, leaving its
    // mean at 0.
    speechMean /= std::max(1.0, speechWindows);
    restMean /= std::max(1.0, restWindows);
    std::printf("engine-check: Silero mean probability %.2f in %d speech segments, %.2f elsewhere\n", speechMean, count,
                restMean);
    // Two conditions are needed: the first wants high values in speech, the second a clear gap, so
    // a model that answers high everywhere fails.
    EXPECT_GT(speechMean, 0.6);
    EXPECT_LT(restMean, speechMean - 0.3);
}
