// The dictation's whisper.cpp route through the model the engine holds: a
// scripted whisper.cpp engine for loading, runs, unloads and failures, and the
// real library on the test model in builds that have it.
#include "DictationEngineFixture.h"

#include "audio/WavFile.h"
#include "dictation/LocalWhisperRoute.h"
#include "dictation/WhisperVoiceModelBackend.h"
#include "transcription/WhisperContext.h"
#include "transcription/whisper/WhisperEngine.h"

#include "support/SkipOrFail.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <future>

namespace velm::test {
namespace {

/// Answers " whisper text"; a run can be held until the test lets it go.
class HeldWhisperEngine final : public WhisperEngine {
public:
    // The counters belong to the loader and are held by reference, so the loader has to outlive
    // each engine it hands out.
    explicit HeldWhisperEngine(std::shared_future<void> release, std::atomic<int>& runs, std::atomic<int>& alive)
        : m_release(std::move(release)), m_runs(runs), m_alive(alive)
    {
        ++m_alive;
    }
    ~HeldWhisperEngine() override { --m_alive; }
    int run(const WhisperRunParams&, const float*, int) override
    {
        // Counted before the wait, so a test that sees the count rise knows the run is inside the
        // engine and still held there.
        ++m_runs;
        // Once the gate is open this returns at once, so later runs are not held.
        m_release.wait();
        return 0;
    }
    int segmentCount() const override { return 1; }
    // The leading space is why the tests compare the trimmed text.
    QByteArray segmentText(int) const override { return " whisper text"; }
    qint64 segmentStart(int) const override { return 0; }
    qint64 segmentEnd(int) const override { return 100; }
    // With no tokens reported there is no valid index to ask token() for, so a default one is
    // enough.
    int tokenCount(int) const override { return 0; }
    WhisperToken token(int, int) const override { return {}; }
    int endOfTextToken() const override { return 50257; }

private:
    // Each engine has its own copy of the shared future, so one gate can hold the runs of several
    // engines.
    std::shared_future<void> m_release;
    std::atomic<int>& m_runs;
    std::atomic<int>& m_alive;
};

class HeldWhisperLoader final : public WhisperLoader {
public:
    bool defaultFlashAttention() const override { return false; }
    void installAbortHandler(void (*)(const char*)) override {}
    std::unique_ptr<WhisperEngine> load(const QString& path, bool) override
    {
        // Noted before the damage check, so paths counts failed attempts as well as loads that
        // worked.
        paths.push_back(path);
        if (damaged)
            return nullptr;
        return std::make_unique<HeldWhisperEngine>(release, runs, alive);
    }
    /// Lets held and later runs go; once.
    void letGo()
    {
        // A promise throws when it is set a second time. The exchange lets TearDown call this
        // again after a test that already did.
        if (!opened.exchange(true))
            gate.set_value();
    }
    std::atomic<bool> opened = false;
    std::promise<void> gate;
    // Initialised from gate, so it must stay declared after it. A promise hands out its future
    // only once, hence the shared one kept here for all engines.
    std::shared_future<void> release = gate.get_future().share();
    // Atomic because a held run blocks its own thread while the test goes on reading the counters
    // from another.
    std::atomic<int> runs = 0;
    std::atomic<int> alive = 0;
    std::atomic<bool> damaged = false;
    std::vector<QString> paths;
};

QString engineData(const QString& name)
{
    // The environment variable wins over the folder compiled in, and an empty value counts as
    // unset. With it set to "/data", the name "jfk.wav" gives "/data/jfk.wav".
    QString folder = qEnvironmentVariable("VELM_ENGINE_DATA");
    if (folder.isEmpty())
        folder = QStringLiteral(VELM_ENGINE_DATA_DIR);
    return folder + QLatin1Char('/') + name;
}

class LocalWhisperRouteTest : public DictationEngineTest {
protected:
    void SetUp() override
    {
        DictationEngineTest::SetUp();
        m_configure = [this](DictationEngine::Dependencies& deps) {
            // The dependencies get a bare pointer, so the fixture owns the backend. A second call
            // replaces it, so an engine built on the earlier one must be gone by then, as the loop
            // over the broken models sees to.
            m_backend = std::make_unique<WhisperVoiceModelBackend>(m_dir.filePath("support"), nullptr, m_loader);
            deps.models = m_backend.get();
        };
    }
    void TearDown() override
    {
        // A test that stopped at a failed assertion may have left a run held; the gate opens first
        // so that run can return.
        m_loader->letGo();
        // Members of this class are destroyed before those of its base. Without the reset the
        // engine would outlive m_backend, whose pointer it was given.
        m_engine.reset();
    }

