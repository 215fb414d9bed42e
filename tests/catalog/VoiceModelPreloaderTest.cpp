// Preloads take and always give back the runner lease.
#include "CatalogFixture.h"

#include "catalog/VoiceModelPreloader.h"
#include "support/EventLoop.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

// Logs each acquire and release as text in call order, so an empty list proves that no lease was
// requested.
class FakeLeases final : public RunnerLeaseProvider {
public:
    QCoro::Task<> acquire(LocalRunner runner, ProcessingPriority, std::stop_token) override
    {
        events.append(QStringLiteral("acquire ") + localRunnerName(runner));
        if (onAcquire)
            onAcquire();
        co_return;
    }
    void release(LocalRunner runner, const QString& label) override
    {
        events.append(QStringLiteral("release ") + localRunnerName(runner) + QLatin1Char(' ') + label);
    }
    QStringList events;
    std::function<void()> onAcquire;
};

class FakeWarmUp final : public VoiceModelWarmUp {
public:
    QCoro::Task<> warmUp(LocalRunner) override
    {
        if (fail)
            throw DomainError(QStringLiteral("Test"), 1, QStringLiteral("warm-up failed"));
        co_return;
    }
    bool fail = false;
};

// Runs one preload to its end and hands back what it threw, or a null pointer if it succeeded. A
// timeout also gives null, but the wait has already failed the test by then.
std::exception_ptr runPreload(VoiceModelPreloader& preloader, const Model& model, std::stop_token stop = {})
{
    std::optional<std::exception_ptr> result;
    QCoro::connect(
        [](VoiceModelPreloader& p, Model m, std::stop_token s, auto* out) -> QCoro::Task<> {
            try {
                co_await p.preloadVoiceModel(m, QStringLiteral("meeting-preload"), ProcessingPriority::deferrable, s);
                // An optional holding a null pointer differs from an empty optional: the first
                // means finished without error, the second still running, and the wait below
                // depends on that difference.
                out->emplace(nullptr);
            } catch (...) {
                out->emplace(std::current_exception());
            }
        }(preloader, model, stop, &result),
        QCoreApplication::instance(), [] {});
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 3000));
    return result.value_or(nullptr);
}

TEST(VoiceModelPreloaderTest, ModelsThisBuildCannotRunFailWithoutALease)
{
    FakeLeases leases;
    FakeWarmUp warmUp;
    VoiceModelPreloader preloader(leases, warmUp);
    Model model;
    model.name = QStringLiteral("m");
    // These engines succeed without a warm-up lease, which the empty event list at the end
    // confirms for them as well as for the refused ones.
    for (EngineType engine : {EngineType::cloud, EngineType::ggml}) {
        model.engine = engine;
        EXPECT_EQ(runPreload(preloader, model), nullptr);
    }
    // Even a warm-up that would succeed is never reached: the model cannot run here.
    const std::pair<EngineType, const char*> unrunnable[] = {
        {EngineType::argmax, "Core ML speech models are not available on Linux"},
        {EngineType::mlx, "Cohere Transcribe is not available on Linux"},
    };
    for (const auto& [engine, message] : unrunnable) {
        model.engine = engine;
        const auto error = runPreload(preloader, model);
        // Must stop the test here, because rethrowing a null exception pointer is undefined
        // behavior.
        ASSERT_NE(error, nullptr);
        try {
            // Rethrowing is how the stored exception becomes readable. One that is not an Error
            // would escape the handler and fail the test.
            std::rethrow_exception(error);
        } catch (const Error& failure) {
            EXPECT_EQ(failure.code(), 6);
            EXPECT_EQ(failure.localizedDescription(), QLatin1String(message));
        }
    }
    EXPECT_TRUE(leases.events.isEmpty());
}

TEST(VoiceModelPreloaderTest, ThisBuildsWarmUpRefusesTheAppleOnlyRunners)
{
    UnavailableVoiceModelWarmUp warmUp;
    // Reduces a warm-up to one string: the error text if it was refused, an empty string if it
    // succeeded, and "no answer" if it never finished, so the three cannot be confused.
    auto outcome = [&](LocalRunner runner) {
        std::optional<QString> result;
        QCoro::connect(
            [](UnavailableVoiceModelWarmUp& w, LocalRunner r, auto* out) -> QCoro::Task<> {
                try {
                    co_await w.warmUp(r);
                    out->emplace();
                } catch (const Error& error) {
                    out->emplace(error.localizedDescription());
                }
            }(warmUp, runner, &result),
            QCoreApplication::instance(), [] {});
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 3000));
        return result.value_or(QStringLiteral("no answer"));
    };
    EXPECT_EQ(outcome(LocalRunner::coreMLSpeech), QStringLiteral("Core ML speech models are not available on Linux"));
    EXPECT_EQ(outcome(LocalRunner::mlx), QStringLiteral("Cohere Transcribe is not available on Linux"));
    // The whisperCpp runner is not refused: its warm-up completes without an error.
    EXPECT_EQ(outcome(LocalRunner::whisperCpp), QString());
}

TEST(VoiceModelPreloaderTest, ChatTemplateOnlyForLocalLanguageModels)
{
    LogCapture logs;
    Model cloud;
    cloud.name = QStringLiteral("cloud");
    cloud.type = ModelType::language;
    cloud.chatTemplate = ChatTemplate::qwen3;
    // The template is set, yet the cloud engine alone is enough to give no path.
    EXPECT_FALSE(VoiceModelPreloader::chatTemplateResourcePath(cloud));
    EXPECT_TRUE(logs->contains(QStringLiteral("No chat template URL for model: cloud")));
    // The copy keeps the type and template and changes the name and engine, so the lookup now gets
    // as far as checking for the file. Both calls return nothing, and only the log line shows
    // which branch was taken.
    Model local = cloud;
    local.name = QStringLiteral("local");
    local.engine = EngineType::ggml;
    EXPECT_FALSE(VoiceModelPreloader::chatTemplateResourcePath(local)); // no resources in the test build
    EXPECT_TRUE(logs->contains(QStringLiteral("Chat template file does not exist at: ")));
}

} // namespace
} // namespace velm::test
