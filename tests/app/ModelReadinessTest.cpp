/*
 * Checks how ModelReadiness answers callers that need the voice or the language model, with the
 * dictation engine and the surroundings replaced by fakes. The fixture builds one readiness object
 * over both fakes. A test sets fields of the fakes, runs the returned coroutine, and then reads
 * what the fakes recorded: loads, downloads and alerts.
 */
#include "AppFakes.h"
#include "support/EventLoop.h"

#include "app/ModelReadiness.h"
#include "util/Error.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace velm;
using namespace velm::test;

namespace {

struct ModelReadinessTest : ::testing::Test {
    FakeDictationEngine engine;
    FakeReadinessEnvironment environment;
    // Declared after the two fakes because its initializer takes them; members are built in this
    // order and destroyed in reverse.
    ModelReadiness readiness{&engine, environment};
};

// Carries two texts: what() gives "missing", localizedMessage() gives the sentence for the user.
// The alert is expected to show the second.
struct ModelMissing : std::runtime_error, UserFacingError {
    ModelMissing() : std::runtime_error("missing") {}
    QString localizedMessage() const override { return QStringLiteral("Choose another language model."); }
};

} // namespace

TEST_F(ModelReadinessTest, ConcurrentCallersWaitForTheOneLoad)
{
    // Holding the gate keeps the load unfinished, so the three calls below overlap.
    engine.loadGate.held = true;
    std::vector<std::optional<bool>> results(3);
    // The coroutine body reaches the captures through the closure, so the closure needs a name and
    // must outlive the calls; a temporary lambda would be gone at the first resume.
    auto call = [&](size_t index) -> QCoro::Task<void> {
        results[index] = co_await readiness.ensureVoiceModelLoaded();
    };
    call(0);
    call(1);
    call(2);
    spinFor(20);
    // Nobody is told "ready" before the model is in memory, and only one load runs.
    for (const auto& result : results)
        EXPECT_FALSE(result.has_value());
    EXPECT_EQ(engine.loads, 1);
    EXPECT_TRUE(readiness.isActiveModelLoading());
    engine.loadGate.open();
    // Waits for the last caller only, so the loop below also requires that the earlier two were
    // answered by then.
    ASSERT_TRUE(waitUntil([&] { return results[2].has_value(); }));
    for (const auto& result : results)
        EXPECT_EQ(result, true);
    EXPECT_FALSE(readiness.isActiveModelLoading());
    EXPECT_EQ(engine.loads, 1);
    // Loaded: answered without a load.
    EXPECT_TRUE(QCoro::waitFor(readiness.ensureVoiceModelLoaded()));
    EXPECT_EQ(engine.loads, 1);
}

TEST_F(ModelReadinessTest, ModelNotDownloadedOpensTheDownloadWindow)
{
    environment.voice = {QStringLiteral("local-large"), false, false};
    EXPECT_FALSE(QCoro::waitFor(readiness.ensureVoiceModelLoaded()));
    EXPECT_EQ(environment.downloads, QStringList{"local-large"});
    EXPECT_TRUE(environment.alerts.isEmpty());
    EXPECT_EQ(engine.loads, 0);
    EXPECT_FALSE(readiness.isActiveModelLoading());
}

TEST_F(ModelReadinessTest, NoChosenEngineShowsNoAlertAndLoadsNothing)
{
    // The dictation's own failure notice tells the user; an alert to download
    // some stand-in model would only mislead.
    environment.voice = {};
    EXPECT_FALSE(QCoro::waitFor(readiness.ensureVoiceModelLoaded()));
    EXPECT_TRUE(environment.downloads.isEmpty());
    EXPECT_TRUE(environment.alerts.isEmpty());
    EXPECT_EQ(engine.loads, 0);
}

TEST_F(ModelReadinessTest, LanguageModelFailuresShowTheirAlert)
{
    // No language model is needed yet: the answer is true and nothing is loaded.
    EXPECT_TRUE(QCoro::waitFor(readiness.ensureLanguageModelReady()));
    EXPECT_EQ(environment.languageLoads, 0);

    environment.needsLanguageModel = true;
    environment.languageModelError = std::make_exception_ptr(ModelMissing());
    EXPECT_FALSE(QCoro::waitFor(readiness.ensureLanguageModelReady()));
    // A plain exception has no text for the user, so the alert falls back to general advice and
    // "out of memory" does not appear in it.
    environment.languageModelError = std::make_exception_ptr(std::runtime_error("out of memory"));
    EXPECT_FALSE(QCoro::waitFor(readiness.ensureLanguageModelReady()));
    ASSERT_EQ(environment.alerts.size(), 2);
    EXPECT_EQ(environment.alerts[0], "Could not load Language model: Choose another language model.");
    EXPECT_EQ(environment.alerts[1], "Could not load Language model: Try switching models, restarting velmorandine and "
                                     "quitting resource intensive applications.");
}
