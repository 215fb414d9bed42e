/*
 * Drives the real share service over HTTP against a local loopback server, with the secure store,
 * the defaults and the debounce timer replaced by in-memory or hand-driven versions. A test sets
 * up the server's answer, runs a service call to its end, then checks the returned value or thrown
 * error together with the requests the server recorded. The service's clock stands at kNow, so
 * whether a link has expired depends on the dates written in the tests. Two tests go one level
 * higher and run the share sheet's controller on top of the same service. The last test checks the
 * parsing of expiry times by itself and needs no server.
 */
#include "meeting/share/MeetingShareService.h"
#include "meeting/share/ShareLinkController.h"
#include "platform/fake/InMemoryPasteboard.h"

#include "cloud/APIManager.h"
#include "cloud/AccountManager.h"
#include "cloud/Vault.h"
#include "meeting/share/ShareTestSupport.h"
#include "platform/fake/InMemorySecureStore.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"
#include "util/http/HttpError.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velm;
using namespace velm::test;

namespace {

// The same id is sent in upper case in the answers and in lower case in the addresses, so a link
// is accepted only if the two are compared without regard to case.
const QUuid kLinkId = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
// The current time for the service and for the controllers built here. Expiry dates in the tests
// are chosen around this instant.
const QDateTime kNow(QDate(2026, 12, 19), QTime(12, 0), QTimeZone::utc());

// Builds the body of a successful create answer. An empty access leaves the key out of the object
// altogether instead of sending an empty string.
QByteArray linkAnswer(const QString& url, const QString& expiresAt, const QString& access = QStringLiteral("public"))
{
    QJsonObject object{
        {"id", kLinkId.toString(QUuid::WithoutBraces).toUpper()}, {"url", url}, {"expiresAt", expiresAt}};
    if (!access.isEmpty())
        object.insert("access", access);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The address the service accepts for kLinkId: https, the app's own host, and the link's id as the
// last part of the path.
QString goodURL()
{
    return QStringLiteral("https://app.velmorandine.example/share/") + kLinkId.toString(QUuid::WithoutBraces).toLower();
}

// By default the link runs out exactly 24 hours after kNow, so an update gets past the expiry
// check and reaches the server.
MeetingShareLink liveLink(const QString& expiresAt = QStringLiteral("2026-12-20T12:00:00.000Z"))
{
    return MeetingShareLink{kLinkId, goodURL(), expiresAt, QStringLiteral("public")};
}

// Meeting date and mention colours stay unset. A body built from this content therefore holds just
// summary and meetingTitle, which the exact comparison in PolicyAndUpdateAnswersDecode relies on.
MeetingShareContent content(const QString& summary = QStringLiteral("## Notes"))
{
    MeetingShareContent value;
    value.templateName = QStringLiteral("General");
    value.summary = summary;
    value.meetingTitle = QStringLiteral("Weekly sync");
    return value;
}

// Members are built in the order they are declared and destroyed in reverse. The later ones take
// references to the earlier ones, so moving service or account further up would hand them objects
// that do not exist yet.
class MeetingShareServiceTest : public ::testing::Test {
protected:
    MeetingShareServiceTest()
    {
        EXPECT_TRUE(server.listen());
        QString base = server.url(QString()).toString();
        // The request paths begin with a slash, so the base address must not end with one, or the
        // joined path would no longer match a route.
        while (base.endsWith(u'/'))
            base.chop(1);
        defaults.setValue(QString::fromLatin1(APIManager::kBaseURLKey), base);
        // Signs the fixture in. Without this key the service refuses each call with
        // accountRequired before a request leaves, as WithoutAnAccountKeyNothingIsSent shows.
        EXPECT_TRUE(waitForValue(vault.setString(QStringLiteral("account-key"), VaultItemKind::accountKey)));
        // With the machine's clock, the fixed dates in the tests would turn from live to expired
        // as real time passes.
        service.setClock([] { return kNow; });
    }

    /// The error a finished task threw; fails the test when it was no share error.
    static std::optional<MeetingShareError> shareErrorOf(std::exception_ptr error)
    {
        auto shareError = errorAs<MeetingShareError>(error);
        EXPECT_TRUE(shareError.has_value()) << "not a share error";
        return shareError;
    }
    // Runs the task to its end and hands back what it threw. If the task succeeded, the test is
    // marked as failed but goes on, and the caller gets a null pointer.
    template <typename T> static std::exception_ptr errorOf(QCoro::Task<T> task)
    {
        auto outcome = waitForOutcome(std::move(task));
        auto* error = std::get_if<std::exception_ptr>(&outcome);
        EXPECT_NE(error, nullptr) << "the call succeeded";
        return error ? *error : nullptr;
    }

    // Has to outlive the service, whose requests go to this server.
    LoopbackHttpServer server;
    HttpClient http;
    InMemorySecureStore secureStore;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    APIManager api{http, secureStore, defaults, {QStringLiteral("device-123"), QStringLiteral("1.4.2"), {}}};
    Vault vault{secureStore, defaults};
    AccountManager account{http, api, vault, defaults, QStringLiteral("device-123")};
    // Time for the debouncer moves only through advance(), so the tests can stop just short of a
    // deadline without sleeping.
    ManualShareScheduler scheduler;
    MeetingShareService service{http, api, account, vault, defaults, scheduler};
};

} // namespace

TEST_F(MeetingShareServiceTest, CreateSendsTheContentSignedAndReturnsTheCheckedLink)
{
    // The route answers 201, the one status that createShare takes as success.
    server.route("/meetings/share", LoopbackHttpServer::json(linkAnswer(goodURL(), "2026-12-20T12:00:00.250Z"), 201));
    MeetingShareContent value = content();
    value.meetingDate = QDate(2026, 12, 18);
    value.mentionColors.insert(QStringLiteral("Ann"), QStringLiteral("#FF0000"));

    const MeetingShareLink link = waitForValue(service.createShare(value, MeetingShareAccess::authenticated));

    EXPECT_EQ(link.id, kLinkId);
    // The request asked for authenticated and the server answered public. The link carries what
    // the server granted, not what was asked for.
    EXPECT_EQ(link.access, QStringLiteral("public"));
    ASSERT_EQ(server.requestCount(), 1);
    const auto request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    EXPECT_FALSE(request.headers.value("x-signature").isEmpty());
    EXPECT_EQ(request.headers.value("x-id"), "device-123");
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    // Whole objects are compared, so an extra key fails the test just as an absent one does. The
    // date goes out as a plain calendar day without a time.
    EXPECT_EQ(body, (QJsonObject{{"summary", "## Notes"},
                                 {"meetingTitle", "Weekly sync"},
                                 {"meetingDate", "2026-12-18"},
                                 {"mentionColors", QJsonObject{{"Ann", "#FF0000"}}},
                                 {"access", "authenticated"}}));
}

// The answers have well-formed bodies, so the status alone causes the refusal. Both calls must
// keep that status in the error, because the controller chooses its reaction by it.
TEST_F(MeetingShareServiceTest, EveryRefusedStatusHasItsText)
{
    // 401, 403, 404, 409 and 429 have texts of their own, while the other statuses here share the
    // general one. 200 belongs to the general group because creating a link expects 201.
    const struct {
        int status;
        const char* text;
    } cases[] = {
        {401, "The meeting wasn't shared. Check your account and try again."},
        {403, "Your organization may restrict sharing, or this account no longer has permission to update the link."},
        {404, "The share link has expired or is no longer available. Open Share to create a new link."},
        {409, "The share link expires in under a minute and can no longer be updated. Create a new link after it "
              "expires."},
        {429, "Please wait a minute before trying to share again."},
        {200, "Could not update the share link. Please try again."},
        {500, "Could not update the share link. Please try again."},
        {302, "Could not update the share link. Please try again."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.status);
        server.route("/meetings/share",
                     LoopbackHttpServer::json(linkAnswer(goodURL(), "2026-12-20T12:00:00Z"), row.status));
        server.route("/meetings/share/policy", LoopbackHttpServer::json(R"({"policy":"public"})", row.status));
        const auto created = shareErrorOf(errorOf(service.createShare(content(), std::nullopt)));
        ASSERT_TRUE(created);
        EXPECT_TRUE(created->isRejection(row.status));
        EXPECT_EQ(created->message(), QString::fromUtf8(row.text));
        // For the policy request 200 is the success status, so that row has nothing to refuse and
        // is left out here.
        if (row.status != 200) {
            const auto policy = shareErrorOf(errorOf(service.fetchPolicy()));
            ASSERT_TRUE(policy);
            EXPECT_TRUE(policy->isRejection(row.status));
        }
    }
    // An answer that fails the link checks reads the same to the user as an unexpected status,
    // although the error case differs.
    EXPECT_EQ(MeetingShareError(MeetingShareError::Case::invalidResponse).message(),
              QStringLiteral("Could not update the share link. Please try again."));
}

// A 201 with well-formed JSON is not enough. The address must be https on the app's host and end
// in the id from the body, and the expiry must be a readable time after the clock's now.
TEST_F(MeetingShareServiceTest, CreatedLinksAreCheckedBeforeTheyAreTrusted)
{
    const QString id = kLinkId.toString(QUuid::WithoutBraces);
    // Each refused row departs from the good answer in one respect, so a failure points at one
    // check. In the offset row, 12:00:00.5+02:00 is 10:00:00.5 UTC on the 20th, still about 22
    // hours ahead of kNow. The expired row lies one second before it.
    const struct {
        const char* name;
        QString url;
        QString expiresAt;
        bool accepted;
    } cases[] = {
        {"good, whole seconds", goodURL(), "2026-12-20T12:00:00Z", true},
        {"good, with an offset", goodURL(), "2026-12-20T12:00:00.5+02:00", true},
        {"upper-case id in the path", "https://app.velmorandine.example/share/" + id.toUpper(),
         "2026-12-20T12:00:00.000Z", true},
        {"plain http", "http://app.velmorandine.example/share/" + id.toLower(), "2026-12-20T12:00:00.000Z", false},
        {"another host", "https://evil.example/share/" + id.toLower(), "2026-12-20T12:00:00.000Z", false},
        {"another id", "https://app.velmorandine.example/share/" + QUuid::createUuid().toString(QUuid::WithoutBraces),
         "2026-12-20T12:00:00.000Z", false},
        {"expired", goodURL(), "2026-12-19T11:59:59.000Z", false},
        {"expiry without a zone", goodURL(), "2026-12-20T12:00:00.000", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The body names kLinkId in each row, so the row with a random id in its address fails
        // because address and body disagree.
        server.route("/meetings/share", LoopbackHttpServer::json(linkAnswer(row.url, row.expiresAt), 201));
        auto outcome = waitForOutcome(service.createShare(content(), std::nullopt));
        if (row.accepted) {
            EXPECT_TRUE(std::holds_alternative<MeetingShareLink>(outcome));
        } else {
            ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(outcome));
            const auto error = shareErrorOf(std::get<std::exception_ptr>(outcome));
            ASSERT_TRUE(error);
            // The answer decoded but its content was refused, which is a different error from the
            // MeetingShareDecodeError thrown when the shape of the answer is wrong.
            EXPECT_EQ(error->errorCase(), MeetingShareError::Case::invalidResponse);
        }
    }
}

// Unknown values are errors and are not mapped to a default. An access of "friends" or a policy of
// "everyone" must not silently become public or disabled.
TEST_F(MeetingShareServiceTest, AnswersThatDoNotDecodeFailWithoutAGuess)
{
    // The statuses are the success ones, 201 for create and 200 for the policy, so the call gets
    // as far as reading the body. An organisation without a name fails the whole policy instead of
    // being dropped from it.
    const struct {
        const char* name;
        QByteArray path;
        int status;
        QByteArray body;
    } cases[] = {
        {"create: not JSON", "/meetings/share", 201, "<html>oops</html>"},
        {"create: unknown access", "/meetings/share", 201, linkAnswer(goodURL(), "2026-12-20T12:00:00Z", "friends")},
        {"create: id of the wrong type", "/meetings/share", 201, R"({"id":7,"url":"https://x","expiresAt":"x"})"},
        {"policy: unknown policy", "/meetings/share/policy", 200, R"({"policy":"everyone"})"},
        {"policy: organisation without a name", "/meetings/share/policy", 200,
         R"({"policy":"public","organization":{"id":"o1"}})"},
        {"policy: a list", "/meetings/share/policy", 200, R"([])"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        server.setHandler({});
        server.route(row.path, LoopbackHttpServer::json(row.body, row.status));
        // The row's path decides which call is made, so a new row for another path would end up in
        // fetchPolicy().
        const std::exception_ptr error = row.path == "/meetings/share"
                                             ? errorOf(service.createShare(content(), std::nullopt))
                                             : errorOf(service.fetchPolicy());
        EXPECT_TRUE(errorAs<MeetingShareDecodeError>(error));
    }

    // An update goes to the link's own path, with the id in lower case and without braces.
    server.route("/meetings/share/" + kLinkId.toString(QUuid::WithoutBraces).toLower().toUtf8(),
                 LoopbackHttpServer::json(R"({"access":"everyone"})"));
    EXPECT_TRUE(errorAs<MeetingShareDecodeError>(errorOf(service.updateShare(liveLink(), content(), std::nullopt))));
}

TEST_F(MeetingShareServiceTest, PolicyAndUpdateAnswersDecode)
{
    server.route("/meetings/share/policy", LoopbackHttpServer::json(R"({"policy":"disabled"})"));
    const MeetingSharePolicy bare = waitForValue(service.fetchPolicy());
    EXPECT_EQ(bare.policy, MeetingSharePolicy::Policy::disabled);
    // A policy without an organisation is complete, and the controller treats such an account
    // differently when an update is refused with 403.
    EXPECT_FALSE(bare.organization);
    EXPECT_TRUE(server.requests().last().body.isEmpty());
    EXPECT_EQ(server.requests().last().method, "GET");

    server.route("/meetings/share/policy",
                 LoopbackHttpServer::json(R"({"policy":"authenticated","organization":{"id":"o1","name":"Acme"}})"));
    const MeetingSharePolicy organisation = waitForValue(service.fetchPolicy());
    ASSERT_TRUE(organisation.organization);
    EXPECT_EQ(organisation.organization->name, QStringLiteral("Acme"));
    // The organisation's domain is optional, unlike its name.
    EXPECT_FALSE(organisation.organization->domain);

    const QByteArray updatePath = "/meetings/share/" + kLinkId.toString(QUuid::WithoutBraces).toLower().toUtf8();
    server.route(updatePath, LoopbackHttpServer::json("{}"));
    // An update answer may leave out the access. The result is then empty, which means the server
    // did not state one, and it is not an error.
    EXPECT_EQ(waitForValue(service.updateShare(liveLink(), content(), std::nullopt)), std::nullopt);
    const auto sent = server.requests().last();
    EXPECT_EQ(sent.method, "PATCH");
    // With no access passed, the key is absent from the body, so a content update does not touch
    // who may open the link.
    EXPECT_EQ(QJsonDocument::fromJson(sent.body).object(),
              (QJsonObject{{"summary", "## Notes"}, {"meetingTitle", "Weekly sync"}}));

    server.route(updatePath, LoopbackHttpServer::json(R"({"access":"authenticated"})"));
    EXPECT_EQ(waitForValue(service.updateShare(liveLink(), content(), MeetingShareAccess::authenticated)),
              MeetingShareAccess::authenticated);
    // The mark for a running update has to be cleared once the call ends, or later updates of this
    // link would wait for one that is already over.
    EXPECT_FALSE(service.hasUpdateInFlight(kLinkId));
}

// The JSON is valid and names a known policy, so size is the only reason to refuse it. The error
// is the transport's HttpError, not a decode error.
TEST_F(MeetingShareServiceTest, OversizedAnswersAreRefusedAsTransferFailures)
{
    QByteArray huge = R"({"policy":"public","pad":")";
    // The padding alone is 10 bytes over the limit, whatever the surrounding JSON adds.
    huge.append(QByteArray(MeetingShareService::kMaximumAnswerBytes + 10, 'x'));
    huge.append("\"}");
    server.route("/meetings/share/policy", LoopbackHttpServer::json(huge));
    EXPECT_TRUE(errorAs<HttpError>(errorOf(service.fetchPolicy())));
}

TEST_F(MeetingShareServiceTest, AnAnswerSlowerThanTheLimitIsATimeOut)
{
    // 0.3 seconds against an answer held back for 5 seconds leaves a wide margin, so a busy
    // machine does not change the outcome.
    service.setTimeoutSeconds(0.3);
    LoopbackHttpServer::Response slow = LoopbackHttpServer::json(R"({"policy":"public"})");
    slow.delayMs = 5000;
    server.route("/meetings/share/policy", slow);
    const auto error = errorAs<HttpError>(errorOf(service.fetchPolicy()));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isTimeout());

    // Within the limit a slow answer is an answer.
    service.setTimeoutSeconds(MeetingShareService::kTimeoutSeconds);
    // 400 ms would have exceeded the 0.3 second limit above, so this call succeeds only because
    // the longer limit has taken effect.
    slow.delayMs = 400;
    server.route("/meetings/share/policy", slow);
    EXPECT_EQ(waitForValue(service.fetchPolicy()).policy, MeetingSharePolicy::Policy::publicAccess);
    EXPECT_EQ(server.requests().first().headers.value("x-app-version"), "1.4.2");
}

// The service judges expiry itself and reports it as a rejection with 404, the status a server
// would send for a link that is gone. Callers thus need one path for both.
TEST_F(MeetingShareServiceTest, AnExpiredLinkIsRefusedWithoutARequest)
{
    // An expiry equal to now already counts as expired, and so does a text that cannot be read as
    // a time.
    for (const QString& expiresAt : {QStringLiteral("2026-12-19T12:00:00.000Z"), QStringLiteral("tomorrow")}) {
        const auto error = shareErrorOf(errorOf(service.updateShare(liveLink(expiresAt), content(), std::nullopt)));
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->isRejection(404));
    }
    EXPECT_EQ(server.requestCount(), 0);
}

