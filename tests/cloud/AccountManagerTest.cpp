/*
 * Drives AccountManager against a loopback server, with the account key kept in a Vault over the
 * fixture's in-memory store. Key requests are signed from the device id and the stored key,
 * retried according to the status, and fail with AccountAPIError. Creating a user goes through
 * APIManager instead, so it fails with APIManagerError. Inference keys are held on the client for
 * a limited time, which the tests control through a replaceable clock. Tests that need an account
 * key must store it before the request, since the signature is built from what the vault holds at
 * that moment.
 */
#include "CloudTestSupport.h"

#include "UtilTestHelpers.h"
#include "cloud/AccountManager.h"
#include "cloud/Vault.h"
#include "util/RequestSigner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

using namespace velm;
using namespace velm::test;
using AccountCase = AccountAPIError::Case;

namespace {

// Turns a task without a result into one that yields true, so the waiting helpers that expect a
// value can be used with it. An exception from the inner task passes through co_await and reaches
// the caller unchanged.
QCoro::Task<bool> completed(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

class AccountManagerTest : public ApiFixture {
protected:
    // Sets the unit of the pause between attempts to 5 ms, so the rows that take three attempts
    // finish quickly.
    AccountManagerTest() { account.setRetryUnit(std::chrono::milliseconds(5)); }

    // ASSERT_TRUE returns from this helper only; the calling test is marked as failed but goes on.
    void storeKey(const QString& key) { ASSERT_TRUE(waitForValue(vault.setString(key, VaultItemKind::accountKey))); }

    // Runs the task and returns the case of its AccountAPIError. Success and any other exception
    // both give nullopt, so a comparison with an expected case fails for either. lastStatus
    // changes only when an AccountAPIError is caught and otherwise keeps its earlier value.
    template <typename T> std::optional<AccountCase> accountErrorOf(QCoro::Task<T> task)
    {
        auto outcome = waitForOutcome(std::move(task));
        auto* error = std::get_if<std::exception_ptr>(&outcome);
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(*error);
        } catch (const AccountAPIError& failure) {
            lastStatus = failure.status();
            return failure.errorCase();
        } catch (...) {
        }
        return std::nullopt;
    }

    // The vault must be declared before account, which is constructed with it and destroyed first.
    Vault vault{secureStore, defaults};
    AccountManager account{http, api, vault, defaults, QStringLiteral("device-123")};
    int lastStatus = 0;
};

} // namespace

TEST_F(AccountManagerTest, SignatureCoversTheDeviceAndTheTrimmedKey)
{
    // Returns an empty string when the header is missing, which then fails the comparisons below.
    const auto signatureOf = [&] {
        for (const auto& [name, value] : waitForValue(account.signedHeaders()))
            if (name == QStringLiteral("X-Signature"))
                return value;
        return QString();
    };
    EXPECT_EQ(signatureOf(), hmacSignature("device-123"));
    storeKey(QStringLiteral("acct-key\n"));
    const QString withNewline = signatureOf();
    storeKey(QStringLiteral("acct-key"));
    EXPECT_EQ(signatureOf(), withNewline);
    // The signed text is the device id followed directly by the trimmed key, with no separator:
    // device-123 and acct-key give device-123acct-key. With no key stored it is the device id
    // alone.
    EXPECT_EQ(withNewline, hmacSignature("device-123acct-key"));
    EXPECT_EQ(withNewline.size(), 64);
}

TEST_F(AccountManagerTest, KeyFetchPostsAnEmptyObjectWithSignedHeaders)
{
    server.route("/deepgram/v1/key", LoopbackHttpServer::json(R"({"key":" k-1 "})"));
    // The key is returned exactly as the server sent it, blanks included; trimming applies only to
    // the account key used for signing. The signature checked below covers the device id and not
    // the {} body, unlike requests sent through APIManager.
    EXPECT_EQ(waitForValue(account.request(QStringLiteral("deepgram/v1/key"))), QStringLiteral(" k-1 "));
    ASSERT_EQ(server.requestCount(), 1);
    const auto sent = server.requests().first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.body, "{}");
    EXPECT_EQ(sent.headers.value("content-type"), "application/json");
    EXPECT_EQ(sent.headers.value("x-id"), "device-123");
    EXPECT_EQ(sent.headers.value("x-signature"), hmacSignature("device-123").toUtf8());
    EXPECT_FALSE(sent.headers.contains("authorization"));
}

