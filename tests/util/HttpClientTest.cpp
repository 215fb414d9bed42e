/*
 * Runs the HTTP client against a loopback server, then tests the request defaults, the loggable
 * URL form, the multipart writer and the raw deflate pair without a network. A network test sets a
 * route, builds a request with get and hands it to run, which waits for the coroutine and returns
 * either a response or an error code. What the server recorded is the second source of evidence,
 * showing what really went over the wire or that nothing did.
 */
#include "util/http/HttpClient.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"
#include "util/http/HttpError.h"
#include "util/http/MultipartBody.h"
#include "util/http/NetworkAccess.h"
#include "util/http/RawDeflate.h"

#include <QCoroTask>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <variant>

namespace velm {
namespace {

using test::LoopbackHttpServer;

// The response, or the error code of a transfer that ended without one.
std::variant<HttpResponse, int> run(HttpClient& client, HttpRequest request)
{
    // The outcome holds either the response or the exception that ended the coroutine, so a failed
    // transfer does not throw here.
    auto outcome = test::waitForOutcome(client.send(std::move(request)));
    if (auto* response = std::get_if<HttpResponse>(&outcome))
        return *response;
    try {
        // An exception_ptr can only be examined by throwing it again. Anything other than an
        // HttpError leaves run uncaught and fails the test instead of passing for an error code.
        std::rethrow_exception(std::get<std::exception_ptr>(outcome));
    } catch (const HttpError& error) {
        return error.code();
    }
}

HttpRequest get(const QUrl& url, double timeout = HttpRequest::kDefaultTimeoutSeconds)
{
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = timeout;
    return request;
}

class HttpClientTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without a
    // listening server.
    void SetUp() override { ASSERT_TRUE(server.listen()); }
    // Declared before the client, so it is destroyed after it and outlives the client's
    // connections.
    LoopbackHttpServer server;
    HttpClient client;
};

TEST_F(HttpClientTest, ReturnsEveryHttpAnswerWithStatusHeadersAndBody)
{
    // The 4xx and 5xx answers must arrive as responses too: an HTTP error status is not a transfer
    // failure, for which run would return an int.
    for (const int status : {200, 201, 400, 401, 404, 429, 500, 503}) {
        LoopbackHttpServer::Response response =
            LoopbackHttpServer::json("{\"status\":" + QByteArray::number(status) + "}", status);
        response.headers = {{"Retry-After", "7"}};
        // Each turn sets the same path again, and the status check below relies on the newest
        // route being the one that answers.
        server.route("/thing", response);
        const auto outcome = run(client, get(server.url(QStringLiteral("/thing"))));
        ASSERT_TRUE(std::holds_alternative<HttpResponse>(outcome)) << status;
        const HttpResponse& answer = std::get<HttpResponse>(outcome);
        EXPECT_EQ(answer.status, status);
        EXPECT_EQ(answer.isSuccess(), status < 300);
        // Set as "Retry-After" and asked for in lower case: header lookup must ignore case.
        EXPECT_EQ(answer.header("retry-after"), "7");
        EXPECT_EQ(answer.body, "{\"status\":" + QByteArray::number(status) + "}");
    }
}

TEST_F(HttpClientTest, ASharedClientMakesItsNetworkManagerAtItsFirstRequestAndKeepsIt)
{
    // The fixture's client is made, but sent nothing: it holds no manager.
    const int before = OnDemandNetworkAccessManager::madeCount();
    {
        // The inner block ends this client's life before the last check. The count must go from
        // before to before + 1 and back, so it follows managers that exist now, not all that were
        // ever made.
        HttpClient fresh;
        EXPECT_EQ(OnDemandNetworkAccessManager::madeCount(), before);
        server.route("/thing", LoopbackHttpServer::json("{}"));
        for (int request = 1; request <= 2; ++request) {
            const auto outcome = run(fresh, get(server.url(QStringLiteral("/thing"))));
            ASSERT_TRUE(std::holds_alternative<HttpResponse>(outcome)) << "request " << request;
            EXPECT_EQ(std::get<HttpResponse>(outcome).status, 200);
            // Still before + 1 after the second request, which shows that the manager of the first
            // one is used again.
            EXPECT_EQ(OnDemandNetworkAccessManager::madeCount(), before + 1) << "request " << request;
        }
    }
    EXPECT_EQ(OnDemandNetworkAccessManager::madeCount(), before);
}

TEST_F(HttpClientTest, SendsMethodHeadersAndBodyUnchanged)
{
    server.route("/upload", LoopbackHttpServer::json("{}"));
    HttpRequest request = get(server.url(QStringLiteral("/upload")));
    request.method = "POST";
    request.setHeader("Content-Type", "application/octet-stream");
    request.setHeader("Authorization", "Bearer first");
    // The same header in another case must replace the first value, not add a second line; the
    // server is expected to see only "Bearer second".
    request.setHeader("authorization", "Bearer second");
    // The explicit length of 12 keeps the leading zero byte. Without it the text would end at that
    // byte and the body would be empty.
    request.body = QByteArray("\x00\x01\r\n--binary", 12);
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(run(client, request)));
    ASSERT_EQ(server.requestCount(), 1);
    const auto received = server.requests().first();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.body, request.body);
    EXPECT_EQ(received.headers.value("authorization"), "Bearer second");
    EXPECT_EQ(received.headers.value("content-type"), "application/octet-stream");
}