// Updates of one link must not overlap, or an older summary could arrive last and overwrite a
// newer one. A failed update must still let the next one go.
TEST_F(MeetingShareServiceTest, UpdatesOfOneLinkAreSentOneAfterAnother)
{
    // Declared before the handler because the handler captures it by reference. It is filled in
    // further down, when the first update starts.
    std::shared_ptr<Running<std::optional<MeetingShareAccess>>> first;
    bool secondArrivedAfterFirstEnded = false;
    server.setHandler([&](const LoopbackHttpServer::Request& request) {
        const QString summary = QJsonDocument::fromJson(request.body).object().value("summary").toString();
        if (summary == QLatin1String("first")) {
            LoopbackHttpServer::Response failed = LoopbackHttpServer::json("{}", 500);
            failed.delayMs = 300; // room for a second request that does not wait
            return failed;
        }
        // Evaluated when the second request arrives. It is true only if the first task had already
        // ended with its 500 by then, not merely if its request had been sent.
        secondArrivedAfterFirstEnded = first && first->done;
        return LoopbackHttpServer::json(R"({"access":"public"})");
    });

    first = startTask(service.updateShare(liveLink(), content("first"), std::nullopt));
    auto second = startTask(service.updateShare(liveLink(), content("second"), std::nullopt));
    // Both tasks are started before this wait, so the second is really queued behind the first.
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));

    const auto firstError = errorAs<MeetingShareError>(first->error);
    ASSERT_TRUE(firstError);
    EXPECT_TRUE(firstError->isRejection(500));
    ASSERT_TRUE(second->value);
    EXPECT_EQ(*second->value, MeetingShareAccess::publicAccess);
    EXPECT_TRUE(secondArrivedAfterFirstEnded);
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_FALSE(service.hasUpdateInFlight(kLinkId));
}