TEST_F(AccountManagerTest, RetriesFollowTheStatus)
{
    struct Row {
        int status;
        QByteArray body;
        AccountCase expected;
        int requests;
    };
    // 429 and 403 count as blocked and stop after one request. A 500, or a 200 whose body has no
    // string under "key", is tried three times before the error is raised. A number, a different
    // name and an array all count as a missing key.
    const Row rows[] = {
        {429, "{}", AccountCase::blockedStatusCode, 1},       {403, "{}", AccountCase::blockedStatusCode, 1},
        {500, "{}", AccountCase::invalidStatusCode, 3},       {200, R"({"nokey":1})", AccountCase::missingAPIKey, 3},
        {200, R"({"key":5})", AccountCase::missingAPIKey, 3}, {200, R"(["key"])", AccountCase::missingAPIKey, 3},
    };
    for (const Row& row : rows) {
        // A new server for each row starts the request count at zero.
        LoopbackHttpServer peer;
        ASSERT_TRUE(peer.listen());
        peer.setHandler([&](const auto&) { return LoopbackHttpServer::json(row.body, row.status); });
        // endsWith gives true or false, which chopped takes as 1 or 0 characters, so just a
        // trailing slash is removed. The manager already exists at this point, so the new address
        // works only because the setting is read for each request.
        defaults.setValue(QString::fromLatin1(APIManager::kBaseURLKey),
                          peer.url(QString()).toString().chopped(peer.url(QString()).toString().endsWith('/')));
        EXPECT_EQ(accountErrorOf(account.request(QStringLiteral("elevenlabs/v1/key"))), row.expected) << row.status;
        EXPECT_EQ(peer.requestCount(), row.requests) << row.status;
        if (row.expected == AccountCase::blockedStatusCode) {
            EXPECT_EQ(lastStatus, row.status);
        }
    }
}

TEST_F(AccountManagerTest, SecondAttemptCanSucceed)
{
    int calls = 0;
    // The first answer is a 502 and the second holds a key. A final count of 2 shows that the
    // attempts stop at the first success.
    server.setHandler([&](const auto&) {
        return ++calls == 1 ? LoopbackHttpServer::json("{}", 502) : LoopbackHttpServer::json(R"({"key":"ok"})");
    });
    EXPECT_EQ(waitForValue(account.request(QStringLiteral("deepgram/v1/key"))), QStringLiteral("ok"));
    EXPECT_EQ(calls, 2);
}

