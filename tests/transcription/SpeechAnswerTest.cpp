// What a speech server answers reaches the dictation only as a checked
// transcript: the real OpenAI-compatible client and the voice-model stage
// over a loopback endpoint.
#include "support/LoopbackHttpServer.h"
#include "support/OpenAIOnlyCloudEngines.h"
#include "support/TaskOutcome.h"
#include "transcription/OpenAICompatibleClient.h"
#include "transcription/TranscriptLimits.h"
#include "transcription/TranscriptionError.h"
#include "transcription/VoiceModelStage.h"
#include "util/http/HttpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::LoopbackHttpServer;

// Builds the smallest answer with a text, without segments, so that the length of the text alone
// decides the outcome.
QByteArray answerWithText(const QString& text)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("text"), text}}).toJson(QJsonDocument::Compact);
}

// Repeats a one-letter segment and keeps the top-level text at one letter, so a refusal comes from
// the number of segments and not from a long text.
QByteArray answerWithSegments(int count)
{
    QJsonArray segments;
    for (int i = 0; i < count; ++i)
        segments.append(QJsonObject{
            {QStringLiteral("text"), QStringLiteral("a")}, {QStringLiteral("start"), 0}, {QStringLiteral("end"), 1}});
    return QJsonDocument(
               QJsonObject{{QStringLiteral("text"), QStringLiteral("a")}, {QStringLiteral("segments"), segments}})
        .toJson(QJsonDocument::Compact);
}

// Wires the real client and stage to a local server. A test sets the server's handler first, then
// calls transcribe, which sends the request and hands back either the output or the exception.
class SpeechAnswerTest : public ::testing::Test {
protected:
    // EXPECT rather than ASSERT, because a gtest ASSERT returns from the function and cannot be
    // used in a constructor. Listening starts here so that transcribe can read the port.
    SpeechAnswerTest() { EXPECT_TRUE(server.listen()); }

    /// One second of audio through the stage to the loopback endpoint.
    std::variant<VoiceModelStageOutput, std::exception_ptr> transcribe()
    {
        // The model and the request carry the same id and point to the loopback server by its
        // current port.
        Model model;
        model.id = QStringLiteral("local-server");
        model.engine = EngineType::cloud;
        model.modelID = QStringLiteral("whisper-1");
        model.hostScheme = QStringLiteral("http");
        model.hostURL = QStringLiteral("127.0.0.1");
        model.hostPort = server.port();
        VoiceModelStageRequest request;
        // One second at 16 kHz. The limits test computes its limits for 1.0 second, so the two
        // must change together.
        request.samples.assign(16000, 0.1f);
        request.mode.voiceModelID = model.id;
        request.mode.language = QStringLiteral("en");
        request.model = model;
        // Turns a thrown exception into a value, so one call serves tests that expect a transcript
        // and tests that expect a refusal.
        return test::waitForOutcome(stage.transcribe(std::move(request)));
    }

    // Order matters from here down: client is built from http, cloud from client and stage from
    // cloud, and members are constructed in the order of declaration.
    LoopbackHttpServer server;
    HttpClient http;
    OpenAICompatibleClient client{http};
    test::OpenAIOnlyCloudEngines cloud{client};
    // The cloud engines are the one engine set given; the other four pointers are null, so the
    // model must keep EngineType::cloud.
    VoiceModelStage stage{{&cloud, nullptr, nullptr, nullptr, nullptr}};
};

// Checks both the kind and a fragment of the message. A text of the wrong type or a missing one is
// a parsing error, while an error member counts as the service's own report even though the HTTP
// status is 200.
TEST_F(SpeechAnswerTest, AnswersWithoutAStringTextFailWithTheirReason)
{
    // The bodies are raw strings, so the \r\n in the quota case reaches the JSON parser as an
    // escape and becomes a real line break, which must come out as one space.
    const struct {
        const char* name;
        QByteArray body;
        TranscriptionError::Kind kind;
        const char* reason;
    } cases[] = {
        {"text a number", R"({"text":12345})", TranscriptionError::Kind::jsonParsingError, "not a string"},
        {"text a boolean", R"({"text":true})", TranscriptionError::Kind::jsonParsingError, "not a string"},
        {"text null", R"({"text":null})", TranscriptionError::Kind::jsonParsingError, "not a string"},
        {"no text", R"({"segments":[]})", TranscriptionError::Kind::jsonParsingError, "no text"},
        // The service's words are shown, without the line break that would
        // forge a log line.
        {"error object with 200", R"({"error":{"message":"Quota exceeded\r\n[fake] line","type":"quota"}})",
         TranscriptionError::Kind::responseError, "reported an error: Quota exceeded [fake] line"},
        {"error string with 200", R"({"error":"model not loaded"})", TranscriptionError::Kind::responseError,
         "model not loaded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler holds c by reference, which is fine because the table outlives the loop and
        // the next case installs a new handler.
        server.setHandler([&c](const auto&) { return LoopbackHttpServer::json(c.body); });
        const auto outcome = transcribe();
        // The streamed text is evaluated only when the assertion fails, which is just when the
        // variant holds an output, so std::get cannot throw here.
        ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(outcome))
            << std::get<VoiceModelStageOutput>(outcome).text.toStdString();
        // Rethrowing is how the type inside an exception_ptr is reached; an exception of another
        // type lands in the last catch and fails the case.
        try {
            std::rethrow_exception(std::get<std::exception_ptr>(outcome));
        } catch (const TranscriptionError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_TRUE(error.localizedDescription().contains(QString::fromLatin1(c.reason)))
                << error.localizedDescription().toStdString();
        } catch (...) {
            ADD_FAILURE() << "not a TranscriptionError";
        }
    }
}

