/*
 * Checks the pure request helpers first (multipart body, timeouts, language codes, segment
 * parsing, completion JSON) with literal inputs and outputs and no network. The K4Completion tests
 * then run languageCompletion against loopback servers a, b and c from the shared fixture, which
 * stand for regions tried in that order. A test sets routes or region settings, makes the call,
 * then reads back the answer or error, the request counts and the captured log. Servers keep
 * counting for as long as the fixture object lives, so tests that make several calls compare
 * counts before and after.
 */
#include "K4CloudFixture.h"

#include "catalog/CatalogHosts.h"
#include "support/EventLoop.h"
#include "transcription/K4Requests.h"
#include "util/UtilTestHelpers.h"
#include "util/http/HttpError.h"
#include "util/http/RawDeflate.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velm::test {
namespace {

using Response = LoopbackHttpServer::Response;

// Turns a stored exception into a readable Error by rethrowing and catching it. The pointer must
// not be null, and an exception of another type passes through to the caller, where it fails the
// test.
const Error& errorOf(const std::exception_ptr& failure)
{
    // Holding the pointer here keeps the exception object alive after the handler ends, so a
    // reference to it can be returned. The next call on the same thread replaces it, so finish
    // reading one error before asking for another.
    static thread_local std::exception_ptr kept;
    kept = failure;
    try {
        std::rethrow_exception(kept);
    } catch (const Error& error) {
        return error;
    }
}

// Compares the whole body, so part order, CRLF line ends, quoting and the closing boundary are all
// fixed by this test. Adding or moving a form field means changing the expected text here as well.
TEST(K4Requests, GenerateBodyIsExactlyTheServicesFormat)
{
    // The short boundary, audio and vocabulary values are easy to spot in the output. The
    // vocabulary bytes go in as given, because compression belongs to encodeVocabulary, and the
    // placeholder in the prompt must come out unexpanded.
    const QByteArray body =
        K4Requests::makeGenerateBody("BND", "OGG", QStringLiteral("en"), true, false, QByteArray("VOC"),
                                     QStringLiteral("fix {{VL_USER_TRANSCRIPT}}"));
    EXPECT_EQ(
        body,
        QByteArray("--BND\r\nContent-Disposition: form-data; name=\"audio\"; filename=\"audio.ogg\"\r\n"
                   "Content-Type: audio/ogg\r\n\r\nOGG\r\n"
                   "--BND\r\nContent-Disposition: form-data; name=\"language\"\r\n\r\nen\r\n"
                   "--BND\r\nContent-Disposition: form-data; name=\"enable_word_timestamps\"\r\n\r\ntrue\r\n"
                   "--BND\r\nContent-Disposition: form-data; name=\"silence_gate_enabled\"\r\n\r\ntrue\r\n"
                   "--BND\r\nContent-Disposition: form-data; name=\"enable_audio_vocab\"\r\n\r\nfalse\r\n"
                   "--BND\r\nContent-Disposition: form-data; name=\"vocabulary\"; filename=\"vocab.bin\"\r\n"
                   "Content-Type: application/octet-stream\r\n\r\nVOC\r\n"
                   "--BND\r\nContent-Disposition: form-data; name=\"llm_prompt\"\r\n\r\nfix {{VL_USER_TRANSCRIPT}}\r\n"
                   "--BND--\r\n"));
    // An empty list gives no value at all, not a compressed empty array, which lets a caller leave
    // the vocabulary part out.
    EXPECT_FALSE(K4Requests::encodeVocabulary({}));
    EXPECT_EQ(rawInflate(*K4Requests::encodeVocabulary({QStringLiteral("Kubernetes"), QStringLiteral("Zo\u00eb")})),
              QByteArray("[\"Kubernetes\",\"Zo\xc3\xab\"]"));
}

TEST(K4Requests, TimeOutAttemptsAndLanguage)
{
    // The argument is a sample count, written as seconds times 16000. The expected values fit 60 s
    // plus a tenth of the audio length: 30 s gives 60 + 3 = 63, and 600 s gives 60 + 60 = 120.
    EXPECT_DOUBLE_EQ(K4Requests::generateTimeoutSeconds(30 * 16000), 63.0);
    EXPECT_DOUBLE_EQ(K4Requests::generateTimeoutSeconds(600 * 16000), 120.0);
    // 7800 s is where the line reaches 840 (60 + 780). Longer audio stays there: 10000 s would
    // otherwise give 1060. The LL suffix makes the product 64-bit.
    EXPECT_DOUBLE_EQ(K4Requests::generateTimeoutSeconds(7800LL * 16000), 840.0);
    EXPECT_DOUBLE_EQ(K4Requests::generateTimeoutSeconds(10000LL * 16000), 840.0);
    // The budget drops from two attempts to one at exactly 57,600,000, which is 3600 s at 16000
    // samples per second. Testing both neighbours pins the comparison as "below", not "up to".
    EXPECT_EQ(K4Requests::generateAttemptBudget(57'599'999), 2);
    EXPECT_EQ(K4Requests::generateAttemptBudget(57'600'000), 1);
    // A region suffix is dropped for English but kept for zh-TW, so cutting each code at the
    // hyphen would break the second case.
    EXPECT_EQ(K4Requests::serviceLanguage(QStringLiteral("en-UK")), QStringLiteral("en"));
    EXPECT_EQ(K4Requests::serviceLanguage(QStringLiteral("zh-TW")), QStringLiteral("zh-TW"));
    // Widening 0.1f to double and printing that would show extra digits such as 0.10000000149. The
    // text must be the shortest one that still reads back as the same float.
    EXPECT_EQ(K4Requests::shortestFloatText(0.1f), QStringLiteral("0.1"));
    EXPECT_EQ(K4Requests::shortestFloatText(2.59f), QStringLiteral("2.59"));
}

// Words with both times become one segment each. The segment's own text and times are used when it
// has no word list, but not when a list is there and its words lack times: that case gives an
// empty result.
TEST(K4Requests, SegmentsComeFromWordsOrTheSegmentItself)
{
    const struct {
        const char* name;
        QByteArray json;
        QList<std::tuple<QString, float, float>> expected;
    } cases[] = {
        {"three words",
         R"({"text":"a b c","start":0,"end":3,"words":[{"text":"a","start":0.25,"end":0.5},{"text":"b","start":1,"end":1.5},{"text":"c","start":2.59,"end":3}]})",
         {{"a", 0.25f, 0.5f}, {"b", 1.0f, 1.5f}, {"c", 2.59f, 3.0f}}},
        {"no words", R"({"text":"whole","start":1.5,"end":2.75})", {{"whole", 1.5f, 2.75f}}},
        {"word without end dropped",
         R"({"text":"x","start":0,"end":1,"words":[{"text":"a","start":0},{"text":"b","start":0.5,"end":1}]})",
         {{"b", 0.5f, 1.0f}}},
        {"all words untimed", R"({"text":"x","start":0,"end":1,"words":[{"text":"a"},{"text":"b"}]})", {}},
        {"booleans count as numbers", R"({"text":"t","start":false,"end":true})", {{"t", 0.0f, 1.0f}}},
        {"text not a string", R"({"text":5,"start":0,"end":1})", {}},
    };
    for (const auto& c : cases) {
        const QList<RecordingSegment> segments = K4Requests::segments(QJsonDocument::fromJson(c.json).object());
        // Stops the test on a size mismatch, since the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(segments.size(), c.expected.size()) << c.name;
        for (qsizetype i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i].text, std::get<0>(c.expected[i])) << c.name;
            EXPECT_FLOAT_EQ(segments[i].start, std::get<1>(c.expected[i])) << c.name;
            EXPECT_FLOAT_EQ(segments[i].end, std::get<2>(c.expected[i])) << c.name;
        }
    }
}

