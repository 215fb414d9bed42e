/*
 * Drives one VoiceModelChoice through scripted engines, leases and a clock, and checks which
 * engine it picks, when it retries and what it hands back. The fixture's transcribe() builds a
 * request, waits for the task to end and returns its result. Meanwhile the fakes note calls in a
 * log, a lease count and a list of delays, which the tests compare with expected values. The table
 * tests run all their cases on one fixture, so fake state carries over from case to case and has
 * to be set again before each run.
 */
#include "TranscriptionRunFakes.h"

#include "dictation/VoiceModelChoice.h"
#include "support/TaskOutcome.h"
#include "util/Error.h"
#include "util/http/HttpError.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::makeModel;

// Stands in for all the engines at once: a test sets the public fields before a run, and the
// methods return them or append a short name to log, so the order of calls can be compared as a
// list of strings.
class FakeEngines final : public VoiceModelEngines {
public:
    DictationModeInfo activeMode() const override { return mode; }
    std::optional<Model> voiceModel(const QString& id) const override
    {
        // The id "none" yields no model even when model is set; for other ids the answer is
        // whatever the test stored, so the id does not select among models.
        if (id == QLatin1String("none"))
            return std::nullopt;
        return model;
    }
    bool cloudModelsAllowed() const override { return cloudAllowed; }
    bool realtimeAudioLost() const override { return audioLost; }
    TranscriptPiece realtimeTranscript() const override { return {realtimeText, {}}; }
    QCoro::Task<std::optional<QByteArray>> takeRecordedOpusAudio() override
    {
        log.push_back("opus");
        co_return QByteArray("OggS");
    }
    QCoro::Task<TranscriptPiece> runVoiceModelStage(StageRequest request) override
    {
        // Logged and stored before the first suspension, so an attempt that then fails still
        // leaves its trace.
        log.push_back(request.opusAudio ? "stage+opus" : "stage");
        lastStage = request;
        co_return co_await answer("stage");
    }
    QCoro::Task<TranscriptPiece> transcribeWithK4Cloud(std::vector<float>, QStringList, bool withOpus) override
    {
        log.push_back(withOpus ? "k4+opus" : "k4");
        co_return co_await answer("k4");
    }
    QCoro::Task<void> ensureModelLoaded() override
    {
        log.push_back("load");
        // Thrown inside the coroutine, so it reaches the caller when the task is awaited; by then
        // the "load" entry is already in the log.
        if (loadFails)
            throw std::runtime_error("no model file");
        co_return;
    }
    QCoro::Task<TranscriptPiece> transcribeWithWhisperCpp(std::vector<float>, std::optional<QString>, QStringList,
                                                          bool) override
    {
        log.push_back("whisper");
        co_return co_await answer("whisper");
    }
    void reportError(std::exception_ptr) override { ++reported; }

    // Common ending of the transcribing calls. It gives up one turn, then uses up one queued
    // failure or, with the queue empty, returns the engine name plus " text". With two failures
    // queued, the first two calls throw and the third returns "stage text".
    QCoro::Task<TranscriptPiece> answer(QString engine)
    {
        co_await test::nextTurn();
        if (!failures.empty()) {
            // Copied out first, because erase destroys the element held by the vector.
            auto error = failures.front();
            failures.erase(failures.begin());
            std::rethrow_exception(error);
        }
        co_return TranscriptPiece{engine + QStringLiteral(" text"), {}};
    }

    DictationModeInfo mode;
    std::optional<Model> model;
    bool cloudAllowed = true;
    bool audioLost = false;
    QString realtimeText;
    bool loadFails = false;
    std::vector<std::exception_ptr> failures;
    std::vector<std::string> log;
    StageRequest lastStage;
    int reported = 0;
};

// Counts open leases: held returns to 0 when each acquire has been matched by a release. The check
// in acquire is an EXPECT because a fatal ASSERT expands to a plain return, which a coroutine may
// not contain.
class FakeLeases final : public RunnerLeaseProvider {
public:
    QCoro::Task<> acquire(LocalRunner, ProcessingPriority priority, std::stop_token) override
    {
        ++held;
        EXPECT_EQ(priority, ProcessingPriority::interactive);
        co_return;
    }
    void release(LocalRunner, const QString& label) override
    {
        --held;
        EXPECT_EQ(label, QStringLiteral("batch-transcribe"));
    }
    int held = 0;
};

// Records the requested delays and finishes at once, so the retry tests check the waiting times
// without spending them.
class FakeSleeps final : public DictationClock {
public:
    qint64 nowMs() const override { return 0; }
    QCoro::Task<void> sleep(int milliseconds) override
    {
        sleeps.push_back(milliseconds);
        co_return;
    }
    std::vector<int> sleeps;
};

