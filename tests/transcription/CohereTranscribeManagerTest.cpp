/*
 * Checks the language helpers and the transcription paths of the manager with a scripted model in
 * place of a real one. ScriptedLoader hands the manager the same recogniser that the test holds,
 * so the test can read which language or candidates arrived and can block a running job through
 * release and started. errorCode turns a failed task into its number, for the manager that has no
 * loader.
 */
#include "transcription/CohereTranscribeManager.h"

#include "support/EventLoop.h"
#include "support/TaskOutcome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace velm;

namespace {

class ScriptedRecogniser final : public ConformerRecogniser {
public:
    QList<LanguageScore> scores;
    QStringList lastCandidates;
    QString lastLanguage;
    // Atomic because generate() runs on a worker thread while the test changes and reads the flags
    // on its own. Starts as true so that a job runs straight through unless a test blocks it.
    std::atomic<bool> release{true};
    std::atomic<bool> started{false};

    QList<LanguageScore> languageScores(const std::vector<float>&, const QStringList& candidates) override
    {
        lastCandidates = candidates;
        return scores;
    }
    ConformerOutput generate(const std::vector<float>&, const QString& language, bool, int) override
    {
        // Set before the wait, so a test that sees it knows the job is inside the model. The loop
        // then holds the worker until release is set; on the test's own thread it would never end.
        started = true;
        while (!release)
            std::this_thread::yield();
        lastLanguage = language;
        return {QStringLiteral("text"), {{QStringLiteral("text"), 2.59, 4.99}}, {}, {}, {}, 3, 0.1};
    }
    ConformerOutput transcribeDetectingLanguage(const std::vector<float>&, const QStringList& candidates,
                                                const QMap<QString, float>&, bool, int) override
    {
        lastCandidates = candidates;
        return {QStringLiteral("bonjour"), {}, QStringLiteral("fr"), std::nullopt, std::nullopt, 1, 0.1};
    }
    std::unique_ptr<ConformerIncrementalGenerate> makeIncrementalGenerate(const QString&, bool, int) override
    {
        return nullptr; // these tests make no live long form
    }
};

class ScriptedLoader final : public ConformerLoader {
public:
    std::shared_ptr<ScriptedRecogniser> recogniser = std::make_shared<ScriptedRecogniser>();
    int loads = 0;
    std::shared_ptr<ConformerRecogniser> load(const QString&) override
    {
        ++loads;
        return recogniser;
    }
};

// Waits for the task and gives 0 on success or the code of the Error it threw. An exception of
// another type is not caught here and reaches the test.
template <typename T> int errorCode(QCoro::Task<T> task)
{
    auto outcome = test::waitForOutcome(std::move(task));
    auto* error = std::get_if<std::exception_ptr>(&outcome);
    if (!error)
        return 0;
    try {
        std::rethrow_exception(*error);
    } catch (const Error& e) {
        return e.code();
    }
    return -1;
}

} // namespace

TEST(CohereTranscribeManager, LanguagesCandidatesAndPrior)
{
    EXPECT_EQ(CohereTranscribeManager::languageIds().size(), 16);
    EXPECT_EQ(CohereTranscribeManager::supportedCodes().size(), 14);
    // Regional variants shrink to their base code, unknown codes drop out, duplicates merge and
    // the result is sorted: "zh-TW", "ar" becomes "ar", "zh".
    EXPECT_EQ(CohereTranscribeManager::prepareCandidates({"en-UK", "en", "xx"}), QStringList{"en"});
    EXPECT_EQ(CohereTranscribeManager::prepareCandidates({"zh-TW", "ar"}), (QStringList{"ar", "zh"}));
    const auto prior = CohereTranscribeManager::preparePrior({{"en-UK", -1.0f}, {"xx", -2.0f}});
    EXPECT_EQ(prior, (QMap<QString, float>{{"en", -1.0f}}));
}

