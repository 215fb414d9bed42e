/*
 * Drives the OpenAI-compatible, Deepgram and ElevenLabs batch clients against a loopback HTTP
 * server and checks both what they send and what they make of the answers. A test sets a handler
 * on the server, runs the client's coroutine to its end with waitForValue or waitForOutcome, and
 * then reads the recorded requests. Failures come back as an exception_ptr that failureOf turns
 * into an Error. Retry waits go to a RecordingSleeper, so backoff is checked as a list of seconds
 * without real waiting. URL building and answer parsing are also tested directly, without a
 * server.
 */
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"
#include "transcription/DeepgramBatchClient.h"
#include "transcription/ElevenLabsBatchClient.h"
#include "transcription/OpenAICompatibleClient.h"
#include "transcription/TranscriptionError.h"
#include "util/UtilTestHelpers.h"
#include "util/http/HttpClient.h"

#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

using Response = LoopbackHttpServer::Response;

// Rethrows the stored exception to reach it as an Error. An exception of another type isn't caught
// here and ends the test as a failure.
const Error& errorOf(const std::exception_ptr& failure)
{
    // The static copy keeps the exception object alive after the caller's outcome is gone, so the
    // returned reference stays usable. The next call replaces it, so don't hold on to one error
    // while asking for another.
    static std::exception_ptr kept;
    kept = failure;
    try {
        std::rethrow_exception(kept);
    } catch (const Error& error) {
        return error;
    }
}

// If the call succeeded, the EXPECT records that first and std::get then throws
// bad_variant_access, which ends the test before it can read an error that isn't there.
template <typename T> const Error& failureOf(const std::variant<T, std::exception_ptr>& outcome)
{
    EXPECT_TRUE(std::holds_alternative<std::exception_ptr>(outcome));
    return errorOf(std::get<std::exception_ptr>(outcome));
}

// Records the waits instead of sleeping; can stop the call at a given wait.
struct RecordingSleeper {
    QList<double> waits;
    // Zero-based index of the wait that throws. With -1 no wait does, since the index compared is
    // at least 0 once a wait has been added.
    int cancelAt = -1;
    RetrySleeper sleeper()
    {
        // The lambda captures this, so the RecordingSleeper has to outlive the client that was
        // given its sleeper.
        return [this](double seconds, std::stop_token) -> QCoro::Task<void> {
            waits.append(seconds);
            // The wait is recorded before this test, so a cancelled wait still shows up in waits.
            // With cancelAt 0 the first wait is added, the size is 1, and 1 - 1 matches.
            if (waits.size() - 1 == cancelAt)
                throw CancellationError();
            co_return;
        };
    }
};

// Gives the decoded name and value pairs in the order they were sent. A list and not a map,
// because a name such as keyterm may occur more than once.
QList<std::pair<QString, QString>> queryOf(const QByteArray& path)
{
    QList<std::pair<QString, QString>> items;
    for (const auto& [name, value] : QUrlQuery(QUrl(QString::fromUtf8(path)).query()).queryItems(QUrl::FullyDecoded))
        items.append({name, value});
    return items;
}

class CloudBatch : public ::testing::Test {
protected:
    // The server has to listen before its URLs are taken. The two audio bases end in a slash
    // because QUrl::resolved replaces whatever follows the last slash: without it,
    // "transcriptions" would take the place of "audio" instead of being added after it.
    CloudBatch()
    {
        EXPECT_TRUE(server.listen());
        hosts.openAIAudioBase = server.url(QStringLiteral("/openai/v1/audio/"));
        hosts.groqAudioBase = server.url(QStringLiteral("/groq/openai/v1/audio/"));
        hosts.deepgramAPIBase = server.url(QString());
        hosts.productAPIBase = server.url(QString());
    }
    LoopbackHttpServer server;
    HttpClient http;
    CloudSpeechHosts hosts;
    RecordingSleeper sleeper;
};

// --- OpenAI-compatible ---

Model builtIn(const QString& modelID, const QString& key)
{
    Model model;
    model.modelID = modelID;
    model.APIKey = key;
    return model;
}

