/*
 * Checks how a VoiceModelStage turns a request into a route, calls the matching engine and holds a
 * runner lease around local work. Scripted cloud, conformer and whisper sources record what they
 * were called with, so a test sets up a request, runs it and reads the recorded arguments. The
 * fixture shares one RunnerLeaseManager between the stage and the tests. That lets a test check
 * that a lease was given back, or hold a runner itself to make requests wait.
 */
#include "transcription/VoiceModelStage.h"

#include "ScriptedConformerRecogniser.h"
#include "ScriptedWhisperSource.h"
#include "transcription/CohereLiveLongForm.h"
#include "transcription/WhisperContext.h"
#include "util/SerialExecutor.h"

#include "processing/RunnerLeaseManager.h"
#include "support/EventLoop.h"
#include "support/TaskOutcome.h"
#include "util/CancellationError.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Records every cloud call and answers from a script.
class ScriptedCloud final : public VoiceModelCloudEngines {
public:
    QStringList calls;
    // The last... fields keep the latest call's values, while calls keeps the whole order. A test
    // that runs several requests has to read them before the next run.
    QString lastModel, lastKey, lastPrompt;
    QStringList lastTerms;
    bool lastSendsPrompt = false;
    // Left at its default, both texts are empty, which is itself a case the stage has to handle.
    K4StageResult k4Result;

    QCoro::Task<QString> deepgramKey() override
    {
        // Recorded as a call of its own, so a test can see that the key is fetched, and that this
        // happens before the transcription.
        calls << "key";
        co_return QStringLiteral("dg-key");
    }
    QCoro::Task<EngineTranscript> deepgram(const std::vector<float>&, QString, bool, QString model,
                                           QStringList keywords, QString apiKey, std::optional<QByteArray>) override
    {
        calls << "deepgram";
        lastModel = model;
        lastKey = apiKey;
        lastTerms = keywords;
        co_return EngineTranscript{QStringLiteral("deepgram text"), {}};
    }
    QCoro::Task<EngineTranscript> elevenLabs(const std::vector<float>&, QString, bool, QStringList keyterms,
                                             std::optional<QByteArray>) override
    {
        calls << "elevenLabs";
        lastTerms = keyterms;
        co_return EngineTranscript{QStringLiteral("eleven text"), {}};
    }
    QCoro::Task<VoiceModelStageOutput> openAICompatible(std::vector<float>, const Mode&, const Model&,
                                                        QStringList, std::optional<QString>, bool) override
    {
        calls << "openAI";
        co_return VoiceModelStageOutput{QStringLiteral("openai text"), {}, 7, std::nullopt};
    }
    QCoro::Task<K4StageResult> k4(const std::vector<float>&, QString, QStringList, bool sendsPrompt, QString prompt,
                                  std::optional<QByteArray>, bool) override
    {
        calls << "k4";
        lastSendsPrompt = sendsPrompt;
        lastPrompt = prompt;
        K4StageResult result = k4Result; // co_return of a member would move it out
        co_return result;
    }
};

// Keeps the two ways into the conformer apart in calls: "transcribe" for a known language and
// "detect" for a choice among candidates. It answers the same text whatever it is given, so tests
// judge the stage by the recorded arguments.
class ScriptedConformer final : public ConformerTranscriber {
public:
    QStringList calls;
    QString lastLanguage;
    QSet<QString> lastCandidates;
    QMap<QString, float> lastPrior;
    std::shared_ptr<CohereLiveLongForm> lastLongForm;

    QCoro::Task<EngineTranscript> transcribe(QString, const std::vector<float>&, QString language,
                                             std::shared_ptr<CohereLiveLongForm> longForm) override
    {
        calls << "transcribe";
        lastLanguage = language;
        lastLongForm = longForm;
        co_return EngineTranscript{QStringLiteral("conformer text"), {{QStringLiteral("conformer text"), 0.5f, 1.25f}}};
    }
    QCoro::Task<Detection> transcribeDetectingLanguage(QString, const std::vector<float>&, QSet<QString> candidates,
                                                       QMap<QString, float> prior) override
    {
        calls << "detect";
        lastCandidates = candidates;
        lastPrior = prior;
        // The two map values agree with natural logarithms: ln 0.75 is about -0.29 and ln 0.25
        // about -1.39, in line with the 0.75 given for "fr".
        co_return Detection{QStringLiteral("fr"),
                            0.75f,
                            QMap<QString, float>{{"fr", -0.29f}, {"en", -1.39f}},
                            QStringLiteral("bonjour"),
                            {}};
    }
    // With automatic language and no hint, the stage offers exactly this set as candidates.
    QSet<QString> supportedLanguageCodes() const override { return {"en", "fr", "zh"}; }
};