TEST(K4CloudHosts, ProductHostComesFromTheCatalogueSetting)
{
    EXPECT_EQ(K4CloudHosts::fromCatalogHosts().productAPIBaseURL.host(), catalogHosts().productAPIHost);
    // A default-constructed K4CloudHosts must already name a region host that passes the allow
    // check, or the built-in default would be skipped as invalid.
    EXPECT_TRUE(K4Cloud::isAllowedHost(K4CloudHosts().defaultRegionHost));
}

TEST(K4Requests, LanguageCompletionBody)
{
    // Without a system text and a token limit the body holds just the prompt; the absent values
    // add no null fields.
    EXPECT_EQ(K4Requests::languageCompletionBody(QStringLiteral("p"), std::nullopt, std::nullopt),
              (QJsonObject{{"prompt", "p"}}));
    // A system text is sent twice: joined in front of the prompt with a blank line, and as a
    // separate system message. The expected object is compared whole, so an extra field fails too.
    EXPECT_EQ(K4Requests::languageCompletionBody(QStringLiteral("p"), QStringLiteral("s"), 64),
              (QJsonObject{{"prompt", "s\n\np"},
                           {"messages", QJsonArray{QJsonObject{{"role", "system"}, {"content", "s"}},
                                                   QJsonObject{{"role", "user"}, {"content", "p"}}}},
                           {"max_tokens", 64}}));
}