// The host comes from the model's settings. Among built-in models whisper-1 goes to the OpenAI
// base and whisper-large-v3 to the Groq base, and the flag picks "translations" or
// "transcriptions" as the last path segment.
TEST_F(CloudBatch, OpenAIEndpointFollowsTheModelNotItsName)
{
    OpenAICompatibleClient client(http, hosts);
    EXPECT_EQ(client.endpoint(builtIn("whisper-1", "sk-1"), false),
              hosts.openAIAudioBase.resolved(QUrl("transcriptions")));
    EXPECT_EQ(client.endpoint(builtIn("whisper-large-v3", "gsk_1"), true),
              hosts.groqAudioBase.resolved(QUrl("translations")));
    // An empty key doesn't stop the endpoint from being built.
    EXPECT_EQ(client.endpoint(builtIn("whisper-1", ""), false)->path(),
              QStringLiteral("/openai/v1/audio/transcriptions"));

    // A custom endpoint named like a built-in model keeps its own host, even with a Groq-like key.
    Model custom = builtIn("whisper-1", "gsk_mine");
    custom.provider = IntelligenceProvider::custom();
    custom.hostScheme = QStringLiteral("http");
    custom.hostURL = QStringLiteral("127.0.0.1");
    custom.hostPort = 8178;
    EXPECT_EQ(client.endpoint(custom, false), QUrl(QStringLiteral("http://127.0.0.1:8178/v1/audio/transcriptions")));
    // A custom path is kept except for its last segment, which follows the translate flag:
    // /inference/audio/transcriptions becomes /inference/audio/translations.
    custom.completionPath = QStringLiteral("/inference/audio/transcriptions");
    EXPECT_EQ(client.endpoint(custom, true),
              QUrl(QStringLiteral("http://127.0.0.1:8178/inference/audio/translations")));
    // An organisation model without a host gives no endpoint at all; it must not fall back to the
    // OpenAI base, although its name is whisper-1.
    Model organisation = builtIn("whisper-1", "sk-org");
    organisation.isOrgModel = true;
    EXPECT_FALSE(client.endpoint(organisation, false)) << "no host: nowhere safe to send";
}

// One answer serves all cases, so the differences lie in the request: which form fields go out for
// each model, language and translate flag.
TEST_F(CloudBatch, OpenAIUploadsWavWithTheModelsFields)
{
    // The words sit beside the segments and have to be sorted into them by time: "hi" at 0.1
    // belongs to the segment from 0 to 0.5, "there" at 0.5 to the one that starts there. The entry
    // whose word is the number 7 also starts inside the first segment, and "lost" at 3 lies past
    // both.
    server.setHandler([](const auto&) {
        return LoopbackHttpServer::json(
            R"({"text":"hi there","segments":[{"text":"hi","start":0,"end":0.5},{"text":"there","start":0.5,"end":1.25}],
          "words":[{"word":"hi","start":0.1,"end":0.4},{"word":"there","start":0.5,"end":1.0},{"word":7,"start":0,"end":1},{"word":"lost","start":3,"end":4}]})");
    });
    OpenAICompatibleClient client(http, hosts);
    // In these cases timestamp_granularities goes out only for whisper-1 when it transcribes,
    // gpt-4o-transcribe gets no response_format, and language is left out both for "auto" and for
    // a translation.
    const struct {
        const char* model;
        bool translate;
        QString language;
        QStringList present;
        QStringList absent;
    } cases[] = {
        {"whisper-1",
         false,
         QStringLiteral("en-UK"),
         {"response_format", "language", "timestamp_granularities[0]"},
         {}},
        {"whisper-large-v3",
         false,
         QStringLiteral("auto"),
         {"response_format"},
         {"language", "timestamp_granularities[0]"}},
        {"gpt-4o-transcribe",
         false,
         QStringLiteral("de"),
         {"language"},
         {"response_format", "timestamp_granularities[0]"}},
        {"whisper-1", true, QStringLiteral("de"), {"response_format"}, {"language", "timestamp_granularities[0]"}},
    };
    for (const auto& c : cases) {
        OpenAITranscriptionInput input;
        input.samples.assign(16000, 0.1f);
        input.language = c.language;
        input.translateToEnglish = c.translate;
        input.model = builtIn(QString::fromLatin1(c.model), QStringLiteral("sk-test"));
        input.vocabulary = {QStringLiteral("Qt")};
        input.tokenTimestamps = true;
        const VoiceModelStageOutput output = waitForValue(client.transcribe(input));
        EXPECT_EQ(output.text, QStringLiteral("hi there"));
        ASSERT_EQ(output.segments.size(), 2);
        ASSERT_TRUE(output.segments[0].words);
        // One word and not two: the entry with a number for its word is dropped without failing
        // the whole answer.
        EXPECT_EQ(output.segments[0].words->size(), 1);
        EXPECT_EQ(output.segments[1].words->front().text, QStringLiteral("there"));
        const auto request = server.requests().last();
        EXPECT_TRUE(request.path.endsWith(c.translate ? "/translations" : "/transcriptions")) << c.model;
        EXPECT_EQ(request.headers.value("authorization"), "Bearer sk-test");
        EXPECT_TRUE(request.headers.value("content-type").startsWith("multipart/form-data; boundary="));
        // The blank line ends the part's headers, so RIFF must be the first bytes of the upload,
        // as in a WAV file.
        EXPECT_TRUE(request.body.contains("filename=\"audio.wav\"\r\nContent-Type: audio/wav\r\n\r\nRIFF"));
        for (const QString& field : c.present)
            EXPECT_TRUE(request.body.contains("name=\"" + field.toUtf8() + "\""))
                << c.model << " " << field.toStdString();
        for (const QString& field : c.absent)
            EXPECT_FALSE(request.body.contains("name=\"" + field.toUtf8() + "\""))
                << c.model << " " << field.toStdString();
        // The app's "en-UK" goes out as plain "en". The line breaks on both sides make sure that
        // the whole field value is compared.
        if (c.language == QLatin1String("en-UK")) {
            EXPECT_TRUE(request.body.contains("name=\"language\"\r\n\r\nen\r\n"));
        }
    }
}

