/*
 * Drives a Diarizer through its life on top of a scripted model: refused calls before loading, the
 * load itself, streaming with process and finish, a whole recording in one diarize call, and
 * failures. The fixture holds a temporary model folder and the model factory, whose script sets
 * delays, probabilities and failing chunks and counts the calls that reached the model.
 * Asynchronous calls are run to their end by waitForValue, or by waitForOutcome where an error is
 * expected, and errorOf and kindOf then take the typed error out. Order matters: audio is refused
 * until load completes, finish closes the session to more audio, and a model failure or a batch
 * cancelled midway leaves later session calls refused.
 */
#include "diarization/Diarizer.h"

#include "diarization/DiarizationError.h"
#include "diarization/ScriptedStreamingDiarizationModel.h"
#include "diarization/UnavailableStreamingDiarizationModel.h"
#include "util/CancellationError.h"

#include "support/EventLoop.h"
#include "support/TaskOutcome.h"
#include "support/TempDir.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace velm {
namespace {

using test::waitForOutcome;
using test::waitForValue;

// Gives the raw bytes of `values` floats, 4 bytes each: 512 values make the 2048 bytes that the
// load asks for. Results can be joined to put a bad value at a chosen place.
QByteArray embeddingBytes(int values, float fill = 0.25f)
{
    // The buffer may start uninitialized because the loop writes each of its bytes. memcpy stores
    // the float without casting the char buffer to a float pointer.
    QByteArray bytes(values * 4, Qt::Uninitialized);
    for (int i = 0; i < values; ++i)
        std::memcpy(bytes.data() + i * 4, &fill, 4);
    return bytes;
}

/// A model folder with the compiled bundle and a silence embedding.
struct ModelFolder {
    test::TempDir dir;
    ModelFolder()
    {
        // An empty directory is enough for the bundle, since the scripted model takes the place of
        // the real one. The embedding has to have real contents, because the load reads and checks
        // it.
        QDir(dir.path()).mkpath(QStringLiteral("model.mlmodelc"));
        dir.write(QStringLiteral("learnable_sil_emb.bin"), embeddingBytes(512));
    }
    QUrl url() const { return QUrl::fromLocalFile(dir.path()); }
};

// Wraps load() in a task with a value, so that waitForValue has something to return and a test can
// assert on it. The shared pointer is taken by value and so lives in the coroutine frame, which
// keeps the diarizer alive while the load is suspended.
QCoro::Task<bool> loaded(std::shared_ptr<Diarizer> diarizer, Diarizer::LoadProgress progress = {},
                         std::stop_token stop = {})
{
    auto loading = diarizer->load(std::move(progress), stop);
    co_await std::move(loading);
    co_return true;
}

// An exception_ptr can't be looked into directly, so it is rethrown and caught by type. A class
// derived from Error matches too and is copied as Error. Success and an exception of another type
// both give an empty optional, so asserting on the result covers both.
template <typename Error, typename T> std::optional<Error> errorOf(const std::variant<T, std::exception_ptr>& outcome)
{
    if (!std::holds_alternative<std::exception_ptr>(outcome))
        return std::nullopt;
    try {
        std::rethrow_exception(std::get<std::exception_ptr>(outcome));
    } catch (const Error& error) {
        return error;
    } catch (...) {
    }
    return std::nullopt;
}

// An empty optional is unequal to every kind, so comparing this with an expected kind also fails
// when the call succeeded or threw something else.
template <typename T> std::optional<DiarizationError::Kind> kindOf(const std::variant<T, std::exception_ptr>& outcome)
{
    if (auto error = errorOf<DiarizationError>(outcome))
        return error->kind();
    return std::nullopt;
}

// GoogleTest builds a new fixture for each test, so changes to the script or to the files in the
// folder stay within one test.
class DiarizerTest : public ::testing::Test {
protected:
    // Diarizers made in one test draw on the same folder and the same factory, so a file rewritten
    // between two calls is what the next load finds.
    std::shared_ptr<Diarizer> make(std::optional<QUrl> vad = std::nullopt, bool debug = false)
    {
        Diarizer::Config config;
        config.folder = folder.url();
        config.debug = debug;
        config.microphoneVADModelURL = vad;
        return std::make_shared<Diarizer>(config, models);
    }
    ModelFolder folder;
    ScriptedStreamingDiarizationModelFactory models;
};

TEST_F(DiarizerTest, RefusesEverySessionOperationBeforeLoading)
{
    auto diarizer = make();
    EXPECT_EQ(kindOf(waitForOutcome(diarizer->process({0.1f}))), DiarizationError::Kind::notLoaded);
    EXPECT_EQ(kindOf(waitForOutcome(diarizer->finish())), DiarizationError::Kind::notLoaded);
    EXPECT_EQ(kindOf(waitForOutcome(diarizer->diarize({0.1f}))), DiarizationError::Kind::notLoaded);
    EXPECT_EQ(kindOf(waitForOutcome(diarizer->diagnosticsJSON())), DiarizationError::Kind::notLoaded);
    // currentResult() does not throw before loading; it answers with an empty optional.
    EXPECT_FALSE(waitForValue(diarizer->currentResult()).has_value());
    const auto error = errorOf<DiarizationError>(waitForOutcome(diarizer->process({0.1f})));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription(), QStringLiteral("Call load() before processing audio."));
}

