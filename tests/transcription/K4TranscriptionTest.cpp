/*
 * Runs transcribe end to end against the fixture's loopback servers, from building the upload to
 * reading the reply or the error. A test takes the standard request, changes the fields it cares
 * about, sets a reply per region and checks what the servers received. The main rule under test is
 * the region walk: a retryable failure moves on to the next valid region within a budget of two
 * attempts, and other failures end the call at once. K4TranscriptionNoRetryError marks a call
 * whose retryable failures have used up the walk, or one that found no valid region.
 */
#include "K4CloudFixture.h"

#include "util/UtilTestHelpers.h"
#include "util/http/HttpError.h"
#include "util/http/RawDeflate.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velm::test {
namespace {

using Response = LoopbackHttpServer::Response;

// A full reply with one segment that holds two timed words, so a correct reader returns two
// segments. The word times differ from the segment's start of 0, which shows which of the two was
// used.
const QByteArray kReply = R"({"transcription":"raw words","text":"Final words.","segments":[
  {"text":"Final words.","start":0,"end":1.75,"words":[{"text":"Final","start":0.12,"end":0.5},{"text":"words.","start":0.6,"end":1.75}]}],
  "word_timestamps":"ok","asr_duration":0.25,"llm_duration":0.5})";

class K4Transcription : public K4CloudFixture {
protected:
    K4Transcription() { configureRegions(); }

    // One second of silence at 16000 samples per second, short enough for the full budget of two
    // attempts. Because encodedAudio is set, the upload carries those bytes as they are, and they
    // need not be real Opus data.
    static K4TranscriptionRequest request()
    {
        K4TranscriptionRequest request;
        request.samples.assign(16000, 0.0f);
        request.language = QStringLiteral("en-UK");
        request.vocabulary = {QStringLiteral("Velmorandine"), QStringLiteral("Qt")};
        request.encodedAudio = QByteArray("OggS-fake-opus");
        request.silenceGate = true;
        return request;
    }

    // Returns a reference into an exception that the static pointer keeps alive, valid until the
    // next call. Rethrowing keeps the dynamic type, so tests can use dynamic_cast to tell
    // K4TranscriptionNoRetryError from a plain Error.
    static const Error& errorOf(const std::variant<K4TranscriptionResult, std::exception_ptr>& result)
    {
        // EXPECT is used because the ASSERT macros cannot return from a function with a result. If
        // the call did succeed, std::get below throws and ends the test.
        EXPECT_TRUE(std::holds_alternative<std::exception_ptr>(result));
        static std::exception_ptr kept;
        kept = std::get<std::exception_ptr>(result);
        try {
            std::rethrow_exception(kept);
        } catch (const Error& error) {
            return error;
        }
    }
};