// With an empty key the header must be missing altogether, not sent as "Bearer " with nothing
// after it. The request still goes out, to the custom host and port.
TEST_F(CloudBatch, AServerOfOnesOwnWithoutAKeyGetsNoAuthorizationHeader)
{
    server.setHandler([](const auto&) { return LoopbackHttpServer::json(R"({"text":"ok"})"); });
    OpenAICompatibleClient client(http, hosts);
    OpenAITranscriptionInput input;
    input.samples.assign(1600, 0.0f);
    input.model = builtIn(QStringLiteral("whisper-1"), QString());
    input.model.provider = IntelligenceProvider::custom();
    input.model.hostScheme = QStringLiteral("http");
    input.model.hostURL = QStringLiteral("127.0.0.1");
    input.model.hostPort = server.port();
    EXPECT_EQ(waitForValue(client.transcribe(input)).text, QStringLiteral("ok"));
    EXPECT_FALSE(server.requests().last().headers.contains("authorization"))
        << server.requests().last().headers.value("authorization").toStdString();
}

// A failed chunk ends the call with an error, but the text and segments of the chunks before it
// travel along in partialOutput().
TEST_F(CloudBatch, OpenAILongRecordingKeepsEarlierChunksWhenOneFails)
{
    int calls = 0;
    server.setHandler([&calls](const auto&) {
        ++calls;
        // Only the third request fails. A second try of that chunk would be call 4 and succeed, so
        // the failed outcome also shows that this client doesn't repeat a 503.
        if (calls == 3)
            return LoopbackHttpServer::json(R"({"error":{"message":"overloaded"}})", 503);
        return LoopbackHttpServer::json(
            QStringLiteral(R"({"text":"part%1 ","segments":[{"text":"p","start":1,"end":2}]})").arg(calls).toUtf8());
    });
    OpenAICompatibleClient client(http, hosts);
    OpenAITranscriptionInput input;
    // Two full chunks and one sample more, which makes a third chunk of a single sample.
    input.samples.assign(size_t(2 * OpenAICompatibleClient::kChunkSamples + 1), 0.0f);
    input.language = QStringLiteral("en");
    input.model = builtIn(QStringLiteral("gpt-4o-transcribe"), QStringLiteral("sk"));
    const auto outcome = waitForOutcome(client.transcribe(std::move(input)));
    const auto* error = dynamic_cast<const TranscriptionError*>(&failureOf(outcome));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind(), TranscriptionError::Kind::responseError);
    EXPECT_EQ(error->status(), 503);
    ASSERT_TRUE(error->partialOutput());
    // The chunk texts are joined as they come, with the trailing space of each kept and nothing
    // put between them.
    EXPECT_EQ(error->partialOutput()->text, QStringLiteral("part1 part2 "));
    ASSERT_EQ(error->partialOutput()->segments.size(), 2);
    // Each answer counts time from the start of its own chunk, so the second one's 1 s becomes 1 +
    // 600 = 601 s in the whole recording.
    EXPECT_FLOAT_EQ(error->partialOutput()->segments[1].start, 601.0f) << "second chunk shifted by 600 s";
}