TEST_F(DiarizerTest, LoadingTwiceKeepsTheSessionAndReportsProgressOnce)
{
    auto diarizer = make();
    QStringList messages;
    ASSERT_TRUE(waitForValue(loaded(diarizer, [&](const QString& m) { messages << m; })));
    const QUuid first = waitForValue(diarizer->currentResult())->sessionID;
    // The second load must return without touching the model. The session ID stays, the model is
    // loaded once, and the second progress callback is not called, which leaves a single message.
    ASSERT_TRUE(waitForValue(loaded(diarizer, [&](const QString& m) { messages << m; })));
    EXPECT_EQ(waitForValue(diarizer->currentResult())->sessionID, first);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Loading Nemotron diarization model\u2026")});
    EXPECT_EQ(models.script().loads.load(), 1);
}

TEST_F(DiarizerTest, CallsDuringLoadingAreBusy)
{
    // The delay holds the load open while the calls below arrive. Without it the load could be
    // done before they are made, and they would not be refused as busy.
    models.script().loadDelay = std::chrono::milliseconds(300);
    auto diarizer = make();
    bool done = false;
    // The lambda takes parameters instead of captures because its closure is a temporary that is
    // gone after this statement, while parameters are kept in the coroutine frame. QCoro::Task
    // starts running at once, so the load is under way when the call returns. `done` refers to the
    // test's local variable, so the test has to wait for it before leaving.
    auto loading = [](std::shared_ptr<Diarizer> d, bool& done) -> QCoro::Task<void> {
        auto l = d->load();
        co_await std::move(l);
        done = true;
    }(diarizer, done);
    EXPECT_EQ(kindOf(waitForOutcome(diarizer->process({0.1f}))), DiarizationError::Kind::busy);
    EXPECT_EQ(kindOf(waitForOutcome(loaded(diarizer))), DiarizationError::Kind::busy);
    // Asking for the result is allowed during a load and is not answered with a busy error; there
    // is just no session yet.
    EXPECT_FALSE(waitForValue(diarizer->currentResult()).has_value());
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_TRUE(waitForValue(diarizer->currentResult()).has_value());
}

TEST_F(DiarizerTest, NonFiniteSamplesAreRefusedAndTheSessionStaysUsable)
{
    auto diarizer = make();
    ASSERT_TRUE(waitForValue(loaded(diarizer)));
    // One bad sample refuses the whole piece, the valid 0.1 before it included. samplesAdded
    // staying at 0 shows that the check comes before anything is handed to the model.
    EXPECT_EQ(kindOf(waitForOutcome(diarizer->process({0.1f, std::nanf("")}))), DiarizationError::Kind::invalidAudio);
    EXPECT_EQ(kindOf(waitForOutcome(diarizer->process({std::numeric_limits<float>::infinity()}))),
              DiarizationError::Kind::invalidAudio);
    // An empty piece is valid input and returns the state so far.
    const DiarizationResult empty = waitForValue(diarizer->process({}));
    EXPECT_EQ(empty.audioDuration, 0.0);
    EXPECT_EQ(models.script().samplesAdded.load(), 0);
    // 8000 samples at 16 kHz are 0.5 s, so nothing of the refused pieces was counted.
    const DiarizationResult result = waitForValue(diarizer->process(std::vector<float>(8000, 0.0f)));
    EXPECT_DOUBLE_EQ(result.audioDuration, 0.5);
    EXPECT_FALSE(result.isFinal);
}