TEST(CohereTranscribeManager, PosteriorOverScores)
{
    EXPECT_FALSE(CohereTranscribeManager::posterior({}, {}));
    const auto single = CohereTranscribeManager::posterior({{"en", 0.3f}}, {});
    ASSERT_TRUE(single);
    EXPECT_FLOAT_EQ(single->probability, 1.0f);
    EXPECT_NEAR(single->logPosteriors.value("en"), 0.0f, 1e-6);
    // A zero score counts as 1e-6; the prior can outweigh a score.
    const auto weighted =
        CohereTranscribeManager::posterior({{"en", 0.6f}, {"fr", 0.4f}, {"de", 0.0f}}, {{"fr", 1.0f}});
    ASSERT_TRUE(weighted);
    // Without the prior en would win with 0.6 to 0.4. The prior is added to the log score, which
    // multiplies fr by e to about 1.087, so its share is 1.087 / (0.6 + 1.087 + 0.000001), about
    // 0.644.
    EXPECT_EQ(weighted->language, "fr");
    const float en = std::log(0.6f), fr = std::log(0.4f) + 1.0f, de = std::log(0.000001f);
    EXPECT_NEAR(weighted->probability, std::exp(fr) / (std::exp(en) + std::exp(fr) + std::exp(de)), 1e-5);
}

TEST(CohereTranscribeManager, EveryOperationFailsWithTheAppleSiliconErrorHere)
{
    CohereTranscribeManager manager;
    const std::vector<float> samples(16000, 0.0f);
    EXPECT_EQ(errorCode([&]() -> QCoro::Task<bool> {
                  co_await manager.loadModel("cohere-transcribe-q4");
                  co_return true;
              }()),
              6);
    EXPECT_EQ(errorCode(manager.transcribe("cohere-transcribe-q4", samples, "en", nullptr)), 6);
    EXPECT_EQ(errorCode(manager.transcribeDetectingLanguage("cohere-transcribe-q4", samples, {}, {})), 6);
    EXPECT_EQ(errorCode(manager.identifyLanguage("cohere-transcribe-q4", samples, {"en"}, {})), 6);
}

TEST(CohereTranscribeManager, UnsupportedLanguagesFallBackToEnglishAndTimesKeepFractions)
{
    auto loader = std::make_shared<ScriptedLoader>();
    CohereTranscribeManager manager(loader);
    const std::vector<float> samples(16000, 0.0f);
    // Here "zh-TW" and "en-UK" are not shortened as in prepareCandidates; a code that is not
    // supported as written becomes "en", so "zh-TW" is not run as "zh".
    for (const char* language : {"auto", "zh-TW", "en-UK", "xx"}) {
        test::waitForValue(manager.transcribe("m", samples, language, nullptr));
        EXPECT_EQ(loader->recogniser->lastLanguage, "en") << language;
    }
    const auto result = test::waitForValue(manager.transcribe("m", samples, "zh", nullptr));
    EXPECT_EQ(loader->recogniser->lastLanguage, "zh");
    ASSERT_EQ(result.segments.size(), 1);
    EXPECT_FLOAT_EQ(result.segments[0].start, 2.59f);
    // Five transcriptions with the same model id share one load.
    EXPECT_EQ(loader->loads, 1);

    const auto detection = test::waitForValue(manager.transcribeDetectingLanguage("m", samples, {"fr", "en-UK"}, {}));
    EXPECT_EQ(loader->recogniser->lastCandidates, (QStringList{"en", "fr"}));
    EXPECT_EQ(detection.probability, 0.0f); // none reported
    EXPECT_EQ(detection.language, "fr");
}

TEST(CohereTranscribeManager, UnloadDuringATranscriptionDoesNotPullTheModelAway)
{
    auto loader = std::make_shared<ScriptedLoader>();
    CohereTranscribeManager manager(loader);
    const std::vector<float> samples(16000, 0.0f);
    test::waitForValue([&]() -> QCoro::Task<bool> {
        co_await manager.loadModel("m");
        co_return true;
    }());
    loader->recogniser->release = false;
    std::optional<EngineTranscript> result;
    auto run = [&]() -> QCoro::Task<> { result = co_await manager.transcribe("m", samples, "en", nullptr); };
    run();
    ASSERT_TRUE(test::waitUntil([&] { return loader->recogniser->started.load(); }));
    manager.unloadModel(); // the idle unload, on the main thread
    // The loader's reference is dropped too, after the manager's, so the weak pointer shows
    // whether the job keeps the model alive by itself. It has to be checked before lock(), which
    // adds an owner of its own.
    std::weak_ptr<ScriptedRecogniser> weak = loader->recogniser;
    loader->recogniser.reset();
    EXPECT_FALSE(weak.expired()); // the running job still holds it
    const auto alive = weak.lock();
    ASSERT_TRUE(alive);
    alive->release = true;
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->text, "text");
}