TEST_F(K4Transcription, UploadsTheMultipartBodyAndReadsTheReply)
{
    a.route("/generate", LoopbackHttpServer::json(kReply));
    K4TranscriptionRequest sent = request();
    // sendsPrompt decides whether the part exists, not the prompt's content. A null prompt with
    // the flag set must still produce an empty llm_prompt part.
    sent.sendsPrompt = true;
    sent.prompt = QString();
    const K4TranscriptionResult result = waitForValue(cloud->transcribe(sent));
    EXPECT_EQ(result.transcription, QStringLiteral("raw words"));
    EXPECT_EQ(result.text, QStringLiteral("Final words."));
    ASSERT_EQ(result.segments.size(), 2);
    EXPECT_FLOAT_EQ(result.segments[0].start, 0.12f);
    EXPECT_FLOAT_EQ(result.segments[1].end, 1.75f);
    // Exact comparison works here because 0.25 and 0.5 have exact binary forms; 0.12 above has
    // none and needs the tolerant check.
    EXPECT_EQ(result.asrDuration, 0.25f);
    EXPECT_EQ(result.llmDuration, 0.5f);

    ASSERT_EQ(a.requestCount(), 1);
    const auto received = a.requests().first();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.headers.value("authorization"), "Bearer sk-inference-7f3a");
    const QByteArray contentType = received.headers.value("content-type");
    ASSERT_TRUE(contentType.startsWith("multipart/form-data; boundary="));
    const QByteArray boundary = contentType.mid(QByteArray("multipart/form-data; boundary=").size());
    EXPECT_EQ(boundary.size(), 36);

    // Byte for byte, with the vocabulary part inflated and compared.
    const QByteArray vocabularyStart =
        "name=\"vocabulary\"; filename=\"vocab.bin\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    // Skips past the part's header to the first compressed byte.
    const qsizetype vocabularyAt = received.body.indexOf(vocabularyStart) + vocabularyStart.size();
    // The search is for the line break together with the boundary, since compressed data may
    // contain a bare CRLF of its own.
    const qsizetype vocabularyEnd = received.body.indexOf("\r\n--" + boundary, vocabularyAt);
    const QByteArray vocabulary = received.body.mid(vocabularyAt, vocabularyEnd - vocabularyAt);
    // The same list can be deflated to different bytes, so the content is checked after inflating.
    // The received bytes are then put into the expected body to check everything around them.
    EXPECT_EQ(rawInflate(vocabulary), QByteArray(R"(["Velmorandine","Qt"])"));
    // Ends in "name=", so each field below starts with its quoted name.
    const QByteArray part = "--" + boundary + "\r\nContent-Disposition: form-data; name=";
    // The language is "en" although the request said "en-UK". mid(5) removes the leading "name="
    // from vocabularyStart, which part already supplies. The prompt is empty, so its blank line is
    // followed directly by the CRLF that closes the part.
    const QByteArray expected =
        part + "\"audio\"; filename=\"audio.ogg\"\r\nContent-Type: audio/ogg\r\n\r\nOggS-fake-opus\r\n" + part +
        "\"language\"\r\n\r\nen\r\n" + part + "\"enable_word_timestamps\"\r\n\r\ntrue\r\n" + part +
        "\"silence_gate_enabled\"\r\n\r\ntrue\r\n" + part + "\"enable_audio_vocab\"\r\n\r\nfalse\r\n" + part +
        vocabularyStart.mid(5) + vocabulary + "\r\n" + part + "\"llm_prompt\"\r\n\r\n\r\n" + "--" + boundary + "--\r\n";
    EXPECT_EQ(received.body, expected);
}

TEST_F(K4Transcription, EncodesSamplesWhenNoStreamIsGiven)
{
    a.route("/generate", LoopbackHttpServer::json(R"({"text":"t"})"));
    K4TranscriptionRequest sent = request();
    // Without ready-made audio the client has to encode the samples itself. The Ogg signature
    // "OggS" right after the part's header shows that it did.
    sent.encodedAudio.reset();
    sent.vocabulary.clear();
    // A sawtooth that repeats every 40 samples, 400 times a second, and runs from -0.5 to 0.475.
    // This gives the encoder a real signal within the usual range of -1 to 1.
    for (qsizetype i = 0; i < qsizetype(sent.samples.size()); ++i)
        sent.samples[size_t(i)] = float(i % 40) / 40.0f - 0.5f;
    LogCapture log;
    const K4TranscriptionResult result = waitForValue(cloud->transcribe(sent));
    // A reply without "transcription" is accepted and leaves the field empty, whereas a missing
    // "text" is an error, as the region walk test shows.
    EXPECT_TRUE(result.transcription.isEmpty());
    const QByteArray body = a.requests().first().body;
    EXPECT_TRUE(body.contains("Content-Type: audio/ogg\r\n\r\nOggS"));
    // An empty vocabulary and an unset sendsPrompt leave their parts out entirely; they are not
    // sent as empty fields.
    EXPECT_FALSE(body.contains("name=\"vocabulary\""));
    EXPECT_FALSE(body.contains("name=\"llm_prompt\""));
    // The missing word timestamps are logged once, with "none" when the reply gives no reason. The
    // reply has no durations either, so no timing line may appear.
    EXPECT_EQ(log.linesContaining(QStringLiteral("[K4] word timestamps absent at region a (error: none)")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("ModalRunInfo: ASR timing")).size(), 0);
}

