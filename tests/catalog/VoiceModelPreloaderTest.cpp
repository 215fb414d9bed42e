// Preloads take and always give back the runner lease.
#include "CatalogFixture.h"

#include "catalog/VoiceModelPreloader.h"
#include "support/EventLoop.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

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

std::exception_ptr runPreload(VoiceModelPreloader& preloader, const Model& model, std::stop_token stop = {})
{
    std::optional<std::exception_ptr> result;
    QCoro::connect(
        [](VoiceModelPreloader& p, Model m, std::stop_token s, auto* out) -> QCoro::Task<> {
            try {
                co_await p.preloadVoiceModel(m, QStringLiteral("meeting-preload"), ProcessingPriority::deferrable, s);
                out->emplace(nullptr);
            } catch (...) {
                out->emplace(std::current_exception());
            }
        }(preloader, model, stop, &result),
        QCoreApplication::instance(), [] {});
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 3000));
    return result.value_or(nullptr);
}

TEST(VoiceModelPreloaderTest, LeaseIsReleasedOnEveryPath)
{
    FakeLeases leases;
    FakeWarmUp warmUp;
    VoiceModelPreloader preloader(leases, warmUp);
    Model model;
    model.name = QStringLiteral("m");

    model.engine = EngineType::cloud;
    EXPECT_EQ(runPreload(preloader, model), nullptr);
    EXPECT_TRUE(leases.events.isEmpty());

    model.engine = EngineType::argmax;
    EXPECT_EQ(runPreload(preloader, model), nullptr);
    EXPECT_EQ(leases.events, (QStringList{QStringLiteral("acquire coreMLSpeech"),
                                          QStringLiteral("release coreMLSpeech meeting-preload")}));

    leases.events.clear();
    warmUp.fail = true;
    model.engine = EngineType::mlx;
    EXPECT_NE(runPreload(preloader, model), nullptr);
    EXPECT_EQ(leases.events,
              (QStringList{QStringLiteral("acquire mlx"), QStringLiteral("release mlx meeting-preload")}));

    leases.events.clear();
    warmUp.fail = false;
    std::stop_source stop;
    leases.onAcquire = [&] { stop.request_stop(); };
    EXPECT_NE(runPreload(preloader, model, stop.get_token()), nullptr);
    EXPECT_EQ(leases.events,
              (QStringList{QStringLiteral("acquire mlx"), QStringLiteral("release mlx meeting-preload")}));
}

TEST(VoiceModelPreloaderTest, MlxRunnerIsUnavailableHere)
{
    FakeLeases leases;
    UnavailableVoiceModelWarmUp warmUp;
    VoiceModelPreloader preloader(leases, warmUp);
    Model model;
    model.engine = EngineType::mlx;
    const auto error = runPreload(preloader, model);
    ASSERT_NE(error, nullptr);
    try {
        std::rethrow_exception(error);
    } catch (const Error& failure) {
        EXPECT_EQ(failure.code(), 6);
    }
    EXPECT_EQ(leases.events.size(), 2);
}

TEST(VoiceModelPreloaderTest, ChatTemplateOnlyForLocalLanguageModels)
{
    LogCapture logs;
    Model cloud;
    cloud.name = QStringLiteral("cloud");
    cloud.type = ModelType::language;
    cloud.chatTemplate = ChatTemplate::qwen3;
    EXPECT_FALSE(VoiceModelPreloader::chatTemplateResourcePath(cloud));
    EXPECT_TRUE(logs->contains(QStringLiteral("No chat template URL for model: cloud")));
    Model local = cloud;
    local.name = QStringLiteral("local");
    local.engine = EngineType::ggml;
    EXPECT_FALSE(VoiceModelPreloader::chatTemplateResourcePath(local)); // no resources in the test build
    EXPECT_TRUE(logs->contains(QStringLiteral("Chat template file does not exist at: ")));
}

} // namespace
} // namespace velm::test