// The kind depends on whether an answer came and whether it was JSON, before the HTTP status
// counts. The status is filled in only for a JSON error answer.
TEST_F(CloudBatch, OpenAIFailureKinds)
{
    Response slow = LoopbackHttpServer::json("{}");
    slow.delayMs = 2000;
    Response dropped;
    dropped.dropConnection = true;
    // An error page that isn't JSON is reported as a parsing error with status 0, so the 502
    // itself doesn't reach the caller.
    Response html = LoopbackHttpServer::json("<html>bad gateway</html>", 502);
    html.contentType = "text/html";
    const struct {
        const char* name;
        Response response;
        TranscriptionError::Kind kind;
        int status;
    } cases[] = {
        {"401 with JSON", LoopbackHttpServer::json(R"({"error":"bad key"})", 401),
         TranscriptionError::Kind::responseError, 401},
        {"502 with HTML", html, TranscriptionError::Kind::jsonParsingError, 0},
        {"200 not JSON", LoopbackHttpServer::json("nope"), TranscriptionError::Kind::jsonParsingError, 0},
        {"lost connection", dropped, TranscriptionError::Kind::networkError, 0},
    };
    OpenAICompatibleClient client(http, hosts);
    for (const auto& c : cases) {
        server.setHandler([&c](const auto&) { return c.response; });
        // Calls the step for one run of samples directly. Nothing was transcribed before it, so no
        // partial output is expected, unlike in the long recording above.
        const auto outcome =
            waitForOutcome(client.transcribeSamples({0.0f}, hosts.openAIAudioBase, QStringLiteral("whisper-1"),
                                                    QStringLiteral("en"), false, false, {}, QString(), 0));
        const auto* error = dynamic_cast<const TranscriptionError*>(&failureOf(outcome));
        ASSERT_NE(error, nullptr) << c.name;
        EXPECT_EQ(error->kind(), c.kind) << c.name;
        EXPECT_EQ(error->status(), c.status) << c.name;
        EXPECT_FALSE(error->partialOutput()) << c.name;
    }
}

// --- Deepgram ---

const QByteArray kDeepgramAnswer = R"({"results":{"channels":[{"alternatives":[{"transcript":"Hello, world.","words":[
  {"word":"hello","punctuated_word":"Hello,","start":0.08,"end":0.4,"confidence":0.98,"speaker":0},
  {"word":"world","punctuated_word":"world.","start":0.5,"end":0.9}]}]}]}})";

// The names are compared in order, repeats included, so a changed order in listenURL fails here as
// well. A vocabulary parameter occurs once for each term, hence twice for the two terms.
TEST(DeepgramBatch, QueryItemsFollowModelAndLanguage)
{
    const QUrl base(QStringLiteral("https://dg.example"));
    const QStringList terms{QStringLiteral("Kubernetes"), QStringLiteral("C++ & Qt")};
    const auto names = [](const QUrl& url) {
        QStringList list;
        for (const auto& item : QUrlQuery(url).queryItems())
            list.append(item.first);
        return list;
    };
    EXPECT_EQ(names(DeepgramBatchClient::listenURL(base, QStringLiteral("en"), false, QStringLiteral("nova-3"), terms)),
              (QStringList{"punctuate", "paragraphs", "numerals", "smart_format", "language", "model", "keyterm",
                           "keyterm"}));
    // nova-3 gets its terms as keyterm for "en" and none at all for "de"; nova-2 takes them as
    // keywords, for "de" too.
    EXPECT_EQ(names(DeepgramBatchClient::listenURL(base, QStringLiteral("de"), true, QStringLiteral("nova-3"), terms)),
              (QStringList{"punctuate", "paragraphs", "numerals", "smart_format", "language", "diarize", "model"}));
    EXPECT_EQ(names(DeepgramBatchClient::listenURL(base, QStringLiteral("de"), false, QStringLiteral("nova-2"), terms)),
              (QStringList{"punctuate", "paragraphs", "numerals", "smart_format", "language", "model", "keywords",
                           "keywords"}));
    // Without a model the terms are left out as well, since the model decides which parameter
    // would carry them.
    EXPECT_EQ(names(DeepgramBatchClient::listenURL(base, QStringLiteral("en"), false, std::nullopt, terms)),
              (QStringList{"punctuate", "paragraphs", "numerals", "smart_format", "language"}));
    // The ampersand in "C++ & Qt" must be escaped. Left raw it would end the value there, and the
    // last item would be one named " Qt" with an empty value.
    const QUrl encoded =
        DeepgramBatchClient::listenURL(base, QStringLiteral("en"), false, QStringLiteral("nova-3"), terms);
    EXPECT_EQ(queryOf(encoded.toEncoded()).last().second, QStringLiteral("C++ & Qt"))
        << encoded.toEncoded().constData();
    EXPECT_EQ(encoded.path(), QStringLiteral("/v1/listen"));
}