Model model(const char* id, EngineType engine, std::optional<QString> modelID = std::nullopt)
{
    Model m;
    m.id = QString::fromLatin1(id);
    m.engine = engine;
    m.modelID = modelID;
    return m;
}

// The defaults describe a request that reaches an engine: samples that are not empty, since empty
// ones are answered early, and a fixed language, since "auto" would send the conformer into
// detection. Priority and stop token are left alone for tests to set.
VoiceModelStageRequest request(const char* voiceModelID, std::optional<Model> m = std::nullopt)
{
    VoiceModelStageRequest r;
    r.samples.assign(16000, 0.1f);
    r.mode.voiceModelID = QString::fromLatin1(voiceModelID);
    r.mode.language = QStringLiteral("en");
    r.model = std::move(m);
    r.leaseLabel = QStringLiteral("batch-transcribe");
    return r;
}

class VoiceModelStageTest : public ::testing::Test {
protected:
    ScriptedCloud cloud;
    ScriptedConformer conformer;
    test::ScriptedWhisperSource whisper;
    RunnerLeaseManager leases;
    // The stage is given the addresses of the members above it. Declared last, it is destroyed
    // first, so those pointers stay valid for its whole life. Tests can also change a script after
    // the stage was built.
    VoiceModelStage stage{{&cloud, &conformer, &whisper, &leases, nullptr}};

    VoiceModelStageOutput run(VoiceModelStageRequest r) { return test::waitForValue(stage.transcribe(std::move(r))); }
    // Gives the error of a failed run, or null if the run succeeded. Check for null before
    // rethrowing, because std::rethrow_exception must not be given a null pointer.
    std::exception_ptr failure(VoiceModelStageRequest r)
    {
        auto outcome = test::waitForOutcome(stage.transcribe(std::move(r)));
        auto* error = std::get_if<std::exception_ptr>(&outcome);
        return error ? *error : nullptr;
    }
    // True when nobody holds the runner: a fresh acquisition is granted at once.
    bool isFree(LocalRunner runner) { return !leases.lease(runner).isHeld(); }
};

// Runs a request in the background and keeps its outcome.
struct BackgroundRun {
    std::optional<VoiceModelStageOutput> output;
    std::exception_ptr error;
    bool done = false;
};

// A QCoro task starts running when called and carries on when the returned object is dropped, so
// callers need not keep it. The stage and the BackgroundRun are held by reference and must outlive
// the run, which is why the tests wait for done. The request is passed by value and lives with the
// coroutine.
QCoro::Task<> start(VoiceModelStage& stage, VoiceModelStageRequest r, BackgroundRun& into)
{
    try {
        into.output = co_await stage.transcribe(std::move(r));
    } catch (...) {
        // Nobody awaits this task, so an error that got out here would not reach the test. It is
        // kept for the test to rethrow.
        into.error = std::current_exception();
    }
    // Set last and for both outcomes, so a test that sees done can read output or error straight
    // away.
    into.done = true;
}

} // namespace

