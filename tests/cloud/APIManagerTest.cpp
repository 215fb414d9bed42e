/*
 * Sends requests through APIManager to a loopback server and checks both the decoded reply and the
 * request the server recorded. The fixture supplies the server, the secure store and the API
 * object, and a test sets a route before it sends. An HTTP status outside the success range comes
 * back as an ordinary reply with no data, while an undecodable body, a lost connection or an
 * unusable address is raised as an APIManagerError. Account stands in for a typical reply type,
 * and EmptyJSONData for calls whose reply holds nothing to read.
 */
#include "CloudTestSupport.h"

#include "UtilTestHelpers.h"
#include "util/RequestSigner.h"

#include <QJsonObject>

using namespace velm;
using namespace velm::test;
using Case = APIManagerError::Case;
using Method = APIManager::HTTPMethod;

namespace {

// Reply type decoded through its own fromJson. A string id is required and email is not:
// {"id":"u1"} gives an account with an empty email, while [] or {"id":5} gives nullopt.
struct Account {
    QString id;
    QString email;
    static std::optional<Account> fromJson(const QJsonValue& value)
    {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        if (!object.value(QLatin1String("id")).isString())
            return std::nullopt;
        return Account{object.value(QLatin1String("id")).toString(), object.value(QLatin1String("email")).toString()};
    }
};

class APIManagerTest : public ApiFixture {};

} // namespace

TEST_F(APIManagerTest, EveryRequestCarriesTheStandardHeadersAndATrimmedBearerKey)
{
    server.route("/users/create", LoopbackHttpServer::json(R"({"id":"u1","email":"a@b.c"})"));
    // The stored key has blanks and a line break around it, and the header checked below must hold
    // only key-42. A line break left in place would end the header line early.
    waitForValue(secureStore.write(QString::fromLatin1(APIManager::kAccountKeyItem), QStringLiteral("  key-42\n")));
    const QJsonObject body{{QStringLiteral("email"), QStringLiteral("a@b.c")}};
    const auto reply =
        waitForValue(api.sendRequest<Account>(Method::post, QStringLiteral("/users/create"), body, true));

    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.success);
    EXPECT_EQ(reply.message, QStringLiteral("Success"));
    ASSERT_TRUE(reply.data);
    EXPECT_EQ(reply.data->id, QStringLiteral("u1"));

    ASSERT_EQ(server.requestCount(), 1);
    const auto request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.headers.value("x-id"), "device-123");
    EXPECT_EQ(request.headers.value("x-platform"), "linux");
    EXPECT_EQ(request.headers.value("x-app-version"), "1.4.2");
    // The pattern wants exactly three numeric parts: 6.1.0 passes, 6.1 and 6.1.0-generic do not.
    EXPECT_TRUE(
        QString::fromUtf8(request.headers.value("x-os-version")).contains(QRegularExpression("^\\d+\\.\\d+\\.\\d+$")));
    EXPECT_EQ(request.headers.value("authorization"), "Bearer key-42");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    EXPECT_EQ(request.body, R"({"email":"a@b.c"})");
    // The signature covers exactly the body bytes.
    EXPECT_EQ(request.headers.value("x-signature"), hmacSignature(request.body).toUtf8());
    // One added space changes the signature although the JSON means the same, so a receiver has to
    // verify the raw bytes and not a body it has serialized again.
    EXPECT_NE(hmacSignature(R"({"email": "a@b.c"})"), hmacSignature(request.body));
}

TEST_F(APIManagerTest, GetWithoutBodyHasNoContentTypeOrSignatureAndAnEmptyBearerWithoutKey)
{
    server.route("/file/check-updates?since=7", LoopbackHttpServer::json("{}"));
    // Without a body there is nothing to describe or sign, so both headers stay away. The last
    // argument asks for authorization, and with no stored key the header is still sent, with just
    // the word Bearer.
    waitForValue(api.sendRequest<APIManager::EmptyJSONData>(Method::get, QStringLiteral("/file/check-updates?since=7"),
                                                            std::nullopt, true));
    ASSERT_EQ(server.requestCount(), 1);
    const auto request = server.requests().first();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/file/check-updates?since=7");
    EXPECT_FALSE(request.headers.contains("content-type"));
    EXPECT_FALSE(request.headers.contains("x-signature"));
    EXPECT_EQ(request.headers.value("authorization").trimmed(), "Bearer");

    // With false as the last argument the authorization header is left out entirely, not sent
    // empty.
    waitForValue(api.sendRequest<APIManager::EmptyJSONData>(Method::get, QStringLiteral("/file/check-updates?since=7"),
                                                            std::nullopt, false));
    EXPECT_FALSE(server.requests().last().headers.contains("authorization"));
}