TEST_F(DiarizerTest, FinishTwiceGivesTheSameResultAndRefusesMoreAudio)
{
    // Slot 0 speaks in frames 0 to 79. At 0.01 s a frame that is 0.8 s, longer than the 12000 /
    // 16000 = 0.75 s of audio sent, so the end of the turn has to be cut.
    models.script().probability = [](std::int64_t frame, int speaker) {
        return speaker == 0 && frame < 80 ? 0.9f : 0.f;
    };
    auto diarizer = make();
    ASSERT_TRUE(waitForValue(loaded(diarizer)));
    waitForValue(diarizer->process(std::vector<float>(12000, 0.0f)));
    const DiarizationResult first = waitForValue(diarizer->finish());
    // The second finish returns the stored result and does not go to the model again, as
    // finishCalls shows further down.
    const DiarizationResult second = waitForValue(diarizer->finish());
    EXPECT_TRUE(first.isFinal);
    EXPECT_EQ(first, second);
    ASSERT_EQ(first.segments.size(), 1u);
    // The padded last chunk reaches 1.0 s; the turn is clipped to the 0.75 s received.
    EXPECT_EQ(first.segments[0], (LabeledSegment{0.0f, 0.75f, QStringLiteral("0")}));
    EXPECT_EQ(models.script().finishCalls.load(), 1);
    EXPECT_EQ(kindOf(waitForOutcome(diarizer->process({0.1f}))), DiarizationError::Kind::streamFinished);
    EXPECT_EQ(kindOf(waitForOutcome(diarizer->diarize({0.1f}))), DiarizationError::Kind::streamFinished);
}

TEST_F(DiarizerTest, AModelFailureFailsTheSession)
{
    // Makes the model fail on its first chunk. The 8000 samples below are enough to complete that
    // chunk, so the failure comes out of process itself.
    models.script().failingChunks = {0};
    auto diarizer = make();
    ASSERT_TRUE(waitForValue(loaded(diarizer)));
    const auto failed = waitForOutcome(diarizer->process(std::vector<float>(8000, 0.0f)));
    // The call that hits the failure gets the model's own error. The calls after it get
    // streamFailed instead, so the cause has to be read from the first one.
    ASSERT_TRUE(errorOf<DomainError>(failed));
    EXPECT_EQ(errorOf<DomainError>(failed)->domain(), QStringLiteral("ScriptedDiarization"));
    EXPECT_EQ(kindOf(waitForOutcome(diarizer->process({0.1f}))), DiarizationError::Kind::streamFailed);
    EXPECT_EQ(kindOf(waitForOutcome(diarizer->finish())), DiarizationError::Kind::streamFailed);
    EXPECT_EQ(kindOf(waitForOutcome(diarizer->diarize({0.1f}))), DiarizationError::Kind::streamFailed);
    // The session's result can still be read after the failure, though process, finish and diarize
    // are refused.
    EXPECT_TRUE(waitForValue(diarizer->currentResult()).has_value());
}

TEST_F(DiarizerTest, BatchOverFortyThousandSamplesReportsProgressPerSecond)
{
    auto diarizer = make();
    ASSERT_TRUE(waitForValue(loaded(diarizer)));
    std::vector<std::pair<double, double>> calls;
    const DiarizationResult result = waitForValue(
        diarizer->diarize(std::vector<float>(40000, 0.0f), [&](double p, double t) { calls.emplace_back(p, t); }));
    // 40000 samples are 2.5 s. Progress comes after 16000, 32000 and 40000 samples, and the last
    // pair is sent once more at the end, so a callback must cope with the same position twice.
    const std::vector<std::pair<double, double>> expected{{1, 2.5}, {2, 2.5}, {2.5, 2.5}, {2.5, 2.5}};
    EXPECT_EQ(calls, expected);
    EXPECT_DOUBLE_EQ(result.audioDuration, 2.5);
    EXPECT_TRUE(result.isFinal);
    EXPECT_EQ(kindOf(waitForOutcome(diarizer->diarize({0.1f}))), DiarizationError::Kind::streamFinished);
}