    // The scripted engine ignores the samples, so its answer is the same whatever they hold.
    LocalWhisperRoute::Run speech() const { return {std::vector<float>(32000, 0.01f), {}, {}, false, "en", false}; }
    // Dereferenced unchecked: the base fixture's modes must know a voice model with the id
    // "local".
    Model localModel() const { return *m_modes.voiceModel("local"); }

    std::shared_ptr<HeldWhisperLoader> m_loader = std::make_shared<HeldWhisperLoader>();
    std::unique_ptr<WhisperVoiceModelBackend> m_backend;
    // The engine is looked up through the function, not stored, so the route still finds the right
    // one after a test resets m_engine. The flag says that the build has whisper.cpp; the test of
    // a build without it passes false.
    LocalWhisperRoute m_route{[this] { return &engine(); }, true};
};

TEST_F(LocalWhisperRouteTest, TheRunTranscribesWithTheModelTheEngineLoaded)
{
    finish(engine().ensureModelLoaded());
    ASSERT_TRUE(engine().hasLoadedVoiceModel());
    ASSERT_EQ(m_loader->paths.size(), 1u);
    // The id "local" becomes the file ggml-local.bin in the folder the backend was given.
    EXPECT_TRUE(m_loader->paths[0].endsWith("support/ggml-local.bin")) << m_loader->paths[0].toStdString();
    // Loading needs no open gate but a run does: without this the wait below would not get its
    // piece.
    m_loader->letGo();

    const TranscriptPiece piece = waitForValue(m_route.transcribe(speech()));
    EXPECT_EQ(piece.text.trimmed(), QStringLiteral("whisper text"));
    EXPECT_EQ(m_loader->runs, 1);
}

TEST_F(LocalWhisperRouteTest, TheStageGetsTheContextLoadedForItsModelAndItStaysLoaded)
{
    m_loader->letGo();
    WhisperContext* first = waitForValue(m_route.whisperContext(localModel()));
    ASSERT_NE(first, nullptr);
    WhisperContext* again = waitForValue(m_route.whisperContext(localModel()));
    EXPECT_EQ(first, again) << "the loaded model was loaded a second time";
    // The equal pointers alone could come from a new context at a reused address; a single load
    // attempt rules that out.
    EXPECT_EQ(m_loader->paths.size(), 1u);
    EXPECT_EQ(engine().loadedModel(), std::optional<QString>("local"));
}

TEST_F(LocalWhisperRouteTest, AnUnloadDuringARunNeverPullsTheModelAway)
{
    finish(engine().ensureModelLoaded());
    auto running = m_route.transcribe(speech());
    auto outcome = std::make_shared<std::optional<TranscriptPiece>>();
    // The lambda captures nothing on purpose: captures would live in the temporary lambda, gone
    // after this statement, while parameters are kept in the coroutine's frame. The shared outcome
    // stays valid even if an assertion ends the test while the run is held.
    auto waiting = [](QCoro::Task<TranscriptPiece> task,
                      std::shared_ptr<std::optional<TranscriptPiece>> into) -> QCoro::Task<void> {
        TranscriptPiece piece = co_await std::move(task);
        *into = piece;
    }(std::move(running), outcome);
    // Without this wait the unload could come before the run had started, and the test would prove
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return m_loader->runs == 1; }, 5000)) << "the run never reached the engine";

    // The idle unload goes through while whisper.cpp is still busy.
    finish(engine().unloadVoiceModel());
    EXPECT_FALSE(engine().hasLoadedVoiceModel());
    // The engine reports no model, yet one whisper engine still exists: the run keeps it alive.
    EXPECT_EQ(m_loader->alive, 1) << "the model was freed under the running transcription";

    m_loader->letGo();
    ASSERT_TRUE(waitUntil([&] { return outcome->has_value(); }, 5000));
    EXPECT_EQ((*outcome)->text.trimmed(), QStringLiteral("whisper text"));
    // Polled, since the last hold on the model may go slightly later than the result arrives.
    EXPECT_TRUE(waitUntil([&] { return m_loader->alive == 0; }, 5000)) << "the run kept the model after it ended";
}