// A speech upload's sender learns when its body went out, before any answer:
// the body is fed from the main thread, so work that would hold it waits.
TEST_F(HttpClientTest, BodySentIsToldOnceTheWholeBodyWentOutBeforeTheAnswer)
{
    // Holds the server's send function, so the answer stays back until the test calls it.
    std::function<void()> answer;
    LoopbackHttpServer::Response held = LoopbackHttpServer::json("{}");
    held.deferred = [&answer](std::function<void()> send) { answer = std::move(send); };
    server.route("/upload", held);
    HttpRequest request = get(server.url(QStringLiteral("/upload")));
    request.method = "POST";
    request.body = QByteArray(2 * 1024 * 1024, 'a');
    int told = 0;
    request.bodySent = [&told] { ++told; };
    // The request is passed without a move because its body size is compared afterwards. The task
    // is awaited only after answer() has run.
    auto sending = client.send(request);
    // Both conditions must hold while the answer is still held back, so bodySent cannot have been
    // triggered by the response.
    ASSERT_TRUE(test::waitUntil([&] { return told == 1 && bool(answer); }, 20000));
    EXPECT_EQ(server.requests().first().body.size(), request.body.size());
    answer();
    const auto outcome = test::waitForOutcome(std::move(sending));
    EXPECT_TRUE(std::holds_alternative<HttpResponse>(outcome));
    // Checked again after the answer, since finishing the transfer must not report the body a
    // second time.
    EXPECT_EQ(told, 1);
}

TEST_F(HttpClientTest, TransferFailuresAreTypedAndTimeOutIsItsOwnCode)
{
    LoopbackHttpServer::Response slow = LoopbackHttpServer::json("{}");
    // 1500 ms is well past the 0.4 s time-out used below, so the time-out comes first.
    slow.delayMs = 1500;
    LoopbackHttpServer::Response dropped;
    dropped.dropConnection = true;
    LoopbackHttpServer::Response truncated = LoopbackHttpServer::json("{\"a\":");
    // Announces 500 bytes but sends only the 5 of the unfinished JSON. The early end must count as
    // a lost connection, not as a short but valid answer.
    truncated.declaredLength = 500;
    LoopbackHttpServer::Response huge = LoopbackHttpServer::json(QByteArray(5000, 'x'));
    LoopbackHttpServer::Response hugeUndeclared = huge;
    // Five pieces of 1000 bytes, 5 ms apart, take about 25 ms. That is far below the 0.4 s
    // time-out, so the size limit ends this transfer: the first piece just fits the limit of 1000,
    // the second passes it.
    hugeUndeclared.chunkBytes = 1000;
    hugeUndeclared.chunkIntervalMs = 5;

    const struct {
        const char* name;
        LoopbackHttpServer::Response response;
        int code;
    } cases[] = {
        {"slow answer", slow, HttpError::timedOut},
        {"dropped connection", dropped, HttpError::networkConnectionLost},
        {"body cut short", truncated, HttpError::networkConnectionLost},
        {"huge body", huge, HttpError::dataLengthExceedsMaximum},
        {"huge trickled body", hugeUndeclared, HttpError::dataLengthExceedsMaximum},
    };
    for (const auto& c : cases) {
        server.route("/x", c.response);
        HttpRequest request = get(server.url(QStringLiteral("/x")), 0.4);
        request.maxResponseBytes = 1000;
        const auto outcome = run(client, request);
        ASSERT_TRUE(std::holds_alternative<int>(outcome)) << c.name;
        EXPECT_EQ(std::get<int>(outcome), c.code) << c.name;
    }
}

TEST_F(HttpClientTest, RefusedConnectionAndBadAddresses)
{
    // Listening and closing again yields a port number that was free a moment ago, so connecting
    // to it is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    EXPECT_EQ(std::get<int>(run(client, get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), 2))),
              HttpError::cannotConnectToHost);
    // A well-formed address with another scheme and an empty address have separate codes.
    EXPECT_EQ(std::get<int>(run(client, get(QUrl(QStringLiteral("ftp://127.0.0.1/"))))), HttpError::unsupportedURL);
    EXPECT_EQ(std::get<int>(run(client, get(QUrl()))), HttpError::badURL);
}

TEST_F(HttpClientTest, CredentialsAreNotCarriedToAnotherOrigin)
{
    // A second server has its own port, which makes it another origin even on the same host.
    LoopbackHttpServer other;
    ASSERT_TRUE(other.listen());
    other.route("/steal", LoopbackHttpServer::json("{}"));
    LoopbackHttpServer::Response redirect = LoopbackHttpServer::json({}, 302);
    redirect.headers = {{"Location", other.url(QStringLiteral("/steal")).toEncoded()}};
    server.route("/start", redirect);
    HttpRequest request = get(server.url(QStringLiteral("/start")), 2);
    request.setHeader("Authorization", "Bearer secret");
    // The outcome is ignored on purpose. The test asks for more than a missing Authorization
    // header: the other server must receive no request at all.
    run(client, request);
    EXPECT_EQ(other.requestCount(), 0);
}