TEST_F(K4Transcription, RegionWalkWithAttemptBudget)
{
    // The connection closes in the middle of the answer. A close before any
    // answer would do for our code too, but Qt's transport resends the
    // request once then (Qt 6.4) or not (newer Qt), so the request counts
    // below would measure Qt instead of the region walk.
    Response dropped = LoopbackHttpServer::json("{\"te");
    // Announces 100 bytes but sends four, which turns the reply into a lost connection.
    dropped.declaredLength = 100;
    const auto status = [](int code) { return LoopbackHttpServer::json("{\"detail\":\"x\"}", code); };
    // noRetry is true where the second attempt also failed in a retryable way. Errors that end the
    // call at the first region keep their plain type, and requestsToB is 0 for them.
    const struct {
        const char* name;
        Response first;
        Response second;
        bool succeeds;
        bool noRetry;
        QString domain;
        int code;
        int requestsToB;
    } cases[] = {
        {"503 then 200", status(503), LoopbackHttpServer::json(kReply), true, false, {}, 0, 1},
        {"503 twice: the second", status(503), status(502), false, true, kModalRunErrorDomain, 502, 1},
        {"504 then dropped", status(504), dropped, false, true, HttpError::kDomain, HttpError::networkConnectionLost,
         1},
        {"400 ends at once", status(400), LoopbackHttpServer::json(kReply), false, false, kModalRunErrorDomain, 400, 0},
        {"404 ends at once", status(404), LoopbackHttpServer::json(kReply), false, false, kModalRunErrorDomain, 404, 0},
        {"text missing ends at once", LoopbackHttpServer::json(R"({"transcription":"secret words"})"),
         LoopbackHttpServer::json(kReply), false, false, kModalRunErrorDomain, 2, 0},
        {"body not JSON ends at once", LoopbackHttpServer::json("<html>"), LoopbackHttpServer::json(kReply), false,
         false, QStringLiteral("NSCocoaErrorDomain"), 3840, 0},
    };
    for (const auto& c : cases) {
        a.route("/generate", c.first);
        b.route("/generate", c.second);
        // Region c would answer correctly, so a wrongly made third attempt would turn the failing
        // rows into successes as well as change the count.
        this->c.route("/generate", LoopbackHttpServer::json(kReply));
        // Counts run on across the rows, so each row looks at the increase.
        const int before = b.requestCount();
        const int thirdBefore = this->c.requestCount();
        const auto result = outcome(cloud->transcribe(request()));
        EXPECT_EQ(b.requestCount() - before, c.requestsToB) << c.name;
        EXPECT_EQ(this->c.requestCount(), thirdBefore) << c.name << ": never a third region";
        if (c.succeeds) {
            EXPECT_TRUE(std::holds_alternative<K4TranscriptionResult>(result)) << c.name;
            continue;
        }
        const Error& error = errorOf(result);
        // In "503 twice" the wrapped error still reports the domain and code of the second
        // failure, 502, not of the first.
        EXPECT_EQ(dynamic_cast<const K4TranscriptionNoRetryError*>(&error) != nullptr, c.noRetry) << c.name;
        EXPECT_EQ(error.domain(), c.domain) << c.name;
        EXPECT_EQ(error.code(), c.code) << c.name;
    }
}