// The table fixes which test wins when several could match. "kv-4" goes to k4 without a model, but
// a model with the id "whisper-1" takes it to openAICompatible. The cloud engine type alone does
// not do that: with the id "other" the route is whisperCpp. An unknown id without a model gives
// none.
TEST(VoiceModelStageRoutes, DispatchOrder)
{
    struct Case {
        const char* voiceModelID;
        std::optional<Model> model;
        VoiceModelRoute route;
    };
    const Case cases[] = {
        {"vl-deepgram-nova-3", std::nullopt, VoiceModelRoute::deepgram},
        {"vl-elevenlabs-scribe", std::nullopt, VoiceModelRoute::elevenLabs},
        // The model's id is tested before the K4 ids.
        {"kv-4", model("custom", EngineType::cloud, QStringLiteral("whisper-1")), VoiceModelRoute::openAICompatible},
        {"kv-4", std::nullopt, VoiceModelRoute::k4},
        {"vl-torvane-cloud-v1-east", std::nullopt, VoiceModelRoute::k4},
        {"cohere-transcribe-q4", std::nullopt, VoiceModelRoute::conformer},
        {"something", std::nullopt, VoiceModelRoute::none},
        {"nvidia_parakeet-v2_476MB", model("parakeet", EngineType::argmax), VoiceModelRoute::coreMLSpeech},
        {"tiny.en", model("tiny.en", EngineType::ggml), VoiceModelRoute::whisperCpp},
        {"some-cloud", model("some-cloud", EngineType::cloud, QStringLiteral("other")), VoiceModelRoute::whisperCpp},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoiceModelStage::routeFor(QString::fromLatin1(c.voiceModelID), c.model), c.route) << c.voiceModelID;
}

TEST(VoiceModelStageRoutes, ElevenLabsKeyTerms)
{
    // Lengths on either side of the limit: a term of 49 characters is kept and one of 50 is
    // dropped. The next two entries do the same for words: five are kept, six are dropped.
    const QString fortyNine(49, u'a');
    const QString fifty(50, u'b');
    QStringList vocabulary{fortyNine, fifty, "one two three four five", "one two three four five six"};
    for (int i = 0; i < 120; ++i)
        vocabulary << QStringLiteral("term%1").arg(i);
    const QStringList terms = VoiceModelStage::elevenLabsKeyTerms(vocabulary);
    // Two of the first four entries survive, so the cap of 100 leaves room for 98 numbered terms,
    // term0 to term97.
    ASSERT_EQ(terms.size(), 100);
    EXPECT_EQ(terms[0], fortyNine);
    EXPECT_EQ(terms[1], "one two three four five");
    EXPECT_EQ(terms.last(), "term97");
}

// Empty audio is answered before anything else happens on a route. Not even the key is fetched,
// and the result equals a default output instead of an error.
TEST_F(VoiceModelStageTest, EmptySamplesReturnTheEmptyOutputWithoutAnyCall)
{
    for (const char* id : {"vl-deepgram-nova-2", "kv-4", "cohere-transcribe-q4", "tiny.en"}) {
        auto r = request(id, model(id, EngineType::ggml));
        r.samples.clear();
        EXPECT_EQ(run(r), VoiceModelStageOutput{});
    }
    EXPECT_TRUE(cloud.calls.isEmpty());
    EXPECT_TRUE(conformer.calls.isEmpty());
    EXPECT_TRUE(whisper.order.isEmpty());
}

TEST_F(VoiceModelStageTest, CloudRoutesPassTheirArguments)
{
    auto r = request("vl-deepgram-nova-2-medical");
    r.vocabulary = {"Velmorandine"};
    EXPECT_EQ(run(r).text, "deepgram text");
    EXPECT_EQ(cloud.calls, (QStringList{"key", "deepgram"}));
    // The stage cuts "vl-deepgram-" off the voice model id and passes on the rest as the model
    // name.
    EXPECT_EQ(cloud.lastModel, "nova-2-medical");
    EXPECT_EQ(cloud.lastKey, "dg-key");
    EXPECT_EQ(cloud.lastTerms, QStringList{"Velmorandine"});

    // For "kv-4" the wish to translate is not sent on: there is no prompt, and the first text of
    // the result is used although a second one exists.
    auto k4 = request("kv-4");
    k4.mode.translateToEnglish = true;
    cloud.k4Result = {QStringLiteral("raw"), QStringLiteral("translated"), {}};
    EXPECT_EQ(run(k4).text, "raw");
    EXPECT_FALSE(cloud.lastSendsPrompt);
    EXPECT_TRUE(cloud.lastPrompt.isEmpty());

    // The same wish and the same scripted result under the other K4 id: now a prompt is sent and
    // the second text is returned.
    auto torvane = request("vl-torvane-cloud-v1-east");
    torvane.mode.translateToEnglish = true;
    EXPECT_EQ(run(torvane).text, "translated");
    EXPECT_TRUE(cloud.lastSendsPrompt);
    EXPECT_TRUE(cloud.lastPrompt.startsWith("Translate this transcript into English. Return only the translation:\n"));

    // With the first text empty, the second takes its place, even without translation. With both
    // empty, the output is empty and the run still counts as a success.
    cloud.k4Result = {QString(), QStringLiteral("from text"), {}};
    EXPECT_EQ(run(request("kv-4")).text, "from text");
    cloud.k4Result = {};
    EXPECT_TRUE(run(request("kv-4")).text.isEmpty());
}