class K4Completion : public K4CloudFixture {
protected:
    K4Completion() { configureRegions(); }
};

TEST_F(K4Completion, WalksRegionsUntilOneAnswers)
{
    // A 503 moves the walk on to region b. Region c has no route here, and the count below shows
    // that it was not contacted once b had answered.
    a.route("/llm-completion", LoopbackHttpServer::json("{\"error\":\"busy\"}", 503));
    // The spaces around "done" must survive, so the reply text is not trimmed on the way out.
    b.route("/llm-completion", LoopbackHttpServer::json(R"({"text":"  done  ","other":1})"));
    LogCapture log;
    EXPECT_EQ(waitForValue(cloud->languageCompletion(QStringLiteral("p"), QStringLiteral("s"))),
              QStringLiteral("  done  "));
    EXPECT_EQ(c.requestCount(), 0);
    // One key fetch serves the whole walk: two regions were contacted, yet a single region name
    // was recorded.
    EXPECT_EQ(keys.regions, QStringList{QStringLiteral("us")});
    const auto sent = b.requests().first();
    EXPECT_EQ(sent.headers.value("authorization"), "Bearer sk-inference-7f3a");
    EXPECT_EQ(sent.headers.value("content-type"), "application/json");
    EXPECT_EQ(QJsonDocument::fromJson(sent.body).object().value("prompt").toString(), QStringLiteral("s\n\np"));
    EXPECT_EQ(a.requests().first().body, sent.body);
    EXPECT_EQ(log.linesContaining(QStringLiteral("K4-Language 503 at region a")).size(), 1);
}