// Strict about shape, lenient about optional data: a missing speaker or confidence leaves the
// field unset, while a missing required key throws. The text of a segment is the punctuated word.
TEST(DeepgramBatch, ParsesTheFirstAlternativeStrictly)
{
    const auto [text, segments] = DeepgramBatchClient::parseResponse(kDeepgramAnswer);
    EXPECT_EQ(text, QStringLiteral("Hello, world."));
    ASSERT_EQ(segments.size(), 2);
    EXPECT_EQ(segments[0].text, QStringLiteral("Hello,"));
    // Speakers count from 1 here, so the answer's speaker 0 becomes 1.
    EXPECT_EQ(segments[0].speaker, 1);
    EXPECT_EQ(segments[0].confidence, 0.98f);
    EXPECT_FLOAT_EQ(segments[0].start, 0.08f);
    EXPECT_FALSE(segments[1].speaker);
    EXPECT_FALSE(segments[1].confidence);

    // An empty channel list is a valid answer with no text, but a results object without channels
    // is an error, as the loop below checks.
    EXPECT_EQ(DeepgramBatchClient::parseResponse(R"({"results":{"channels":[]}})").first, QString());
    EXPECT_TRUE(DeepgramBatchClient::parseResponse(
                    R"({"results":{"channels":[{"alternatives":[{"transcript":"x","words":[]}]}]}})")
                    .second.isEmpty());
    // The word in the first of these lacks punctuated_word, which is enough to reject the whole
    // answer.
    for (
        const QByteArray& broken :
        {QByteArray(
             R"({"results":{"channels":[{"alternatives":[{"transcript":"x","words":[{"word":"a","start":0,"end":1}]}]}]}})"),
         QByteArray(R"({"results":{}})"), QByteArray("[]"), QByteArray("garbage")})
        EXPECT_THROW(DeepgramBatchClient::parseResponse(broken), Error) << broken.constData();
}

// This client repeats a 401 like any other failure, unlike the ElevenLabs client below, which
// gives up on it at once.
TEST_F(CloudBatch, DeepgramRetriesEveryFailureThreeTimes)
{
    server.setHandler(
        [](const auto&) { return LoopbackHttpServer::json(R"({"err_msg":"Invalid credentials."})", 401); });
    DeepgramBatchClient client(http, hosts, sleeper.sleeper());
    DeepgramBatchRequest request;
    request.language = QStringLiteral("en-UK");
    request.apiKey = QStringLiteral("dg-secret");
    request.oggData = QByteArray("OggS");
    // Has to exist before the call starts, so that it sees the retry lines and can show that the
    // key is in none of them.
    LogCapture log;
    const auto outcome = waitForOutcome(client.transcribe(request));
    const Error& error = failureOf(outcome);
    EXPECT_EQ(error.domain(), QStringLiteral("DeepgramAPI"));
    EXPECT_EQ(error.code(), 401);
    EXPECT_EQ(server.requestCount(), 3);
    // Three attempts have two gaps, and the wait doubles from 2 to 4 seconds. No wait follows the
    // last attempt.
    EXPECT_EQ(sleeper.waits, (QList<double>{2.0, 4.0}));
    EXPECT_EQ(
        log.linesContaining(QStringLiteral("Retrying Deepgram request (attempt 2 of 3) after 2.0 seconds")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Error transcribing audio samples after 3 attempts")).size(), 1);
    const auto sent = server.requests().first();
    EXPECT_EQ(sent.headers.value("authorization"), "Token dg-secret");
    EXPECT_EQ(sent.headers.value("content-type"), "audio/ogg");
    EXPECT_EQ(sent.body, "OggS");
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("dg-secret")));
}