TEST_F(K4Transcription, InvalidHostsAreSkippedWithoutUsingAnAttempt)
{
    // With a budget of two, the call can reach b only if the bad host costs nothing: bad is
    // skipped, a uses the first attempt with its 503, and b answers the second.
    const QByteArray config =
        QStringLiteral(
            R"({"regions":[{"id":"bad","host":"http://192.0.2.9"},{"id":"a","host":"%1"},{"id":"b","host":"%2"}],"default":"bad"})")
            .arg(host(a), host(b))
            .toUtf8();
    defaults.setValue(K4Cloud::kRegionConfigKey, config);
    a.route("/generate", LoopbackHttpServer::json("{}", 503));
    b.route("/generate", LoopbackHttpServer::json(kReply));
    LogCapture log;
    EXPECT_EQ(waitForValue(cloud->transcribe(request())).text, QStringLiteral("Final words."));
    EXPECT_EQ(
        log.linesContaining(QStringLiteral("Transcribe skipping region bad: invalid host http://192.0.2.9")).size(), 1);

    // When no host is valid nothing can be sent, and the error is marked as not worth repeating,
    // with code -1 in place of an HTTP status.
    defaults.setValue(K4Cloud::kRegionConfigKey,
                      QByteArray(R"({"regions":[{"id":"x","host":"ftp://h"}],"default":"x"})"));
    const auto noneOutcome = outcome(cloud->transcribe(request()));
    const Error& none = errorOf(noneOutcome);
    EXPECT_NE(dynamic_cast<const K4TranscriptionNoRetryError*>(&none), nullptr);
    EXPECT_EQ(none.code(), -1);
    EXPECT_EQ(none.localizedDescription(), QStringLiteral("No K4 regions available"));
}

TEST_F(K4Transcription, SingleRegionRetryableFailureIsFinal)
{
    // The forced host replaces the configured walk, so b is the sole region and a gets no request.
    ASSERT_TRUE(cloud->setForcedHost(host(b)));
    b.route("/generate", LoopbackHttpServer::json("overloaded", 429));
    const auto errorOutcome = outcome(cloud->transcribe(request()));
    const Error& error = errorOf(errorOutcome);
    // A 429 would normally pass to another region. With none left it becomes final after one
    // attempt, although the budget would allow two. The message carries the raw body,
    // "overloaded".
    EXPECT_NE(dynamic_cast<const K4TranscriptionNoRetryError*>(&error), nullptr);
    EXPECT_EQ(error.code(), 429);
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("Server error or unauthorized. Raw response: overloaded"));
    EXPECT_EQ(a.requestCount(), 0);
}

TEST_F(K4Transcription, KeyTranscriptAndBodiesStayOutOfTheLog)
{
    // The error body repeats transcript text on purpose: logging the body of a failed reply would
    // put the user's words into the log.
    a.route("/generate", LoopbackHttpServer::json(R"({"detail":"Final words."})", 500));
    b.route("/generate", LoopbackHttpServer::json(R"({"text":"Final words.","transcription":"raw words"})"));
    LogCapture log;
    K4TranscriptionRequest sent = request();
    sent.sendsPrompt = true;
    sent.prompt = QStringLiteral("private prompt");
    waitForValue(cloud->transcribe(sent));
    // The second call takes the other path. Region a fails again, and b's reply has no "text", so
    // the log lines for an unusable reply are covered too. outcome accepts the failure that
    // waitForValue would not.
    b.route("/generate", LoopbackHttpServer::json(R"({"transcription":"raw words"})"));
    outcome(cloud->transcribe(sent));
    // An empty log would satisfy the loop below without testing anything.
    ASSERT_FALSE(log.lines().isEmpty());
    for (const QString& line : log.lines()) {
        for (const QString& secret : {keys.key, QStringLiteral("Final words"), QStringLiteral("raw words"),
                                      QStringLiteral("private prompt"), QStringLiteral("Velmorandine")})
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
    // Status and region must still be logged, once for each of the two calls, so the rule is not
    // met by logging nothing.
    EXPECT_EQ(log.linesContaining(QStringLiteral("Transcribe 500 at region a")).size(), 2);
}

TEST_F(K4Transcription, KeyFetchFailureSendsNothing)
{
    keys.fail = true;
    const auto errorOutcome = outcome(cloud->transcribe(request()));
    const Error& error = errorOf(errorOutcome);
    EXPECT_EQ(error.domain(), QStringLiteral("APIManagerError"));
    // The failure comes before any upload, so the sum over the three servers stays zero.
    EXPECT_EQ(a.requestCount() + b.requestCount() + c.requestCount(), 0);
}

} // namespace
} // namespace velm::test