TEST_F(DiarizerTest, BatchRulesOnUsedEmptyAndBadInput)
{
    {
        auto diarizer = make();
        ASSERT_TRUE(waitForValue(loaded(diarizer)));
        // A single streamed sample is enough to mark the session as used, and a batch needs an
        // unused one.
        waitForValue(diarizer->process({0.1f}));
        EXPECT_EQ(kindOf(waitForOutcome(diarizer->diarize({0.1f}))), DiarizationError::Kind::sessionAlreadyStarted);
    }
    {
        auto diarizer = make();
        ASSERT_TRUE(waitForValue(loaded(diarizer)));
        std::vector<std::pair<double, double>> calls;
        const DiarizationResult result =
            waitForValue(diarizer->diarize({}, [&](double p, double t) { calls.emplace_back(p, t); }));
        // Empty input still reports once, with a total of 0, so a callback that divides by the
        // total must allow for that. The session ends as final all the same.
        EXPECT_EQ(calls, (std::vector<std::pair<double, double>>{{0, 0}}));
        EXPECT_TRUE(result.isFinal);
    }
    {
        auto diarizer = make();
        ASSERT_TRUE(waitForValue(loaded(diarizer)));
        std::vector<float> samples(40000, 0.0f);
        // The bad sample is the very last one, in the third piece of the batch. Refusing it with
        // the session unused means that the whole input is checked before the first piece is
        // processed.
        samples.back() = std::nanf("");
        EXPECT_EQ(kindOf(waitForOutcome(diarizer->diarize(samples))), DiarizationError::Kind::invalidAudio);
        // Refused before the pass: the session is still unused.
        EXPECT_TRUE(waitForValue(diarizer->diarize(std::vector<float>(100, 0.0f))).isFinal);
    }
}

TEST_F(DiarizerTest, CancellingABatchBetweenChunksFailsTheSession)
{
    auto diarizer = make();
    ASSERT_TRUE(waitForValue(loaded(diarizer)));
    std::stop_source stop;
    int calls = 0;
    // The stop is requested from inside the first progress call, so it falls between two pieces.
    // The batch then ends before a second call. Part of the audio has already gone in by then,
    // which is why the session counts as failed and can't be continued.
    const auto outcome = waitForOutcome(diarizer->diarize(
        std::vector<float>(40000, 0.0f),
        [&](double, double) {
            if (++calls == 1)
                stop.request_stop();
        },
        stop.get_token()));
    EXPECT_TRUE(errorOf<CancellationError>(outcome));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(kindOf(waitForOutcome(diarizer->process({0.1f}))), DiarizationError::Kind::streamFailed);
    EXPECT_EQ(kindOf(waitForOutcome(diarizer->finish())), DiarizationError::Kind::streamFailed);
    EXPECT_EQ(kindOf(waitForOutcome(diarizer->diarize({0.1f}))), DiarizationError::Kind::streamFailed);
}

TEST_F(DiarizerTest, CancelledCallsChangeNothing)
{
    auto diarizer = make();
    std::stop_source stop;
    stop.request_stop();
    // With the stop requested beforehand the load throws and leaves the diarizer as it was, so the
    // next line can load it normally.
    EXPECT_TRUE(errorOf<CancellationError>(waitForOutcome(loaded(diarizer, {}, stop.get_token()))));
    ASSERT_TRUE(waitForValue(loaded(diarizer)));
    EXPECT_TRUE(errorOf<CancellationError>(waitForOutcome(diarizer->process({0.1f}, stop.get_token()))));
    // 1600 samples are exactly 0.1 s; had the cancelled call counted its one sample, the duration
    // would be longer.
    EXPECT_DOUBLE_EQ(waitForValue(diarizer->process(std::vector<float>(1600, 0.f))).audioDuration, 0.1);
}

TEST_F(DiarizerTest, BadSilenceEmbeddingsFailTheLoadUntilCorrected)
{
    struct Case {
        QByteArray contents;
        QString message;
    };
    // The size must match exactly, so one value too few and one too many both fail. In the third
    // case the size is right and only the last value is infinite, which shows that the scan runs
    // to the end.
    const std::vector<Case> cases{
        {embeddingBytes(511), QStringLiteral("Nemotron silence embedding must be exactly 2048 bytes")},
        {embeddingBytes(513), QStringLiteral("Nemotron silence embedding must be exactly 2048 bytes")},
        {embeddingBytes(511, 0.1f) + embeddingBytes(1, std::numeric_limits<float>::infinity()),
         QStringLiteral("Nemotron silence embedding contains non-finite values")},
        {embeddingBytes(512, std::nanf("")), QStringLiteral("Nemotron silence embedding contains non-finite values")},
    };
    for (const Case& c : cases) {
        folder.dir.write(QStringLiteral("learnable_sil_emb.bin"), c.contents);
        auto diarizer = make();
        const auto outcome = waitForOutcome(loaded(diarizer));
        const auto error = errorOf<StreamingDiarizationError>(outcome);
        ASSERT_TRUE(error) << c.message.toStdString();
        EXPECT_EQ(error->kind(), StreamingDiarizationError::Kind::incompatibleModel);
        EXPECT_EQ(error->message(), c.message);
        EXPECT_FALSE(waitForValue(diarizer->currentResult()).has_value());
        // Corrected in place, the same diarizer loads.
        folder.dir.write(QStringLiteral("learnable_sil_emb.bin"), embeddingBytes(512));
        // A failed load must not leave the diarizer busy or failed, or this retry on the same
        // object would be refused.
        EXPECT_TRUE(waitForValue(loaded(diarizer)));
        EXPECT_TRUE(waitForValue(diarizer->currentResult()).has_value());
    }
}