TEST_F(CloudBatch, DeepgramSucceedsAfterMalformedAnswerAndStopsOnCancel)
{
    int calls = 0;
    // The first answer has no words key, so it fails in parsing although its status is a success.
    // That counts as a failed attempt and is tried again.
    server.setHandler([&calls](const auto&) {
        return ++calls == 1
                   ? LoopbackHttpServer::json(R"({"results":{"channels":[{"alternatives":[{"transcript":"x"}]}]}})")
                   : LoopbackHttpServer::json(kDeepgramAnswer);
    });
    DeepgramBatchClient client(http, hosts, sleeper.sleeper());
    DeepgramBatchRequest request;
    request.language = QStringLiteral("en");
    request.oggData = QByteArray("OggS");
    EXPECT_EQ(waitForValue(client.transcribe(request)).first, QStringLiteral("Hello, world."));
    EXPECT_EQ(calls, 2);

    calls = 0;
    server.setHandler([&calls](const auto&) {
        ++calls;
        return LoopbackHttpServer::json("{}", 500);
    });
    // Throws at the first wait, after one failed request. The cancellation must reach the caller
    // in place of the 500, and no second request may go out.
    RecordingSleeper cancelling;
    cancelling.cancelAt = 0;
    DeepgramBatchClient cancelled(http, hosts, cancelling.sleeper());
    const auto outcome = waitForOutcome(cancelled.transcribe(request));
    EXPECT_EQ(failureOf(outcome).domain(), QStringLiteral("CancellationError"));
    EXPECT_EQ(calls, 1);
}

// --- ElevenLabs ---

TEST(ElevenLabsBatch, CleaningSpeakersAndRetryAfter)
{
    // Bracketed remarks, asterisks and trailing dots go. In the last pair, removing two remarks
    // leaves three spaces, which come out as two: what a single pass that turns pairs of spaces
    // into one gives.
    const std::pair<QString, QString> cleaning[] = {
        {QStringLiteral("Hello (laughs) world..."), QStringLiteral("Hello world")},
        {QStringLiteral("**Yes**"), QStringLiteral("Yes")},
        {QStringLiteral("[music] Hi"), QStringLiteral("Hi")},
        {QStringLiteral("Hello (laughs) [music] world"), QStringLiteral("Hello  world")},
    };
    for (const auto& [input, expected] : cleaning)
        EXPECT_EQ(ElevenLabsBatchClient::cleanTranscriptText(input), expected) << input.toStdString();

    // Labels count from 0 and speakers from 1, so speaker_12 becomes 13. A label without a number
    // or with another form gives no speaker.
    EXPECT_EQ(ElevenLabsBatchClient::speakerFromLabel(QStringLiteral("speaker_0")), 1);
    EXPECT_EQ(ElevenLabsBatchClient::speakerFromLabel(QStringLiteral("speaker_12")), 13);
    EXPECT_FALSE(ElevenLabsBatchClient::speakerFromLabel(QStringLiteral("speaker_")));
    EXPECT_FALSE(ElevenLabsBatchClient::speakerFromLabel(QStringLiteral("host")));
    EXPECT_FALSE(ElevenLabsBatchClient::speakerFromLabel(std::nullopt));

    // The result stays between 0 and 60 seconds: "120" is cut to 60 and "-3" raised to 0. A header
    // that is empty or holds a date instead of a number gives the full 60.
    EXPECT_EQ(ElevenLabsBatchClient::rateLimitWait(""), 60.0);
    EXPECT_EQ(ElevenLabsBatchClient::rateLimitWait("120"), 60.0);
    EXPECT_EQ(ElevenLabsBatchClient::rateLimitWait("-3"), 0.0);
    EXPECT_EQ(ElevenLabsBatchClient::rateLimitWait("1.5"), 1.5);
    EXPECT_EQ(ElevenLabsBatchClient::rateLimitWait("Wed, 21 Oct 2026 07:28:00 GMT"), 60.0);

    // Of the four entries only the two of type word become segments; the spacing and the audio
    // event are skipped. The full text goes through the same cleaning as above.
    const auto [text, segments] = ElevenLabsBatchClient::transcriptionResult(
        R"json({"text":"Hi (laughs) you","words":[{"type":"word","text":"Hi","start":0,"end":0.3,"speaker":"speaker_0"},
            {"type":"spacing","text":" ","start":0.3,"end":0.31},{"type":"audio_event","text":"(laughs)","start":0.31,"end":0.8},
            {"type":"word","text":"you","start":0.8,"end":1.1}]})json");
    EXPECT_EQ(text, QStringLiteral("Hi you"));
    ASSERT_EQ(segments.size(), 2);
    EXPECT_EQ(segments[0].speaker, 1);
    EXPECT_FALSE(segments[1].speaker);
}

