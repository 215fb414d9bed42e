/*
 * Drives two live-decoding adapters from the outside: a port that matches audio against what it
 * was fed before handing back an engine decode, and a factory whose stream turns yielded samples
 * into text updates. In the first test, token counts and ids reveal which call decoded how much.
 * In the second, callbacks in the settings write to locals of the test while the stream goes
 * through start, yield and stop. Those locals are captured by reference and declared before the
 * stream, so they outlive it.
 */
#include "dictation/CohereConformerStreamFactory.h"
#include "dictation/VelmovocabLiveDecodePort.h"

#include "support/EventLoop.h"
#include "support/TaskOutcome.h"
#include "transcription/VelmovocabLiveDecode.h"
#include "util/UserDefaults.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::waitForValue;
using test::waitUntil;

/// Decodes to one token per 1000 fed samples.
class CountingIncrementalDecode final : public IncrementalAudioDecode {
public:
    void feed(const std::vector<float>& samples) override { fed += samples.size(); }
    PhonemeDecode finish(const std::vector<float>& audio) override
    {
        PhonemeDecode decoded;
        // Token 7 marks a final decode and token 3 a snapshot, so comparing ids shows which call
        // answered.
        decoded.tokenIds.assign(audio.size() / 1000, 7);
        return decoded;
    }
    PhonemeDecode snapshot(qint64 startSample, qint64 endSample) override
    {
        PhonemeDecode decoded;
        // Integer division drops a remainder: a span of 2000 samples gives 2 tokens, and 2999
        // would too.
        decoded.tokenIds.assign(std::size_t((endSample - startSample) / 1000), 3);
        return decoded;
    }
    std::size_t fed = 0;
};

TEST(VelmovocabLiveDecodePortTest, ResultsCarryTheEnginesDecodeOnlyForTheFedAudio)
{
    auto decode = std::make_shared<VelmovocabLiveDecode>(std::make_unique<CountingIncrementalDecode>());
    VelmovocabLiveDecodePort port(decode);
    const std::vector<float> audio(4000, 0.0f); // exact at the decode's 16-bit precision
    port.append(audio);

    const auto finished = waitForValue(port.finish(audio));
    ASSERT_NE(VelmovocabLiveDecodePort::phonemeDecode(finished), nullptr);
    EXPECT_EQ(VelmovocabLiveDecodePort::phonemeDecode(finished)->tokenIds.size(), 4u);

    const std::vector<float> stretch(audio.begin() + 1000, audio.begin() + 3000);
    const auto snapshot = waitForValue(port.snapshot(stretch, 1000));
    ASSERT_NE(VelmovocabLiveDecodePort::phonemeDecode(snapshot), nullptr);
    EXPECT_EQ(VelmovocabLiveDecodePort::phonemeDecode(snapshot)->tokenIds, std::vector<int>(2, 3));

    // Audio that is not what was fed decodes to nothing.
    EXPECT_EQ(waitForValue(port.snapshot(std::vector<float>(2000, 0.9f), 1000)), nullptr);
    // The length equals the 4000 samples fed, so only the differing values can turn the result
    // into null.
    EXPECT_EQ(waitForValue(port.finish(std::vector<float>(4000, 0.9f))), nullptr);
}

TEST(CohereConformerStreamFactoryTest, StreamDecodesThroughTheSettingsAndStopsCleanly)
{
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    CohereConformerStreamFactory factory(defaults, nullptr);
    ConformerStreamSettings settings;
    settings.modelId = "cohere-transcribe-q4";
    settings.language = "en";
    settings.languages = {"de", "en"};
    std::vector<std::pair<std::size_t, qint64>> windows;
    settings.decode = [&](std::vector<float> window, std::optional<QString> language,
                          qint64 startSample) -> QCoro::Task<DecodedStreamWindow> {
        windows.emplace_back(window.size(), startSample);
        // Passes for "en" and for no language at all, since an empty optional differs from any
        // value.
        EXPECT_NE(language, QStringLiteral("de"));
        DecodedStreamWindow decoded;
        decoded.text = "hello world";
        decoded.words = {{"hello", 0.1f, 0.4f, 1.0f}, {"world", 0.5f, 0.9f, 1.0f}};
        co_return decoded;
    };
    int speechChecks = 0;
    settings.hasSpeech = [&](const std::vector<float>&) {
        ++speechChecks;
        return true;
    };
    QString shown;
    settings.onUpdate = [&](QString confirmed, QString hypothesis, QList<RecordingSegment>) {
        shown = confirmed + "|" + hypothesis;
    };
    auto stream = factory.create(std::move(settings));
    stream->start();
    for (int i = 0; i < 30; ++i)
        stream->yield(std::vector<float>(1600, 0.1f)); // 3 s in 100 ms chunks
    // Joining both parts with a bar lets the text count whether it is confirmed or still a
    // hypothesis.
    ASSERT_TRUE(waitUntil([&] { return shown.contains("hello world"); }, 5000));
    EXPECT_GE(speechChecks, 1);
    ASSERT_FALSE(windows.empty());
    EXPECT_EQ(windows.front().second, 0);
    waitForValue([](ConformerRealtimeStream& s) -> QCoro::Task<int> {
        co_await s.stop();
        co_return 0;
    }(*stream));
    // Counted once the stop has finished, so a pass started by the later 32000 samples would show
    // as a difference.
    const auto passes = windows.size();
    stream->yield(std::vector<float>(32000, 0.1f)); // ignored after the stop
    test::spinFor(50);
    EXPECT_EQ(windows.size(), passes);
}

} // namespace
} // namespace velm
