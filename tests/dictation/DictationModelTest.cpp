/*
 * Checks how DictationEngine loads, shares and unloads voice models, and how it reports a load
 * that fails. The fixture wires one engine to the fakes; a test picks a model through the mode's
 * voiceModelID, runs the engine's coroutine to its end with outcomeOf, and compares the error and
 * the fakes' counters. Unloading by delay and the second voice activity model finish later on the
 * event loop, so those tests turn the loop before they look. The last test swaps in the real
 * Whisper backend.
 */
#include "DictationFakes.h"

#include "dictation/WhisperVoiceModelBackend.h"
#include "history/RecordingSession.h"
#include "support/EventLoop.h"
#include "support/TaskOutcome.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::waitForOutcome;
using test::waitUntil;

/// Runs a task to its end: its error, or none.
std::exception_ptr outcomeOf(QCoro::Task<void> task)
{
    // The task is passed as a parameter because parameters are moved into the coroutine's frame; a
    // capture would live in the temporary lambda, which may be gone when the coroutine resumes.
    // The int gives the outcome's variant a value to hold, since a variant cannot hold void.
    auto outcome = waitForOutcome([](QCoro::Task<void> t) -> QCoro::Task<int> {
        co_await std::move(t);
        co_return 0;
    }(std::move(task)));
    return std::holds_alternative<int>(outcome) ? nullptr : std::get<std::exception_ptr>(outcome);
}

std::optional<DictationModelError::Kind> modelErrorKind(std::exception_ptr error)
{
    // No error and an error of another type both give nullopt, so a comparison with an expected
    // kind fails for either.
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const DictationModelError& e) {
        return e.kind();
    } catch (...) {
        return std::nullopt;
    }
}

class DictationModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_modes.add("cloud", EngineType::cloud);
        m_modes.add("local", EngineType::ggml);
        m_modes.add("conformer", EngineType::mlx);
        m_modes.add("argmax", EngineType::argmax);
        m_modes.mode.voiceModelID = "local";
        // Short enough for a test to sit through: 0.05 seconds, which the idle test later raises
        // to 0.3.
        m_defaults.setValue("voiceModelActiveDelay", 0.05);
        DictationEngine::Dependencies deps;
        deps.recorder = &m_recorder;
        deps.sessions = &m_registry;
        deps.modes = &m_modes;
        deps.models = &m_models;
        deps.voiceActivity = &m_vadFactory;
        deps.run = &m_run;
        deps.leases = &m_leases;
        deps.clock = &m_clock;
        deps.defaults = &m_defaults;
        m_engine = std::make_unique<DictationEngine>(std::move(deps));
        test::spinFor(5);
    }
    DictationEngine& engine() { return *m_engine; }

    test::TempDir m_dir;
    // The factory makes no session, which is enough here because none of these tests starts a
    // recording.
    RecordingSessionRegistry m_registry{[](RecordingSession::Kind) { return std::shared_ptr<RecordingSession>(); }};
    UserDefaults m_defaults{std::make_unique<InMemoryDefaultsBackend>()};
    // Declared after the registry because it keeps a reference to it.
    test::FakeRecorder m_recorder{m_registry};
    test::FakeModes m_modes;
    test::FakeModelBackend m_models;
    test::FakeVoiceActivityFactory m_vadFactory;
    test::FakeRun m_run;
    test::FakeClock m_clock;
    RunnerLeaseManager m_leases;
    // Declared last so that it is destroyed first, while the fakes its dependencies point to still
    // exist.
    std::unique_ptr<DictationEngine> m_engine;
};

TEST_F(DictationModelTest, LoadByEngine)
{
    m_modes.mode.voiceModelID = "cloud";
    EXPECT_EQ(outcomeOf(engine().loadModel()), nullptr);
    EXPECT_EQ(engine().loadedModel(), QStringLiteral("cloud"));
    // A cloud model is loaded in name only: its id is reported, but there is no model object and
    // the backend is not asked to open one.
    EXPECT_FALSE(engine().hasLoadedVoiceModel());
    EXPECT_EQ(m_models.opens, 0);

    m_modes.mode.voiceModelID = "local";
    EXPECT_EQ(outcomeOf(engine().loadModel()), nullptr);
    EXPECT_EQ(engine().loadedModel(), QStringLiteral("local"));
    EXPECT_TRUE(engine().hasLoadedVoiceModel());

    m_modes.mode.voiceModelID = "conformer";
    EXPECT_EQ(outcomeOf(engine().loadModel()), nullptr);
    // A conformer goes through its own loader, so the proof is this counter and not `opens`.
    EXPECT_EQ(m_models.conformerLoads, 1);
    EXPECT_EQ(engine().loadedModel(), QStringLiteral("conformer"));
}

TEST_F(DictationModelTest, LoadFailuresEndReadyWithTheirError)
{
    struct Case {
        const char* name;
        bool ready;
        bool openFails;
        DictationModelError::Kind kind;
    };
    for (Case c : {Case{"incomplete download", false, false, DictationModelError::Kind::couldNotLocateModel},
                   Case{"unreadable file", true, true, DictationModelError::Kind::couldNotLoadModel}}) {
        SCOPED_TRACE(c.name);
        // Both cases run on the same engine and modes, so the previous case's entry must go, or
        // the second load would stop at the readiness check and never reach the open that fails.
        m_modes.notReady.clear();
        if (!c.ready)
            m_modes.notReady.insert("local");
        m_models.failOpen = c.openFails;
        EXPECT_EQ(modelErrorKind(outcomeOf(engine().loadModel())), c.kind);
        test::spinFor(5);
        EXPECT_EQ(engine().currentState(), RecordingState::ready);
        EXPECT_FALSE(engine().hasLoadedVoiceModel());
    }
}