TEST_F(AccountManagerTest, InferenceKeyIsReusedPerRegionForEightHours)
{
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1800000000, QTimeZone::utc());
    // The lambda refers to the local clock, so moving that variable forward moves the manager's
    // time as well.
    account.setClock([&] { return clock; });
    int issued = 0;
    bool failRegionB = false;
    server.setHandler([&](const LoopbackHttpServer::Request& request) {
        if (failRegionB && request.path.contains("region=b"))
            return LoopbackHttpServer::json("{}", 403);
        return LoopbackHttpServer::json(QStringLiteral(R"({"key":"key-%1"})").arg(++issued).toUtf8());
    });
    EXPECT_EQ(waitForValue(account.fetchInferenceKey(QStringLiteral("a"))), QStringLiteral("key-1"));
    // Eight hours are 28,800 seconds. After 28,799 the first key is still used and no request is
    // sent; one second later the limit is reached and a new key is fetched.
    clock = clock.addSecs(28799);
    EXPECT_EQ(waitForValue(account.fetchInferenceKey(QStringLiteral("a"))), QStringLiteral("key-1"));
    EXPECT_EQ(server.requestCount(), 1);
    clock = clock.addSecs(1);
    EXPECT_EQ(waitForValue(account.fetchInferenceKey(QStringLiteral("a"))), QStringLiteral("key-2"));

    // Only the latest region's key is held: fetching b replaces the key for a, so asking for a
    // again costs a request and gives key-4.
    EXPECT_EQ(waitForValue(account.fetchInferenceKey(QStringLiteral("b"))), QStringLiteral("key-3"));
    EXPECT_EQ(waitForValue(account.fetchInferenceKey(QStringLiteral("a"))), QStringLiteral("key-4"));
    failRegionB = true;
    // The refused fetch for b leaves the held key for a in place, so the next call returns key-4
    // without a request. The total of 5 is four issued keys plus this one refusal, which is not
    // retried.
    EXPECT_EQ(accountErrorOf(account.fetchInferenceKey(QStringLiteral("b"))), AccountCase::blockedStatusCode);
    EXPECT_EQ(waitForValue(account.fetchInferenceKey(QStringLiteral("a"))), QStringLiteral("key-4"));
    EXPECT_EQ(server.requestCount(), 5);
    EXPECT_EQ(server.requests().first().path, "/v2/inference/key?region=a");
}

TEST_F(AccountManagerTest, ARegionIsPercentEncodedInTheQuery)
{
    server.setHandler([](const auto&) { return LoopbackHttpServer::json(R"({"key":"k"})"); });
    waitForValue(account.fetchInferenceKey(QStringLiteral("eu&admin=1 x/#")));
    ASSERT_EQ(server.requestCount(), 1);
    // Left as they are, & would start a second parameter and # would cut off the rest as a
    // fragment. Encoded, the whole text stays the value of region.
    EXPECT_EQ(server.requests().first().path, "/v2/inference/key?region=eu%26admin%3D1%20x%2F%23");
}

TEST_F(AccountManagerTest, CreateUserStoresTheReplyOrKeepsTheOldValues)
{
    defaults.setValue(QStringLiteral("userID"), QStringLiteral("old-id"));
    // An empty id counts as an unusable reply even though the status is 200, and the stored userID
    // must survive it.
    server.route("/users/create", LoopbackHttpServer::json(R"({"id":"","email":"a@b.c"})"));
    LogCapture logs;
    EXPECT_EQ(apiErrorOf(completed(account.createUser(QStringLiteral("a@b.c")))),
              APIManagerError::Case::invalidResponseJSON);
    EXPECT_EQ(logs.linesContaining(QStringLiteral("Email or ID in response found to be empty")).size(), 1);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("userID")), QStringLiteral("old-id"));
    // Without an account key the request still goes out, with empty values.
    const QJsonObject sent = QJsonDocument::fromJson(server.requests().first().body).object();
    EXPECT_EQ(sent.value(QStringLiteral("account_key")).toString(), QString());
    EXPECT_EQ(server.requests().first().headers.value("authorization").trimmed(), "Bearer");

    // APIManager returns a 401 as a reply without data, and createUser turns that into the same
    // error case as the empty id. Only the log line tells the two apart.
    server.route("/users/create", LoopbackHttpServer::json("{}", 401));
    EXPECT_EQ(apiErrorOf(completed(account.createUser(QStringLiteral("a@b.c")))),
              APIManagerError::Case::invalidResponseJSON);
    EXPECT_EQ(logs.linesContaining(QStringLiteral("No data in response")).size(), 1);

    storeKey(QStringLiteral("acct"));
    server.route("/users/create", LoopbackHttpServer::json(R"({"id":"u-9","email":"other@b.c"})"));
    waitForValue(completed(account.createUser(QStringLiteral("a@b.c"))));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("userID")), QStringLiteral("u-9"));
    // The stored email comes from the server's reply, not from the address passed to createUser.
    EXPECT_EQ(account.userEmail(), QStringLiteral("other@b.c"));
    EXPECT_EQ(server.requests().last().headers.value("authorization"), "Bearer acct");
}