// Each edit restarts the wait, and only the newest content goes out once the edits pause for about
// 0.8 seconds.
TEST_F(MeetingShareServiceTest, ABurstOfContentEditsSendsOneUpdate)
{
    server.setHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json("{}"); });
    int failures = 0;
    const auto onFailure = [&](std::exception_ptr) -> QCoro::Task<void> {
        ++failures;
        co_return;
    };
    service.scheduleContentUpdate(liveLink(), content("one"), onFailure);
    scheduler.advance(0.3);
    service.scheduleContentUpdate(liveLink(), content("two"), onFailure);
    scheduler.advance(0.3);
    service.scheduleContentUpdate(liveLink(), content("three"), onFailure);
    // This is 0.79 s after the last edit but 1.39 s after the first. A wait that did not restart
    // would have sent something by now.
    scheduler.advance(0.79);
    EXPECT_TRUE(service.debouncer().isPending(kLinkId));
    // Gives the event loop real time, so that a request sent too early would reach the server and
    // be counted.
    spinFor(50);
    EXPECT_EQ(server.requestCount(), 0);

    // Brings the time since the last edit to 0.81 s, just past the wait.
    scheduler.advance(0.02);
    // The server counts a request before the service has handled its answer, so the test also
    // waits for the update to be marked as finished.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1 && !service.hasUpdateInFlight(kLinkId); }));
    EXPECT_EQ(QJsonDocument::fromJson(server.requests().first().body).object().value("summary"), "three");
    EXPECT_EQ(failures, 0);

    // An immediate update drops the waiting one.
    service.scheduleContentUpdate(liveLink(), content("stale"), onFailure);
    waitForValue(service.updateShare(liveLink(), content("now"), std::nullopt));
    EXPECT_FALSE(service.debouncer().isPending(kLinkId));
    // Goes well past the wait of the dropped update. If it were still scheduled, a third request
    // with "stale" would appear.
    scheduler.advance(1.0);
    spinFor(50);
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(server.requests().last().body).object().value("summary"), "now");
}