TEST_F(APIManagerTest, NonSuccessStatusesAreResultsWithTheBodyAsMessage)
{
    struct Row {
        int status;
        QByteArray body;
        QString message;
    };
    // The message is the body text when it decodes. An empty body gives an empty message, and only
    // bytes that are not valid UTF-8, such as ff fe, give the fixed text. The explicit length of 6
    // counts ff, fe, the space and the three letters.
    const Row rows[] = {
        {404, "no such user", QStringLiteral("no such user")},
        {500, "", QString()},
        {401, QByteArray("\xff\xfe bad", 6), QStringLiteral("No response body")},
    };
    LogCapture log;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        LoopbackHttpServer::Response response;
        response.status = row.status;
        response.body = row.body;
        response.contentType = "text/plain";
        // Every row registers the same path again, so the latest response has to replace the one
        // before it.
        server.route("/x", response);
        const auto reply =
            waitForValue(api.sendRequest<Account>(Method::get, QStringLiteral("/x"), std::nullopt, false));
        EXPECT_EQ(reply.status, row.status);
        EXPECT_FALSE(reply.success);
        EXPECT_EQ(reply.message, row.message);
        EXPECT_FALSE(reply.data);
    }
    EXPECT_EQ(log.linesContaining(QStringLiteral("Unsuccessful response code: 404 no such user")).size(), 1);
}

TEST_F(APIManagerTest, EmptyAndMismatchedReplies)
{
    LoopbackHttpServer::Response noContent;
    noContent.status = 204;
    noContent.contentType = {};
    server.route("/none", noContent);
    server.route("/array", LoopbackHttpServer::json("[]"));

    // A 204 without a body is a success for EmptyJSONData, but the same reply fails for Account
    // below because there is no id to decode.
    const auto empty = waitForValue(
        api.sendRequest<APIManager::EmptyJSONData>(Method::post, QStringLiteral("/none"), std::nullopt, true));
    EXPECT_TRUE(empty.success);
    EXPECT_EQ(empty.message, QStringLiteral("Success"));

    // Capturing starts after the successful call, so the two lines counted below belong to the two
    // Account requests.
    LogCapture log;
    EXPECT_EQ(apiErrorOf(api.sendRequest<Account>(Method::post, QStringLiteral("/none"), std::nullopt, true)),
              Case::invalidResponseJSON);
    EXPECT_EQ(apiErrorOf(api.sendRequest<Account>(Method::get, QStringLiteral("/array"), std::nullopt, true)),
              Case::invalidResponseJSON);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Failed to decode JSON response: ")).size(), 2);
}

TEST_F(APIManagerTest, TransportFailuresAndBadAddressesAreErrors)
{
    // The server closes the connection without any HTTP answer, so there is no status to return
    // and the call ends in an error instead of a reply.
    LoopbackHttpServer::Response drop;
    drop.dropConnection = true;
    server.route("/drop", drop);
    EXPECT_EQ(apiErrorOf(api.sendRequest<QJsonValue>(Method::get, QStringLiteral("/drop"), std::nullopt, false)),
              Case::requestSessionFailed);

    // The dropped request above may already be counted, so the check at the end compares with this
    // number and not with zero.
    const int sent = server.requestCount();
    // The path is appended as it is: without "/" it runs into the port and no longer parses.
    EXPECT_THROW(api.makeURL(QStringLiteral("x y:%%")), APIManagerError);
    EXPECT_EQ(api.makeURL(QStringLiteral("/a/b?c=1")).toString(), baseURL() + QStringLiteral("/a/b?c=1"));
    EXPECT_EQ(apiErrorOf(api.sendRequest<QJsonValue>(Method::get, QStringLiteral("x y:%%"), std::nullopt, false)),
              Case::invalidURL);
    EXPECT_EQ(server.requestCount(), sent); // nothing is sent for a bad address
}

// Runs without the fixture, which points the base address at its server. The in-memory settings
// are empty here, so makeURL has to use the built-in default.
TEST(APIManagerDefaults, BaseAddressIsASettingWithAPlaceholderDefault)
{
    HttpClient http;
    InMemorySecureStore store;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    APIManager api{http, store, defaults, {QStringLiteral("d"), QString(), QStringLiteral("6.1.0")}};
    EXPECT_EQ(api.makeURL(QStringLiteral("/apps/info")).toString(),
              QString::fromLatin1(APIManager::kDefaultBaseURL) + QStringLiteral("/apps/info"));
    const auto headers = api.standardHeaders(QStringLiteral("d"));
    ASSERT_EQ(headers.size(), 4);
    // The headers form an ordered list, and the index pins the position as well as the name. An
    // empty app version is still sent, as an empty value.
    EXPECT_EQ(headers[2], (std::pair{QStringLiteral("X-App-Version"), QString()}));
    EXPECT_EQ(headers[3].second, QStringLiteral("6.1.0"));
}