// Checks one good upload first, then which statuses are tried again and how long the client waits
// between attempts.
TEST_F(CloudBatch, ElevenLabsSendsTheFormAndHandlesStatuses)
{
    ElevenLabsBatchClient client(
        http,
        [] {
            return HttpHeaders{{"X-ID", "device"}};
        },
        hosts, sleeper.sleeper());
    ElevenLabsBatchRequest request;
    // The form carries only the language part, so "zh-TW" is sent as "zh".
    request.language = QStringLiteral("zh-TW");
    request.diarize = true;
    request.keyterms = {QStringLiteral("Qt"), QStringLiteral("Velmorandine")};
    request.oggData = QByteArray("OggS");

    server.setHandler([](const auto&) { return LoopbackHttpServer::json(R"({"text":"ok"})"); });
    EXPECT_EQ(waitForValue(client.transcribe(request)).first, QStringLiteral("ok"));
    const auto sent = server.requests().last();
    EXPECT_EQ(sent.path, "/elevenlabs/v1/transcribe");
    EXPECT_EQ(sent.headers.value("x-id"), "device");
    EXPECT_TRUE(sent.body.contains("name=\"language_code\"\r\n\r\nzh\r\n"));
    EXPECT_TRUE(sent.body.contains("name=\"diarize\"\r\n\r\ntrue\r\n"));
    EXPECT_EQ(sent.body.count("name=\"keyterms[]\""), 2);
    // The terms keep their order. The line breaks around Qt make the search find the field value
    // and not the same two letters elsewhere in the body.
    EXPECT_TRUE(sent.body.indexOf("Velmorandine") > sent.body.indexOf("\r\nQt\r\n"));

    Response limited = LoopbackHttpServer::json("{}", 429);
    // Retry-After takes the place of the growing backoff: both gaps last 7 seconds, not 2 and 4.
    // It doesn't add attempts, so the third 429 is final.
    limited.headers = {{"Retry-After", "7"}};
    const struct {
        const char* name;
        Response response;
        int code;
        int requests;
        QList<double> waits;
    } cases[] = {
        {"401 is final at once", LoopbackHttpServer::json("{}", 401), 401, 1, {}},
        {"422 is final at once", LoopbackHttpServer::json("{}", 422), 422, 1, {}},
        {"500 three times", LoopbackHttpServer::json("{}", 500), 500, 3, {2.0, 4.0}},
        {"429 waits Retry-After, then gives up", limited, 429, 3, {7.0, 7.0}},
    };
    for (const auto& c : cases) {
        // The client keeps using this one sleeper, so waits from the case before would otherwise
        // be compared again.
        sleeper.waits.clear();
        server.setHandler([&c](const auto&) { return c.response; });
        // The server's count runs on through the whole test, including the successful upload
        // above, so each case compares the difference.
        const int before = server.requestCount();
        const auto outcome = waitForOutcome(client.transcribe(request));
        const Error& error = failureOf(outcome);
        EXPECT_EQ(error.domain(), ElevenLabsBatchClient::kErrorDomain) << c.name;
        EXPECT_EQ(error.code(), c.code) << c.name;
        EXPECT_EQ(server.requestCount() - before, c.requests) << c.name;
        EXPECT_EQ(sleeper.waits, c.waits) << c.name;
    }
}

TEST_F(CloudBatch, HugeAnswersAreRefusedWithAnError)
{
    // 70 MiB of spaces, 73,400,320 bytes, to go past what the HTTP client accepts for one answer.
    server.setHandler([](const auto&) { return LoopbackHttpServer::json(QByteArray(70 * 1024 * 1024, ' ')); });
    // The recording sleeper keeps retries of the refused answer from waiting for real.
    DeepgramBatchClient client(http, hosts, sleeper.sleeper());
    DeepgramBatchRequest request;
    request.oggData = QByteArray("OggS");
    const auto outcome = waitForOutcome(client.transcribe(request));
    EXPECT_EQ(failureOf(outcome).code(), -1103);
}

} // namespace
} // namespace velm::test