TEST_F(DictationModelTest, ConcurrentEnsuresShareOneLoad)
{
    OneShotEvent gate;
    m_models.gate = &gate;
    int done = 0;
    // The coroutine reaches its captures through this closure, so it has to stay a named variable
    // that outlives both calls.
    auto ensure = [&]() -> QCoro::Task<void> {
        co_await engine().ensureModelLoaded();
        ++done;
    };
    // The returned tasks are dropped on purpose: QCoro tasks start at once and run on without
    // their handle. Both calls are therefore under way before the gate opens, and `done` tells
    // when they have finished.
    ensure();
    ensure();
    test::spinFor(5);
    gate.set();
    ASSERT_TRUE(waitUntil([&] { return done == 2; }));
    EXPECT_EQ(m_models.opens, 1);
    EXPECT_EQ(outcomeOf(engine().ensureModelLoaded()), nullptr); // already loaded: no second open
    EXPECT_EQ(m_models.opens, 1);
}

TEST_F(DictationModelTest, IdleUnloadWaitsForTheLeaseAndRestartsOnEachDictation)
{
    ASSERT_EQ(outcomeOf(engine().loadModel()), nullptr);
    // A transcription holds the runner: the unload waits for it.
    ASSERT_EQ(outcomeOf(m_leases.acquire(LocalRunner::whisperCpp, ProcessingPriority::interactive, "transcribe")),
              nullptr);
    engine().scheduleVoiceModelUnload();
    // Four times the 0.05 second delay, so what still keeps the model loaded is the lease and not
    // the timer.
    test::spinFor(200);
    EXPECT_TRUE(engine().hasLoadedVoiceModel());
    m_leases.release(LocalRunner::whisperCpp, "transcribe");
    ASSERT_TRUE(waitUntil([&] { return !engine().hasLoadedVoiceModel(); }));
    EXPECT_FALSE(engine().loadedModel());

    // A new dictation before the timer fires keeps the model.
    ASSERT_EQ(outcomeOf(engine().loadModel()), nullptr);
    m_defaults.setValue("voiceModelActiveDelay", 0.3);
    engine().scheduleVoiceModelUnload();
    test::spinFor(100);
    // The reset comes about 100 ms into a 300 ms delay. The 400 ms that follow go well past the
    // original deadline, so a timer that had survived would have unloaded the model by then.
    engine().resetForNewRecording();
    test::spinFor(400);
    EXPECT_TRUE(engine().hasLoadedVoiceModel());
}

TEST_F(DictationModelTest, UnloadOfAConformerFreesItUnderItsLease)
{
    m_modes.mode.voiceModelID = "conformer";
    ASSERT_EQ(outcomeOf(engine().loadModel()), nullptr);
    ASSERT_EQ(outcomeOf(engine().unloadVoiceModel()), nullptr);
    // The fake's conformer load hands back no object, so the backend call is what shows the
    // unload.
    EXPECT_EQ(m_models.conformerUnloads, 1);
}

TEST_F(DictationModelTest, VoiceActivityModelsAreMadeOnceWithTheirParameters)
{
    m_defaults.setValue("enableSilenceRemoval", false);
    ASSERT_EQ(outcomeOf(engine().loadModel()), nullptr);
    // With silence removal off, one model is made, and hasVoiceActivity stays false because it
    // does not stand for this one.
    EXPECT_EQ(m_vadFactory.creations, 1); // the short-clip model, awaited
    EXPECT_EQ(m_vadFactory.lastParameters.minSilenceMs, 80);
    EXPECT_EQ(m_vadFactory.lastParameters.threshold, 0.5f);
    EXPECT_FALSE(engine().hasVoiceActivity());

    m_defaults.setValue("enableSilenceRemoval", true);
    ASSERT_EQ(outcomeOf(engine().loadModel()), nullptr);
    // The silence removal model is not ready by the time the load returns, so the test waits for
    // it. The short-clip model is not made again, which leaves two creations in total.
    ASSERT_TRUE(waitUntil([&] { return engine().hasVoiceActivity(); }));
    EXPECT_EQ(m_vadFactory.lastParameters.minSilenceMs, 2000);
    ASSERT_EQ(outcomeOf(engine().ensureVoiceActivity()), nullptr);
    EXPECT_EQ(m_vadFactory.creations, 2);
}

TEST_F(DictationModelTest, TheBuildsBackendReportsUnopenableModelsAsLoadFailures)
{
    // The directory holds no models, yet FakeModes calls both ids ready. The load therefore passes
    // the readiness check and fails in the backend, giving couldNotLoadModel and not
    // couldNotLocateModel.
    WhisperVoiceModelBackend backend(m_dir.path(), nullptr);
    DictationEngine::Dependencies deps;
    deps.recorder = &m_recorder;
    deps.sessions = &m_registry;
    deps.modes = &m_modes;
    deps.models = &backend;
    deps.run = &m_run;
    deps.leases = &m_leases;
    deps.clock = &m_clock;
    deps.defaults = &m_defaults;
    DictationEngine engine(std::move(deps));
    for (const char* id : {"local", "conformer"}) {
        SCOPED_TRACE(id);
        m_modes.mode.voiceModelID = id;
        EXPECT_EQ(modelErrorKind(outcomeOf(engine.loadModel())), DictationModelError::Kind::couldNotLoadModel);
        EXPECT_FALSE(engine.hasLoadedVoiceModel());
    }
}

} // namespace
} // namespace velm
