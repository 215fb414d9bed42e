// The whisper.cpp shim against the real library, with the engine test data
// (a vocabulary-only model: it loads and runs, its text is meaningless).
#include "transcription/whisper/WhisperEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

using namespace velm;

namespace {

QString dataFile(const char* name)
{
    const char* folder = std::getenv("VELM_ENGINE_DATA");
    return QString::fromUtf8(folder ? folder : ".") + QLatin1Char('/') + QLatin1String(name);
}

// jfk.wav: 16 kHz mono 16-bit PCM after a 44-byte header.
std::vector<float> jfkSamples()
{
    std::ifstream file(dataFile("jfk.wav").toStdString(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<float> samples;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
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
    ASSERT_GT(samples.size(), 170000u);
    WhisperRunParams params;
    params.language = "en";
    params.initialPrompt = "Hello.";
    params.threads = 2;
    params.tokenTimestamps = true;
    std::vector<int> progress;
    params.progress = [&](int percent) { progress.push_back(percent); };
    ASSERT_EQ(engine->run(params, samples.data(), int(samples.size())), 0);
    EXPECT_GT(engine->endOfTextToken(), 0);
    const int segments = engine->segmentCount();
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