TEST_F(DiarizerTest, MissingOrForeignModelAssetsFailTheLoad)
{
    {
        // A URL that isn't a local file is refused with this message and not downloaded. The
        // .invalid domain is reserved and does not resolve.
        auto diarizer = make(QUrl(QStringLiteral("https://example.invalid/vad.bin")));
        const auto error = errorOf<StreamingDiarizationError>(waitForOutcome(loaded(diarizer)));
        ASSERT_TRUE(error);
        EXPECT_EQ(
            error->message(),
            QStringLiteral("Model assets must be local file URLs. Download and verify them in the host app first."));
    }
    {
        auto diarizer = make(QUrl::fromLocalFile(folder.dir.filePath(QStringLiteral("absent-vad.bin"))));
        const auto error = errorOf<StreamingDiarizationError>(waitForOutcome(loaded(diarizer)));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), QStringLiteral("Unable to load microphone VAD"));
    }
    {
        // Removes a file from the folder that the blocks share, so this block has to stay last.
        QFile::remove(folder.dir.filePath(QStringLiteral("learnable_sil_emb.bin")));
        auto diarizer = make();
        const auto outcome = waitForOutcome(loaded(diarizer));
        EXPECT_TRUE(errorOf<DomainError>(outcome)) << "a read error is passed on";
        EXPECT_FALSE(waitForValue(diarizer->currentResult()).has_value());
    }
}

TEST_F(DiarizerTest, TheUnavailableModelFailsAtOnceWithThePlainText)
{
    UnavailableStreamingDiarizationModelFactory unavailable(DiarizationUnavailableError(QStringLiteral("CoreML"), 6));
    Diarizer::Config config;
    config.folder = folder.url();
    auto diarizer = std::make_shared<Diarizer>(config, unavailable);
    const auto error = errorOf<DiarizationUnavailableError>(waitForOutcome(loaded(diarizer)));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription(), QStringLiteral("Speaker diarization is not available on this system"));
    // A load that failed leaves the diarizer not loaded, which is a different state from a failed
    // session.
    EXPECT_EQ(kindOf(waitForOutcome(diarizer->process({0.1f}))), DiarizationError::Kind::notLoaded);
}

TEST_F(DiarizerTest, DiagnosticsJsonHasSortedKeys)
{
    // The {} gives an empty optional, so no VAD model is configured; it is not an empty URL.
    auto diarizer = make({}, true);
    ASSERT_TRUE(waitForValue(loaded(diarizer)));
    waitForValue(diarizer->process(std::vector<float>(16000, 0.0f)));
    const QByteArray json = waitForValue(diarizer->diagnosticsJSON());
    // The raw bytes are compared because parsing into a QJsonObject sorts the keys and would hide
    // a wrong order.
    EXPECT_TRUE(json.startsWith("{\"configuration\":{\"activityThreshold\":0.5,\"backend\":\"nemotron3-streaming\""))
        << json.left(120).toStdString();
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(object.keys().size(), 8);
    EXPECT_EQ(object.value("frameEvidence").toObject().value("totalCount").toInt(), 2);
    // The comparison is exact, so the value must be written as a double. A float 2.56 widened to
    // double is slightly off and would not be equal.
    EXPECT_EQ(object.value("configuration").toObject().value("chunkSeconds").toDouble(), 2.56);
    EXPECT_EQ(object.value("configuration").toObject().value("latencySeconds").toDouble(), 2.88);
}

TEST_F(DiarizerTest, SubmittedChunksRunInOrderForAWaitingThread)
{
    auto diarizer = make();
    ASSERT_TRUE(waitForValue(loaded(diarizer)));
    auto first = diarizer->submitProcess(std::vector<float>(8000, 0.0f));
    auto second = diarizer->submitProcess(std::vector<float>(8000, 0.0f));
    // get() blocks this thread without running its event loop, so the submitted work must not
    // depend on that loop. The second future is read first on purpose: its 1.0 s includes the
    // first piece, which proves the order of the work.
    EXPECT_DOUBLE_EQ(second.get().audioDuration, 1.0);
    EXPECT_DOUBLE_EQ(first.get().audioDuration, 0.5);
    EXPECT_TRUE(diarizer->submitFinish().get().isFinal);
}

} // namespace
} // namespace velm