TEST_F(VoiceModelStageTest, NoModelFailsWithTheStagesError)
{
    // An id that matches no route, together with no model, leads to the route none, which must end
    // in an error and not in an empty transcript.
    const auto error = failure(request("unknown"));
    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        EXPECT_EQ(e.domain(), "VoiceModelStage");
        EXPECT_EQ(e.code(), 2);
        EXPECT_EQ(e.localizedDescription(), "No voice model for mode");
    }
}

TEST_F(VoiceModelStageTest, WhisperRouteReadsTheContextAndReleasesTheLease)
{
    auto r = request("tiny.en", model("tiny.en", EngineType::ggml));
    const auto output = run(r);
    // The leading space shows that the stage passes on the whisper text without trimming it.
    EXPECT_EQ(output.text, " whisper text");
    ASSERT_EQ(output.segments.size(), 1);
    EXPECT_FLOAT_EQ(output.segments[0].end, 1.5f);
    // Evidence about the language belongs to runs that detect it; here the language was fixed by
    // the mode.
    EXPECT_FALSE(output.languageEvidence);
    EXPECT_TRUE(isFree(LocalRunner::whisperCpp));

    whisper.fail = true; // the dictation engine's model error passes on, the lease goes back
    // The request can be used again because run() and failure() take it by value and move from
    // their own copy.
    EXPECT_TRUE(failure(r));
    EXPECT_TRUE(isFree(LocalRunner::whisperCpp));
}

TEST_F(VoiceModelStageTest, CoreMLSpeechModelsFailInsteadOfReturningEmptyText)
{
    const auto error = failure(request("nvidia_parakeet-v2_476MB", model("parakeet", EngineType::argmax)));
    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        // A different code from the 2 used when no model is found, so callers can tell the two
        // failures apart.
        EXPECT_EQ(e.code(), 6);
    }
    EXPECT_TRUE(isFree(LocalRunner::coreMLSpeech));
}

TEST_F(VoiceModelStageTest, ConformerRouteChoosesBetweenFixedLanguageAndDetection)
{
    auto locked = request("cohere-transcribe-q4");
    // The third field fixes the language: it takes precedence over the mode's "en" and avoids
    // detection. "zh-TW" is shortened to "zh" before it reaches the conformer.
    locked.languageHint = LanguageHint{{}, {}, QStringLiteral("zh-TW")};
    EXPECT_EQ(run(locked).text, "conformer text");
    EXPECT_EQ(conformer.lastLanguage, "zh");

    auto automatic = request("cohere-transcribe-q4");
    automatic.mode.language = QStringLiteral("auto");
    const auto detected = run(automatic);
    EXPECT_EQ(conformer.lastCandidates, (QSet<QString>{"en", "fr", "zh"}));
    EXPECT_TRUE(conformer.lastPrior.isEmpty());
    ASSERT_TRUE(detected.languageEvidence);
    EXPECT_EQ(detected.languageEvidence->chosen, "fr");
    EXPECT_FLOAT_EQ(detected.languageEvidence->chosenProbability, 0.75f);

    // This hint has candidates but no fixed language. They are passed on as given: "de" stays in,
    // although supportedLanguageCodes() does not list it.
    auto hinted = request("cohere-transcribe-q4"); // a hint always detects, whatever the mode's language
    hinted.languageHint = LanguageHint{{"de", "fr"}, {{"fr", -0.5f}}, std::nullopt};
    run(hinted);
    EXPECT_EQ(conformer.lastCandidates, (QSet<QString>{"de", "fr"}));
    EXPECT_EQ(conformer.lastPrior.value("fr"), -0.5f);

    // The dictation's live long form reaches the recogniser manager.
    auto recogniser = std::make_shared<test::ScriptedConformerRecogniser>();
    auto generateQueue = std::make_shared<SerialExecutor>(QStringLiteral("generate"));
    auto longForm = std::make_shared<CohereLiveLongForm>(recogniser, QStringLiteral("en"), generateQueue);
    // No hint and the mode's fixed "en", so this run goes to transcribe, the call that takes a
    // long form.
    auto fixed = request("cohere-transcribe-q4");
    fixed.longForm = longForm;
    run(fixed);
    EXPECT_EQ(conformer.lastLongForm, longForm);
    // One entry for each of the four runs in order: fixed by the hint, automatic, hinted and fixed
    // by the mode.
    EXPECT_EQ(conformer.calls, (QStringList{"transcribe", "detect", "detect", "transcribe"}));
    EXPECT_TRUE(isFree(LocalRunner::mlx));
}