// A background update has no caller to catch its error, so pushContentUpdate() ends normally and
// passes the error to the handler.
TEST_F(MeetingShareServiceTest, AFailedBackgroundUpdateReachesItsHandler)
{
    server.setHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json("{}", 409); });
    std::optional<MeetingShareError> reported;
    // waitForValue() needs a task with a value, so the void task is wrapped in one that returns
    // true. The lambda must live as long as its coroutine, which reads the captures through it. As
    // a temporary it lasts until this whole statement ends.
    waitForValue([&]() -> QCoro::Task<bool> {
        QCoro::Task<void> pushing =
            service.pushContentUpdate(liveLink(), content(), [&](std::exception_ptr error) -> QCoro::Task<void> {
                reported = errorAs<MeetingShareError>(error);
                co_return;
            });
        co_await std::move(pushing);
        co_return true;
    }());
    ASSERT_TRUE(reported);
    EXPECT_TRUE(reported->isRejection(409));
}

TEST_F(MeetingShareServiceTest, WithoutAnAccountKeyNothingIsSent)
{
    waitForValue([&]() -> QCoro::Task<bool> {
        QCoro::Task<void> removing = vault.remove(Vault::itemName(VaultItemKind::accountKey));
        co_await std::move(removing);
        co_return true;
    }());
    // The server would answer if asked, so the zero request count at the end shows that the
    // service stopped by itself.
    server.setHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json("{}", 201); });

    // The three calls run to their ends while this list is built, before the first pass of the
    // loop.
    for (std::exception_ptr error :
         {errorOf(service.createShare(content(), std::nullopt)),
          errorOf(service.updateShare(liveLink(), content(), std::nullopt)), errorOf(service.fetchPolicy())}) {
        const auto shareError = shareErrorOf(error);
        ASSERT_TRUE(shareError);
        EXPECT_EQ(shareError->errorCase(), MeetingShareError::Case::accountRequired);
        EXPECT_EQ(shareError->message(), QStringLiteral("Share links need a signed-in account."));
    }
    // Being signed out is not reported for background updates. The user did not ask for the
    // update, so its handler must stay silent.
    bool failed = false;
    service.scheduleContentUpdate(liveLink(), content(), [&](std::exception_ptr) -> QCoro::Task<void> {
        failed = true;
        co_return;
    });
    scheduler.advance(1.0);
    spinFor(50);
    EXPECT_FALSE(failed);

    // The share sheet's controller says why there is no link.
    struct NoStore final : MeetingShareLinkStore {
        QCoro::Task<void> storeShare(Recording, std::optional<QString>, MeetingShareLink) override { co_return; }
    } noStore;
    InMemoryPasteboard pasteboard;
    ShareLinkControllerFactory factory(service, noStore, pasteboard, scheduler);
    factory.setClock([] { return kNow; });
    auto controller = factory.create(MeetingShareDraft{}, true);
    // Loading the policy is what discovers that there is no account. The copy that follows then
    // ends at once instead of starting a request.
    QCoro::waitFor(controller->loadPolicy());
    controller->copyShareLink();
    EXPECT_TRUE(controller->signInRequired());
    EXPECT_FALSE(controller->isCopying());
    EXPECT_EQ(server.requestCount(), 0);
}