class VoiceModelChoiceTest : public ::testing::Test {
protected:
    // Runs one request to its end and returns the outcome. Failures come back in the result's
    // error field, so the tests inspect that instead of catching around this call.
    VoiceModelResult transcribe(bool fromFile = false, bool chunk = false, std::size_t samples = 16000)
    {
        VoiceModelRequest request;
        request.samples.assign(samples, 0.1f);
        request.fromFile = fromFile;
        request.partOfLongRecording = chunk;
        return test::waitForValue(m_choice.transcribe(std::move(request)));
    }
    FakeEngines m_engines;
    FakeLeases m_leases;
    FakeSleeps m_clock;
    // Built from the three fakes, so it must stay declared after them: members are constructed in
    // declaration order and destroyed in reverse.
    VoiceModelChoice m_choice{m_engines, m_leases, m_clock};
};

TEST_F(VoiceModelChoiceTest, NoSamplesTouchNothing)
{
    m_engines.model = makeModel(QStringLiteral("nova"), EngineType::cloud);
    const auto result = transcribe(false, false, 0);
    EXPECT_TRUE(result.text.isEmpty());
    EXPECT_FALSE(result.error);
    EXPECT_TRUE(m_engines.log.empty());
}

// An empty expected log means that no engine was called. The argmax pair shows the limit for
// reusing live text: " said " comes back with its blanks intact, while "  " counts as no text and
// leads to a stage call.
TEST_F(VoiceModelChoiceTest, DispatchesByModel)
{
    struct Case {
        const char* name;
        std::optional<Model> model;
        bool realtime;
        QString realtimeText;
        bool fromFile;
        std::vector<std::string> log;
        QString text;
    };
    const Case cases[] = {
        {"kv-4", makeModel(QStringLiteral("kv-4"), EngineType::cloud), false, {}, false, {"k4+opus"}, "k4 text"},
        {"kv-4 from a file", makeModel(QStringLiteral("kv-4"), EngineType::cloud), false, {}, true, {"k4"}, "k4 text"},
        {"cloud provider",
         makeModel(QStringLiteral("nova"), EngineType::cloud),
         false,
         {},
         false,
         {"stage"},
         "stage text"},
        {"argmax realtime text reused",
         makeModel(QStringLiteral("tiny"), EngineType::argmax),
         true,
         QStringLiteral(" said "),
         false,
         {},
         " said "},
        {"argmax empty realtime text",
         makeModel(QStringLiteral("tiny"), EngineType::argmax),
         true,
         QStringLiteral("  "),
         false,
         {"stage"},
         "stage text"},
        {"ggml",
         makeModel(QStringLiteral("base"), EngineType::ggml),
         false,
         {},
         false,
         {"load", "whisper"},
         "whisper text"},
        {"no model", std::nullopt, false, {}, false, {"load", "whisper"}, "whisper text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_engines.log.clear();
        m_engines.model = c.model;
        // Set in each case, since the realtime flag and text of the argmax cases would otherwise
        // reach the cases after them.
        m_engines.mode.realtimeOutput = c.realtime;
        m_engines.realtimeText = c.realtimeText;
        const auto result = transcribe(c.fromFile);
        EXPECT_EQ(m_engines.log, c.log);
        EXPECT_EQ(result.text, c.text);
        // Only the live text is taken without a call, and it is timed on the whole recording.
        EXPECT_EQ(result.timedOnWholeRecording, c.log.empty());
        // Covers both the paths that take a lease and those that take none: nothing may stay held
        // after a run.
        EXPECT_EQ(m_leases.held, 0);
    }
}

// The empty log matters as much as the error type: a forbidden cloud model must not fall through
// to "load" and "whisper", as a missing model does.
TEST_F(VoiceModelChoiceTest, ForbiddenCloudModelIsAClearErrorNotWhisper)
{
    m_engines.model = makeModel(QStringLiteral("nova"), EngineType::cloud);
    m_engines.cloudAllowed = false;
    const auto result = transcribe();
    ASSERT_TRUE(result.error);
    EXPECT_THROW(std::rethrow_exception(result.error), CloudModelForbiddenError);
    EXPECT_TRUE(m_engines.log.empty());
}

TEST_F(VoiceModelChoiceTest, RetriesFollowTheErrorClass)
{
    const auto http = std::make_exception_ptr(HttpError(HttpError::networkConnectionLost, QStringLiteral("lost")));
    const auto timeout = std::make_exception_ptr(HttpError(HttpError::timedOut, QStringLiteral("timed out")));
    // Code 512 lies above 499, yet no retry is expected, so the domain outweighs the code here.
    // The two errors below share a domain and differ in code, which isolates the effect of the
    // code.
    const auto cocoa = std::make_exception_ptr(DomainError(QStringLiteral("NSCocoaErrorDomain"), 512, QString()));
    const auto server = std::make_exception_ptr(DomainError(QStringLiteral("Service"), 503, QString()));
    const auto client = std::make_exception_ptr(DomainError(QStringLiteral("Service"), 404, QString()));
    struct Case {
        const char* name;
        std::vector<std::exception_ptr> failures;
        std::vector<int> sleeps;
        bool succeeds;
    };
    // Delays double from 200 to 400, and three attempts are the limit: three queued failures give
    // two sleeps and then an error. A single 503 is used up by the first attempt, so the second
    // one succeeds after 200.
    const Case cases[] = {
        {"URL error twice, then success", {http, http}, {200, 400}, true},
        {"URL error three times", {http, http, http}, {200, 400}, false},
        {"a time-out is one attempt", {timeout}, {}, false},
        {"Cocoa domain", {cocoa}, {}, false},
        {"code above 499", {server}, {200}, true},
        {"code 404", {client}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_engines.model = makeModel(QStringLiteral("nova"), EngineType::cloud);
        m_engines.failures = c.failures;
        m_engines.reported = 0;
        m_clock.sleeps.clear();
        const auto result = transcribe();
        EXPECT_EQ(m_clock.sleeps, c.sleeps);
        EXPECT_EQ(bool(result.error), !c.succeeds);
        EXPECT_EQ(result.text.isEmpty(), !c.succeeds);
        // Failures that a later attempt makes good are not reported; a final failure is reported
        // once, however many attempts came before it.
        EXPECT_EQ(m_engines.reported, c.succeeds ? 0 : 1);
    }
}

// Live text is reused only when it is not blank, no audio was lost and the request is neither a
// file nor a chunk. Otherwise the stage runs, and recorded Opus audio is fetched first except for
// files and chunks, whose samples are not the whole live recording.
TEST_F(VoiceModelChoiceTest, StreamingModelsReuseRealtimeTextOrBatchWithOpus)
{
    struct Case {
        const char* name;
        bool realtime;
        bool audioLost;
        QString realtimeText;
        bool fromFile;
        bool chunk;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"realtime text", true, false, QStringLiteral("done"), false, false, {}},
        {"realtime text of blanks", true, false, QStringLiteral("  \n"), false, false, {"opus", "stage+opus"}},
        {"audio lost", true, true, QStringLiteral("partial"), false, false, {"opus", "stage+opus"}},
        {"file import", true, false, QStringLiteral("done"), true, false, {"stage"}},
        {"no realtime output", false, false, {}, false, false, {"opus", "stage+opus"}},
        {"chunk of a long recording", true, false, QStringLiteral("whole recording"), false, true, {"stage"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_engines.log.clear();
        m_engines.model = makeModel(QStringLiteral("nova-3"), EngineType::cloud);
        m_engines.mode.usesDeepgramStreaming = true;
        m_engines.mode.realtimeOutput = c.realtime;
        m_engines.audioLost = c.audioLost;
        m_engines.realtimeText = c.realtimeText;
        const auto result = transcribe(c.fromFile, c.chunk);
        EXPECT_EQ(m_engines.log, c.log);
        EXPECT_FALSE(result.text.isEmpty());
        EXPECT_EQ(result.timedOnWholeRecording, c.log.empty());
    }
}

TEST_F(VoiceModelChoiceTest, WhisperLeaseIsReleasedWhenLoadingFails)
{
    m_engines.model = makeModel(QStringLiteral("base"), EngineType::ggml);
    m_engines.loadFails = true;
    const auto result = transcribe();
    EXPECT_TRUE(result.error);
    EXPECT_EQ(m_leases.held, 0);
    // One "load" entry shows that the failed load was neither repeated nor followed by a whisper
    // call.
    EXPECT_EQ(m_engines.log, (std::vector<std::string>{"load"}));
}

// Both runs use the same model and differ in the chunk flag alone; lastStage is overwritten by
// each run, so it has to be read before the next one starts.
TEST_F(VoiceModelChoiceTest, ChunksLeaveTheLiveDecoderAlone)
{
    m_engines.model = makeModel(QStringLiteral("parakeet"), EngineType::argmax);
    transcribe(false, true);
    EXPECT_FALSE(m_engines.lastStage.takeLiveLongForm);
    transcribe(false, false);
    EXPECT_TRUE(m_engines.lastStage.takeLiveLongForm);
}

} // namespace
} // namespace velm