TEST_F(SpeechAnswerTest, ControlCharactersNeverReachTheText)
{
    // Mixes an escape sequence, backspace, bell, bidirectional controls and three kinds of
    // whitespace. The control characters go but the printable rest of the sequence, "[31m", stays;
    // CR LF becomes one line feed and the tab survives.
    const QString sent = QStringLiteral("Hi\x1b[31m\b\x07 there\u202e!\r\nnext\tline\u2066x\u2069\u0085");
    server.setHandler([&](const auto&) {
        QJsonArray segments{
            QJsonObject{{QStringLiteral("text"), sent}, {QStringLiteral("start"), 0}, {QStringLiteral("end"), 1}}};
        // The literal is split because a hex escape takes in every hex digit that follows:
        // unsplit, the "e" would become part of the escape. The word is sent beside the segments,
        // yet is expected inside the first one, whose 0 to 1 second covers its 0.2 to 0.4.
        QJsonArray words{QJsonObject{{QStringLiteral("word"), QStringLiteral("th\x1b"
                                                                             "ere")},
                                     {QStringLiteral("start"), 0.2},
                                     {QStringLiteral("end"), 0.4}}};
        return LoopbackHttpServer::json(QJsonDocument(QJsonObject{{QStringLiteral("text"), sent},
                                                                  {QStringLiteral("segments"), segments},
                                                                  {QStringLiteral("words"), words}})
                                            .toJson(QJsonDocument::Compact));
    });
    const auto outcome = transcribe();
    ASSERT_TRUE(std::holds_alternative<VoiceModelStageOutput>(outcome));
    const VoiceModelStageOutput& output = std::get<VoiceModelStageOutput>(outcome);
    // NEL is a line break like CR LF.
    const QString expected = QStringLiteral("Hi[31m there!\nnext\tlinex\n");
    EXPECT_EQ(output.text, expected);
    ASSERT_EQ(output.segments.size(), 1);
    EXPECT_EQ(output.segments[0].text, expected);
    // Checks the optional before the next line dereferences it.
    ASSERT_TRUE(output.segments[0].words);
    EXPECT_EQ(output.segments[0].words->at(0).text, QStringLiteral("there"));
}

// The bounds are inclusive: exactly the limit passes and one more is refused, for characters and
// for segments alike.
TEST_F(SpeechAnswerTest, ATranscriptBeyondWhatTheAudioCanHoldIsRefused)
{
    // Taken from the production function, so the cases follow if the limits change.
    const TranscriptLimits limits = TranscriptLimits::forAudio(1.0);
    const struct {
        const char* name;
        QByteArray body;
        bool accepted;
    } cases[] = {
        {"text at the limit", answerWithText(QString(limits.characters, QLatin1Char('a'))), true},
        {"text over the limit", answerWithText(QString(limits.characters + 1, QLatin1Char('a'))), false},
        {"megabytes of text", answerWithText(QString(2'000'000, QLatin1Char('a'))), false},
        {"segments at the limit", answerWithSegments(int(limits.segments)), true},
        {"segments over the limit", answerWithSegments(int(limits.segments) + 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setHandler([&c](const auto&) { return LoopbackHttpServer::json(c.body); });
        const auto outcome = transcribe();
        EXPECT_EQ(std::holds_alternative<VoiceModelStageOutput>(outcome), c.accepted);
        if (c.accepted)
            continue;
        // If an answer that should be refused was accepted, std::get throws bad_variant_access
        // inside this try, and the last catch reports it as a failure instead of ending the test.
        try {
            std::rethrow_exception(std::get<std::exception_ptr>(outcome));
        } catch (const TranscriptionError& error) {
            // This fragment is expected for too much text and for too many segments.
            EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("more than the")))
                << error.localizedDescription().toStdString();
        } catch (...) {
            ADD_FAILURE() << "not a TranscriptionError";
        }
    }
}

} // namespace
} // namespace velm