TEST_F(K4Completion, FailuresEndTheCallOrPassToTheNextRegion)
{
    // The connection closes in the middle of the answer. A close before any
    // answer would do for our code too, but Qt's transport resends the
    // request once then (Qt 6.4) or not (newer Qt), so the request counts
    // below would measure Qt instead of the region walk.
    Response dropped = LoopbackHttpServer::json("{\"te");
    // Four bytes are sent while 100 are announced, so the client sees a lost connection instead of
    // a short but complete reply.
    dropped.declaredLength = 100;
    const struct {
        const char* name;
        Response first;
        Response second;
        QString domain;
        int code;
        int thirdRequests;
    } cases[] = {
        {"400 ends at once", LoopbackHttpServer::json("bad", 400), LoopbackHttpServer::json(R"({"text":"x"})"),
         kK4LanguageErrorDomain, 400, 0},
        {"text not a string ends at once", LoopbackHttpServer::json(R"({"text":5})"), LoopbackHttpServer::json("{}"),
         kK4LanguageErrorDomain, 2, 0},
        {"401 then a dropped connection: the latest failure", LoopbackHttpServer::json("{}", 401), dropped,
         HttpError::kDomain, HttpError::networkConnectionLost, 1},
    };
    // The loop variable hides the fixture's server c, hence this->c for the third region below.
    for (const auto& c : cases) {
        a.route("/llm-completion", c.first);
        b.route("/llm-completion", c.second);
        this->c.route("/llm-completion", dropped);
        // The server keeps its count from earlier rows, so each row checks the difference. In the
        // last row, 401 and the dropped connection both pass the call on, and region c gets
        // exactly one request.
        const int before = this->c.requestCount();
        const auto result = outcome(cloud->languageCompletion(QStringLiteral("p")));
        ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(result)) << c.name;
        const Error& error = errorOf(std::get<std::exception_ptr>(result));
        EXPECT_EQ(error.domain(), c.domain) << c.name;
        EXPECT_EQ(error.code(), c.code) << c.name;
        EXPECT_EQ(this->c.requestCount() - before, c.thirdRequests) << c.name;
    }
    // Bytes that are not valid UTF-8 are reported like a missing body, so the message stays
    // readable and still carries the status code.
    a.route("/llm-completion", LoopbackHttpServer::json(QByteArray("\xff\xfe", 2), 400));
    const auto invalid = outcome(cloud->languageCompletion(QStringLiteral("p")));
    EXPECT_EQ(errorOf(std::get<std::exception_ptr>(invalid)).localizedDescription(),
              QStringLiteral("K4-Language returned 400: No response body"));
}

TEST_F(K4Completion, KeyGoesOnlyToPermittedHosts)
{
    // The default region comes first and has a plain http address outside the allowed hosts. It
    // must be logged and passed over, and the call must still succeed through b.
    const QByteArray config =
        QStringLiteral(
            R"({"regions":[{"id":"plain","host":"http://192.0.2.7"},{"id":"b","host":"%1"}],"default":"plain"})")
            .arg(host(b))
            .toUtf8();
    defaults.setValue(K4Cloud::kRegionConfigKey, config);
    b.route("/llm-completion", LoopbackHttpServer::json(R"({"text":"ok"})"));
    LogCapture log;
    EXPECT_EQ(waitForValue(cloud->languageCompletion(QStringLiteral("p"))), QStringLiteral("ok"));
    EXPECT_EQ(
        log.linesContaining(QStringLiteral("K4-Language skipping region plain: invalid host http://192.0.2.7")).size(),
        1);

    // The new setting is picked up by the next call on the same cloud object. With no usable host
    // left, the call fails with code -1 instead of an HTTP error.
    defaults.setValue(K4Cloud::kRegionConfigKey,
                      QByteArray(R"({"regions":[{"id":"x","host":"http://192.0.2.7"}],"default":"x"})"));
    const auto none = outcome(cloud->languageCompletion(QStringLiteral("p")));
    EXPECT_EQ(errorOf(std::get<std::exception_ptr>(none)).code(), -1);
    EXPECT_EQ(errorOf(std::get<std::exception_ptr>(none)).localizedDescription(),
              QStringLiteral("No K4 regions available"));

    // The region setting still holds no valid host, yet the key error is the one reported. The key
    // is therefore fetched before the walk finds out that no region can be used.
    keys.fail = true;
    const auto noKey = outcome(cloud->languageCompletion(QStringLiteral("p")));
    EXPECT_EQ(errorOf(std::get<std::exception_ptr>(noKey)).domain(), QStringLiteral("APIManagerError"));
    // The capture began before the first call, so this covers the success, the missing regions and
    // the failed key fetch together.
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(keys.key)) << line.toStdString();
}

} // namespace
} // namespace velm::test
