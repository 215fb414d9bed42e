/*
 * Checks what the analytics send to the events route of a loopback server, and when they send
 * nothing. Tracking returns at once, so the tests wait on the server's request count or, where no
 * request may come, let the event loop run for a while and look again. The vault decides whether
 * an event may leave: an organisation item, or a store that cannot be read, holds it back.
 */
#include "CloudTestSupport.h"

#include "UtilTestHelpers.h"
#include "cloud/UsageAnalytics.h"
#include "cloud/Vault.h"
#include "support/EventLoop.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

using namespace velm;
using namespace velm::test;

namespace {

class UsageAnalyticsTest : public ApiFixture {
protected:
    // The vault is declared before the analytics because they are built with it.
    Vault vault{secureStore, defaults};
    UsageAnalytics analytics{api, http, vault};
};

} // namespace

TEST_F(UsageAnalyticsTest, EachEventIsOneUnauthorisedRequest)
{
    server.route("/v1/events", LoopbackHttpServer::json("{}"));
    // With an account key in the store, the missing authorization header below means that the key
    // is left out, not that there was none.
    waitForValue(secureStore.write(QStringLiteral("accountKey"), QStringLiteral("k")));
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // The two events cover both forms of the call: one with properties, one without, which must
    // still send an empty object.
    analytics.track(QStringLiteral("onboarding_completed"),
                    QJsonObject{{QStringLiteral("step"), QStringLiteral("completed")}, {QStringLiteral("value"), 7}});
    analytics.track(QStringLiteral("opened"));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 2; }));
    QStringList names;
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/v1/events");
        EXPECT_EQ(request.headers.value("content-type"), "application/json");
        EXPECT_FALSE(request.headers.contains("authorization"));
        const QJsonArray events =
            QJsonDocument::fromJson(request.body).object().value(QStringLiteral("events")).toArray();
        ASSERT_EQ(events.size(), 1);
        const QJsonObject event = events.first().toObject();
        names.append(event.value(QStringLiteral("name")).toString());
        // The timestamp is in milliseconds. JSON numbers are doubles, which hold a present-day
        // value of about 1.7 trillion exactly, so comparing it with the earlier clock reading is
        // sound.
        EXPECT_GE(qint64(event.value(QStringLiteral("ts")).toDouble()), before);
        EXPECT_TRUE(event.value(QStringLiteral("props")).isObject());
        if (names.last() == QStringLiteral("onboarding_completed"))
            EXPECT_EQ(event.value(QStringLiteral("props")).toObject().value(QStringLiteral("value")).toInt(), 7);
        else
            EXPECT_TRUE(event.value(QStringLiteral("props")).toObject().isEmpty());
    }
    // The two requests are independent and may arrive in either order, so the names are sorted
    // before they are compared.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("onboarding_completed"), QStringLiteral("opened")}));
}

TEST_F(UsageAnalyticsTest, NothingIsSentForAnOrganisationOrWhenTheStoreCannotTell)
{
    // The item is not a complete policy, yet its presence is enough to keep the event back.
    secureStore.setItem(QStringLiteral("organization"), QStringLiteral("{}"));
    analytics.track(QStringLiteral("e"));
    // An absent request cannot be waited for, so the loop runs for a fixed time in which a wrong
    // one would show up.
    spinFor(100);
    EXPECT_EQ(server.requestCount(), 0);

    // This store fails on reading, so the vault cannot say whether there is an organisation; not
    // knowing counts as a reason to stay silent.
    InMemorySecureStore broken;
    broken.setFailing(true);
    Vault brokenVault(broken, defaults);
    UsageAnalytics unsure(api, http, brokenVault);
    unsure.track(QStringLiteral("e"));
    spinFor(100);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(UsageAnalyticsTest, FailuresAreSilent)
{
    server.route("/v1/events", LoopbackHttpServer::json("{}", 500));
    LogCapture logs;
    analytics.track(QStringLiteral("e"));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    // Leaves time for a second attempt, which the unchanged count then rules out.
    spinFor(50);
    EXPECT_EQ(server.requestCount(), 1);
    // The HTTP layer's own transfer line aside, analytics write nothing.
    for (const QString& line : logs.lines())
        EXPECT_TRUE(line.contains(QStringLiteral("HttpClient")) || !line.contains(QStringLiteral("events")))
            << line.toStdString();
}