// The work of making a link must not depend on the controller's lifetime. A link that exists on
// the server but is stored nowhere would be lost to the user.
TEST_F(MeetingShareServiceTest, ALinkCreatedAfterTheSheetClosedIsStillStoredAndCopied)
{
    server.route("/meetings/share/policy", LoopbackHttpServer::json(R"({"policy":"public"})"));
    LoopbackHttpServer::Response created = LoopbackHttpServer::json(linkAnswer(goodURL(), "2026-12-20T12:00:00Z"), 201);
    // Keeps the create request open long enough for the controller to be destroyed in the middle
    // of it.
    created.delayMs = 200;
    server.route("/meetings/share", created);
    // The unfinished work still uses this store and the pasteboard after the controller is gone,
    // so both stay in scope to the end of the test.
    struct Store final : MeetingShareLinkStore {
        std::vector<MeetingShareLink> links;
        QCoro::Task<void> storeShare(Recording, std::optional<QString>, MeetingShareLink link) override
        {
            links.push_back(link);
            co_return;
        }
    } store;
    InMemoryPasteboard pasteboard;
    ShareLinkControllerFactory factory(service, store, pasteboard, scheduler);
    factory.setClock([] { return kNow; });

    auto controller = factory.create(MeetingShareDraft{}, true);
    // A sheet without a link creates one only when it knows the policy, so the policy is loaded
    // first.
    QCoro::waitFor(controller->loadPolicy());
    controller->copyShareLink();
    ASSERT_TRUE(controller->isCopying());
    controller.reset(); // the sheet closes while the link is being made

    ASSERT_TRUE(waitUntil([&] { return !store.links.empty(); }));
    EXPECT_EQ(store.links.front().id, kLinkId);
    // There is no second wait, so the address must already be on the pasteboard when the stored
    // link becomes visible.
    EXPECT_EQ(pasteboard.text(), goodURL());
}