TEST_F(HttpClientTest, EphemeralClientKeepsNoCookies)
{
    LoopbackHttpServer::Response setsCookie = LoopbackHttpServer::json("{}");
    setsCookie.headers = {{"Set-Cookie", "session=abc; Path=/"}};
    server.route("/ping", setsCookie);
    for (HttpClient::Mode mode : {HttpClient::Mode::shared, HttpClient::Mode::ephemeral}) {
        HttpClient probe(mode);
        run(probe, get(server.url(QStringLiteral("/ping"))));
        // The first answer sets the cookie and only a second request can send it back, so the
        // check looks at the last request received.
        run(probe, get(server.url(QStringLiteral("/ping"))));
        const bool sentCookie = server.requests().last().headers.contains("cookie");
        EXPECT_EQ(sentCookie, mode == HttpClient::Mode::shared);
    }
}

TEST(HttpRequestDefaults, SixtySecondTimeOut)
{
    EXPECT_EQ(HttpRequest().timeoutSeconds, 60.0);
    // Scheme, user and password, query and fragment are dropped; host, port and path stay.
    EXPECT_EQ(loggableURL(QUrl(QStringLiteral("https://u:p@host.example:8443/v1/listen?key=secret#x"))),
              QStringLiteral("host.example:8443/v1/listen"));
}

TEST(MultipartBody, WritesPartsByteForByte)
{
    // A fixed boundary makes the output comparable byte for byte.
    MultipartBody body("B0UNDARY");
    body.addFile(QStringLiteral("audio"), QStringLiteral("audio.ogg"), "audio/ogg", QByteArray("Og\x00g", 4));
    body.addField(QStringLiteral("language"), QStringLiteral("d\u00e9"));
    // A quote or line break in a name would end the header early, so they are written as %22, %0D
    // and %0A. The null value still yields a complete part with an empty body.
    body.addField(QStringLiteral("bad\"name\r\n"), QString());
    const QByteArray expected = QByteArray("--B0UNDARY\r\n"
                                           "Content-Disposition: form-data; name=\"audio\"; filename=\"audio.ogg\"\r\n"
                                           "Content-Type: audio/ogg\r\n"
                                           "\r\n") +
                                QByteArray("Og\x00g", 4) +
                                "\r\n"
                                "--B0UNDARY\r\n"
                                "Content-Disposition: form-data; name=\"language\"\r\n"
                                "\r\n"
                                "d\xc3\xa9\r\n"
                                "--B0UNDARY\r\n"
                                "Content-Disposition: form-data; name=\"bad%22name%0D%0A\"\r\n"
                                "\r\n"
                                "\r\n"
                                "--B0UNDARY--\r\n";
    // Called on an lvalue, finished() must leave the body usable, because it is called again
    // below. The call on the moved body has to come last.
    EXPECT_EQ(body.finished(), expected);
    EXPECT_EQ(body.contentType(), "multipart/form-data; boundary=B0UNDARY");
    // Handed over without a copy (an upload's audio is most of it), the same bytes.
    EXPECT_EQ(std::move(body).finished(), expected);

    const QByteArray boundary = MultipartBody::makeBoundary();
    EXPECT_EQ(boundary.size(), 36);
    EXPECT_EQ(boundary, boundary.toUpper());
    EXPECT_NE(boundary, MultipartBody::makeBoundary());
}

TEST(RawDeflate, RoundTripsWithoutHeaderAndRejectsBadStreams)
{
    const QByteArray text = QByteArray("[\"Velmorandine\",\"Kubernetes\",\"Qt\"]").repeated(20);
    const std::optional<QByteArray> packed = rawDeflate(text);
    ASSERT_TRUE(packed);
    // The text is 34 bytes repeated 20 times, 680 in all, so a working compressor must shrink it.
    EXPECT_LT(packed->size(), text.size());
    // 0x78 is the usual first byte of a zlib stream; a raw deflate stream starts directly with its
    // first block.
    EXPECT_NE(quint8(packed->at(0)), 0x78) << "no zlib header";
    EXPECT_EQ(rawInflate(*packed), text);
    // Empty input still packs to a real stream, and unpacking it gives an empty array rather than
    // no value.
    EXPECT_EQ(rawInflate(*rawDeflate(QByteArray())), QByteArray());
    EXPECT_FALSE(rawInflate(packed->left(packed->size() / 2))) << "truncated";
    // The low three bits of 0xff announce a final block of the reserved type 3, which no decoder
    // may accept.
    EXPECT_FALSE(rawInflate(QByteArray("\xff\xff\xff\xff", 4))) << "garbage";
    // The full text needs 680 bytes, so a limit of 100 must give no value instead of a shortened
    // text.
    EXPECT_FALSE(rawInflate(*packed, 100)) << "grows past the limit";
}

} // namespace
} // namespace velm