TEST_F(VoiceModelStageTest, DictationIsServedBeforeAWaitingMeetingChunk)
{
    // The test takes the runner itself, so both requests below have to queue. The lambda is a
    // temporary whose captures end with this statement; that works because waitForValue runs the
    // coroutine to its end first.
    test::waitForValue([&]() -> QCoro::Task<bool> {
        co_await leases.acquire(LocalRunner::whisperCpp, ProcessingPriority::interactive, QStringLiteral("holder"));
        co_return true;
    }());
    // Both requests name the same voice model and so compete for one runner. The model ids differ,
    // and those are what whisper.order records.
    auto meeting = request("tiny.en", model("meeting-chunk", EngineType::ggml));
    meeting.leaseLabel = QStringLiteral("meeting-chunk");
    meeting.priority = ProcessingPriority::deferrable;
    auto dictation = request("tiny.en", model("dictation", EngineType::ggml));
    BackgroundRun meetingRun, dictationRun;
    // The meeting chunk queues first on purpose. Serving in order of arrival would give the
    // opposite result, so the check below proves that priority decides.
    start(stage, meeting, meetingRun);
    start(stage, dictation, dictationRun);
    // Gives both runs time to reach the lease and shows that neither gets past it while it is
    // held.
    test::spinFor(50);
    EXPECT_FALSE(meetingRun.done || dictationRun.done);
    leases.release(LocalRunner::whisperCpp, QStringLiteral("holder"));
    ASSERT_TRUE(test::waitUntil([&] { return meetingRun.done && dictationRun.done; }));
    EXPECT_EQ(whisper.order, (QStringList{"dictation", "meeting-chunk"}));
    EXPECT_TRUE(isFree(LocalRunner::whisperCpp));
}

TEST_F(VoiceModelStageTest, CancellingWhileWaitingForTheLeaseEndsTheRunAndHoldsNothing)
{
    test::waitForValue([&]() -> QCoro::Task<bool> {
        co_await leases.acquire(LocalRunner::whisperCpp, ProcessingPriority::interactive, QStringLiteral("holder"));
        co_return true;
    }());
    std::stop_source stop;
    auto r = request("tiny.en", model("tiny.en", EngineType::ggml));
    r.stop = stop.get_token();
    BackgroundRun cancelled;
    start(stage, r, cancelled);
    // Lets the request start waiting first, so the stop arrives during the wait and not before the
    // run.
    test::spinFor(20);
    stop.request_stop();
    // The holder still has the lease here, so the run can end by the stop alone and not by getting
    // its turn.
    ASSERT_TRUE(test::waitUntil([&] { return cancelled.done; }));
    ASSERT_TRUE(cancelled.error);
    EXPECT_THROW(std::rethrow_exception(cancelled.error), CancellationError);
    leases.release(LocalRunner::whisperCpp, QStringLiteral("holder"));
    // A cancelled request that was still queued would be handed the runner by the release above,
    // and this check would fail.
    EXPECT_TRUE(isFree(LocalRunner::whisperCpp));
    EXPECT_TRUE(whisper.order.isEmpty());
    // A later request on the same stage must work as usual, so the cancelled one left nothing
    // behind that blocks the runner.
    EXPECT_EQ(run(request("tiny.en", model("tiny.en", EngineType::ggml))).text, " whisper text");
}