// An expiry needs a full date, a T, seconds and a zone. Fractions are optional and of any length,
// but the result is kept to milliseconds.
TEST(MeetingShareExpiryTest, ReadsDateTimesWithAndWithoutFractions)
{
    const QDateTime base(QDate(2026, 12, 20), QTime(12, 0), QTimeZone::utc());
    // 14:30 at +02:30 and 07:00 at -05:00 are both 12:00 UTC, and .1234567 reads as 123 ms. The
    // refused rows include a day that does not exist, hour 24, an offset of 25 hours, a dot
    // without digits and a leading space.
    const struct {
        const char* text;
        std::optional<QDateTime> instant;
    } cases[] = {
        {"2026-12-20T12:00:00Z", base},
        {"2026-12-20T12:00:00.123Z", base.addMSecs(123)},
        {"2026-12-20T12:00:00.1234567Z", base.addMSecs(123)},
        {"2026-12-20T12:00:00.5Z", base.addMSecs(500)},
        {"2026-12-20T14:30:00+02:30", base},
        {"2026-12-20T07:00:00.000-05:00", base},
        {"2026-12-20T12:00:00", std::nullopt},
        {"2026-12-20 12:00:00Z", std::nullopt},
        {"2026-12-20T12:00Z", std::nullopt},
        {"2026-02-30T12:00:00Z", std::nullopt},
        {"2026-12-20T24:00:00Z", std::nullopt},
        {"2026-12-20T12:00:00+25:00", std::nullopt},
        {"2026-12-20T12:00:00.Z", std::nullopt},
        {"tomorrow", std::nullopt},
        {"", std::nullopt},
        {" 2026-12-20T12:00:00Z", std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(parseShareExpiry(QString::fromUtf8(row.text)), row.instant);
    }
    // The link is live up to, but not including, its expiry instant. A text that cannot be read
    // counts as expired whatever the time, here even ten years earlier.
    EXPECT_FALSE(isShareExpired(QStringLiteral("2026-12-20T12:00:00Z"), base.addSecs(-1)));
    EXPECT_TRUE(isShareExpired(QStringLiteral("2026-12-20T12:00:00Z"), base));
    EXPECT_TRUE(isShareExpired(QStringLiteral("garbage"), base.addYears(-10)));
}