TEST_F(LocalWhisperRouteTest, AMissingOrDamagedModelFailsClearlyAndTranscribesNothing)
{
    struct Case {
        const char* name;
        bool missing;
        bool damaged;
        DictationModelError::Kind kind;
    };
    // Opened up front: a run started by mistake would then end and show in the count, not hang the
    // test.
    m_loader->letGo();
    for (const Case& c : {Case{"missing file", true, false, DictationModelError::Kind::couldNotLocateModel},
                          Case{"damaged file", false, true, DictationModelError::Kind::couldNotLoadModel}}) {
        SCOPED_TRACE(c.name);
        // Each case starts with a fresh engine, and both failure switches are set anew, so nothing
        // carries over from the case before.
        m_engine.reset();
        m_modes.notReady.clear();
        if (c.missing)
            m_modes.notReady.insert("local");
        m_loader->damaged = c.damaged;

        // The dictation's load.
        auto loaded = waitForOutcome([](DictationEngine& engine) -> QCoro::Task<int> {
            auto loading = engine.ensureModelLoaded();
            co_await std::move(loading);
            // The value is never looked at; it only gives the outcome something to hold besides
            // the exception.
            co_return 0;
        }(engine()));
        ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(loaded));
        try {
            // An exception pointer cannot be inspected directly, so it is thrown again to check
            // its type and kind.
            std::rethrow_exception(std::get<std::exception_ptr>(loaded));
        } catch (const DictationModelError& error) {
            EXPECT_EQ(error.kind(), c.kind);
        } catch (...) {
            ADD_FAILURE() << "another error than the model's";
        }
        // The stage's load.
        auto opened = waitForOutcome(m_route.whisperContext(localModel()));
        EXPECT_TRUE(std::holds_alternative<std::exception_ptr>(opened));
        EXPECT_FALSE(engine().hasLoadedVoiceModel());
        // A run after the failed load transcribes nothing and runs no engine.
        const TranscriptPiece piece = waitForValue(m_route.transcribe(speech()));
        EXPECT_TRUE(piece.text.isEmpty());
        EXPECT_EQ(m_loader->runs, 0);
    }
}

TEST_F(LocalWhisperRouteTest, ABuildWithoutWhisperSaysTheEngineIsNotAvailable)
{
    LocalWhisperRoute unavailable([this] { return &engine(); }, false);
    auto describe = [](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const Error& failure) {
            return failure.localizedDescription();
        } catch (...) {
            // Any foreign exception becomes an empty text, which fails the checks below without
            // escaping the test.
            return QString();
        }
    };
    auto run = waitForOutcome(unavailable.transcribe(speech()));
    ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(run));
    EXPECT_TRUE(describe(std::get<std::exception_ptr>(run)).contains("not available"));
    auto context = waitForOutcome(unavailable.whisperContext(localModel()));
    ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(context));
    EXPECT_TRUE(describe(std::get<std::exception_ptr>(context)).contains("not available"));
    // The scripted loader would have worked, so the empty list shows that the route refuses before
    // it asks for a model.
    EXPECT_TRUE(m_loader->paths.empty()) << "a model was loaded for an engine the build lacks";
}

/// The real library on the test model. Its weights are untrained, so what it
/// hears is not checked: only that the dictation's route reaches whisper.cpp,
/// runs to its end and keeps the model until the unload.
TEST_F(DictationEngineTest, TheRealWhisperLibraryRunsTheTestModelThroughTheRoute)
{
    if (!isWhisperLibraryBuilt())
        GTEST_SKIP() << "this build has no whisper.cpp";
    const QString modelFile = engineData("for-tests-ggml-tiny.en.bin");
    const QString speechFile = engineData("jfk.wav");
    if (!QFile::exists(modelFile) || !QFile::exists(speechFile))
        SKIP_OR_FAIL_UNDER_CI("no whisper test model in " << engineData("").toStdString());
    // QFile::copy creates no folders, so the target's has to exist first.
    QDir().mkpath(m_dir.filePath("support"));
    ASSERT_TRUE(QFile::copy(modelFile, m_dir.filePath("support/ggml-local.bin")));
    WhisperVoiceModelBackend backend(m_dir.filePath("support"), nullptr);
    m_configure = [&](DictationEngine::Dependencies& deps) { deps.models = &backend; };
    LocalWhisperRoute route([this] { return &engine(); });

    finish(engine().ensureModelLoaded());
    ASSERT_TRUE(engine().hasLoadedVoiceModel());
    auto outcome = waitForOutcome(route.transcribe({readWavFile(speechFile), {}, {}, false, "en", false}));
    EXPECT_TRUE(std::holds_alternative<TranscriptPiece>(outcome)) << "the run failed";
    // The unload matters for the next part too: with the model still held, the damaged file might
    // never be read.
    finish(engine().unloadVoiceModel());
    EXPECT_FALSE(engine().hasLoadedVoiceModel());

    // A damaged file fails with the load error, nothing is loaded.
    QFile damaged(m_dir.filePath("support/ggml-local.bin"));
    // Only the copy in the test's folder is overwritten, not the shared test model.
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();
    auto failed = waitForOutcome(route.whisperContext(*m_modes.voiceModel("local")));
    EXPECT_TRUE(std::holds_alternative<std::exception_ptr>(failed));
    EXPECT_FALSE(engine().hasLoadedVoiceModel());
}

} // namespace
} // namespace velm::test
