/*
 * Runs the template suggestion service against a loopback HTTP server, with secure storage and
 * settings held in memory and the cache file in a temporary directory. The fixture points the API
 * base URL at that server and stores an account key, then each test sets a route, makes a service
 * and refreshes it. Results are read back as the published list, the cache file, the log and the
 * number of requests the server saw. Time comes from the fixture's own clock value, so the refresh
 * interval is tested without waiting for it. The last test needs none of this and checks the
 * filter for suggestions the user already has.
 */
#include "meeting/notes/MeetingTemplateSuggestionService.h"

#include "cloud/APIManager.h"
#include "cloud/AccountManager.h"
#include "cloud/Vault.h"
#include "platform/fake/InMemorySecureStore.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"
#include "support/TempDir.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"

#include <QCoroTask>
#include <QDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace velm;
using namespace velm::test;

namespace {

/// Exceptions thrown in this process so far (counted by the hook below).
int thrownExceptions = 0;

} // namespace

// Counts every throw, then throws as the C++ runtime does.
extern "C" [[noreturn]] void __cxa_throw(void* exception, void* type, void (*destroy)(void*))
{
    ++thrownExceptions;
    using Throw = void (*)(void*, void*, void (*)(void*));
    // RTLD_NEXT finds the next definition after this one in the lookup order, which is the
    // runtime's. Calling `__cxa_throw` by name would come straight back here. The static keeps the
    // pointer, so the lookup is made once.
    static const auto runtimeThrow = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
    runtimeThrow(exception, type, destroy);
    // The function pointer's type does not say that the call stays away, so this tells the
    // compiler, as `[[noreturn]]` requires.
    __builtin_unreachable();
}

namespace {

// One entry per rule: "retro" arrives starred, "broken" has no name and is dropped, and "default"
// carries a prompt of its own.
const QByteArray kThreeEntries = R"({"templates":[
  {"key":"retro","name":"Retro","prompt":"What went well","isStarred":true},
  {"key":"broken","prompt":"no name"},
  {"key":"default","name":"Board","prompt":"Board notes"}]})";

class MeetingTemplateSuggestionServiceTest : public ::testing::Test {
protected:
    MeetingTemplateSuggestionServiceTest()
    {
        EXPECT_TRUE(server.listen());
        QString base = server.url(QString()).toString();
        while (base.endsWith(u'/'))
            base.chop(1);
        defaults.setValue(QString::fromLatin1(APIManager::kBaseURLKey), base);
        // setString finishes asynchronously; waiting here means the key is stored before a test's
        // first refresh.
        EXPECT_TRUE(waitForValue(vault.setString(QStringLiteral("account-key"), VaultItemKind::accountKey)));
    }

    std::unique_ptr<MeetingTemplateSuggestionService> makeService()
    {
        // Both lambdas capture the fixture, so a service must not outlive the test that made it.
        // The clock lambda reads `now` at each call: a test moves time by assigning to it.
        auto service =
            std::make_unique<MeetingTemplateSuggestionService>(api, account, vault, [this] { return cachePath(); });
        service->setClock([this] { return now; });
        return service;
    }
    void refresh(MeetingTemplateSuggestionService& service)
    {
        QCoro::Task<> task = service.refresh();
        // waitFor runs a nested event loop until the coroutine ends, so checks after this call see
        // the finished refresh.
        QCoro::waitFor(std::move(task));
    }
    QString cachePath() const { return dir.filePath("meeting-template-suggestions.json"); }
    static QStringList keysOf(const QList<MeetingTemplate>& templates)
    {
        QStringList keys;
        for (const MeetingTemplate& entry : templates)
            keys << entry.key;
        return keys;
    }

    // Declaration order matters from here on: `api`, `vault` and `account` are built from members
    // above them, and destruction runs in reverse.
    TempDir dir;
    LoopbackHttpServer server;
    HttpClient http;
    InMemorySecureStore secureStore;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    APIManager api{http, secureStore, defaults, {QStringLiteral("device-123"), QStringLiteral("1.4.2"), {}}};
    Vault vault{secureStore, defaults};
    AccountManager account{http, api, vault, defaults, QStringLiteral("device-123")};
    QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, QTimeZone::utc());
};

} // namespace

TEST_F(MeetingTemplateSuggestionServiceTest, PublishesValidEntriesAndCachesTheAnswer)
{
    server.route(MeetingTemplateSuggestionService::kPath, LoopbackHttpServer::json(kThreeEntries));
    auto service = makeService();
    refresh(*service);

    ASSERT_EQ(server.requestCount(), 1);
    const auto request = server.requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_TRUE(request.headers.contains("x-signature"));
    EXPECT_EQ(request.headers.value("x-id"), "device-123");
    EXPECT_EQ(keysOf(service->suggestions()), (QStringList{"retro", "default"}));
    // "retro" was sent with isStarred true, but is published unstarred.
    for (const MeetingTemplate& suggestion : service->suggestions())
        EXPECT_FALSE(suggestion.isStarred);
    // Index 1 is "default", because "broken" before it was dropped.
    EXPECT_TRUE(service->suggestions().at(1).hasPromptOverride);
    // The answer is cached byte for byte, rejected entry included, so reading the cache has to
    // drop "broken" again.
    EXPECT_EQ(dir.read("meeting-template-suggestions.json"), kThreeEntries);

    // The next launch shows the cached suggestions before any request.
    auto relaunched = makeService();
    EXPECT_EQ(relaunched->suggestions(), service->suggestions());
    EXPECT_EQ(server.requestCount(), 1);
}

// Made at every launch: with no cache yet it starts empty without throwing
// (an exception faults in the program's unwind tables for good); an
// unreadable cache leaves it empty too.
TEST_F(MeetingTemplateSuggestionServiceTest, StartsEmptyWithoutACacheAndWithAnUnreadableOne)
{
    // Compared as a difference, since earlier tests in the same process may have thrown.
    const int before = thrownExceptions;
    EXPECT_TRUE(makeService()->suggestions().isEmpty());
    EXPECT_EQ(thrownExceptions, before) << "an absent cache was read through an exception";

    // Makes a directory at the cache file's path: something exists there, but it cannot be read as
    // a file.
    ASSERT_TRUE(QDir().mkpath(cachePath()));
    EXPECT_TRUE(makeService()->suggestions().isEmpty());
}

TEST_F(MeetingTemplateSuggestionServiceTest, FailedRefreshesKeepListAndCache)
{
    server.route(MeetingTemplateSuggestionService::kPath, LoopbackHttpServer::json(kThreeEntries));
    auto service = makeService();
    refresh(*service);
    // A good refresh comes first, so that each failure below has a list and a cache to lose.
    const QList<MeetingTemplate> good = service->suggestions();

    struct Case {
        const char* name;
        LoopbackHttpServer::Response response;
        const char* message;
        // Cases that give three values get the service's normal time-out.
        int timeoutMs = MeetingTemplateSuggestionService::kTransferTimeoutMs;
    };
    LoopbackHttpServer::Response slow = LoopbackHttpServer::json(kThreeEntries);
    slow.delayMs = 5000;
    // The padding alone is 1048576 bytes and the JSON around it adds 25, so the body is just over
    // the limit. It is otherwise a valid answer with no templates, which would empty the list if
    // it were accepted.
    LoopbackHttpServer::Response oversized =
        LoopbackHttpServer::json("{\"templates\":[],\"pad\":\"" + QByteArray(1 << 20, 'x') + "\"}");
    LoopbackHttpServer::Response oversizedUndeclared = oversized;
    // The same body sent 64 KiB at a time, so the limit must also hold when the answer arrives in
    // parts.
    oversizedUndeclared.chunkBytes = 64 * 1024;
    const Case cases[] = {
        {"array", LoopbackHttpServer::json("[]"), "Could not fetch meeting template suggestions: "},
        {"no templates", LoopbackHttpServer::json(R"({"items":[]})"), "Could not fetch meeting template suggestions: "},
        {"not json", LoopbackHttpServer::json("<html>"), "Could not fetch meeting template suggestions: "},
        {"204", LoopbackHttpServer::json("", 204), "Meeting template suggestions request failed"},
        {"500", LoopbackHttpServer::json(kThreeEntries, 500), "Meeting template suggestions request failed"},
        // Only this case shortens the time-out, so a loaded machine cannot
        // make a prompt answer look slow.
        {"slow", slow, "Could not fetch meeting template suggestions: ", 300},
        {"oversized", oversized, "larger than 1048576 bytes"},
        {"oversized in pieces", oversizedUndeclared, "larger than 1048576 bytes"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Set for every case, so the 300 ms of "slow" does not carry over to the cases after it.
        service->setTransferTimeoutMs(entry.timeoutMs);
        LogCapture log;
        server.route(MeetingTemplateSuggestionService::kPath, entry.response);
        refresh(*service);
        // "500" and "slow" carry the same body as the good answer, so the list would look the same
        // had it been accepted. For them the message shows that the failure was noticed.
        EXPECT_EQ(log->count(QString::fromUtf8(entry.message)), 1) << log.lines().join('\n').toStdString();
        EXPECT_EQ(service->suggestions(), good);
        EXPECT_EQ(dir.read("meeting-template-suggestions.json"), kThreeEntries);
    }
}

TEST_F(MeetingTemplateSuggestionServiceTest, RefreshesAtMostEveryFiveMinutes)
{
    // Every answer is an error, so the interval is shown to run from a failed attempt too.
    server.route(MeetingTemplateSuggestionService::kPath, LoopbackHttpServer::json("", 500));
    auto service = makeService();
    service->refreshIfStale();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    now = now.addSecs(299);
    service->refreshIfStale();
    // That no request follows can be shown only by giving one time to arrive.
    spinFor(200);
    EXPECT_EQ(server.requestCount(), 1);
    // 299 + 1 makes exactly 300 s: the limit itself already counts as stale.
    now = now.addSecs(1);
    service->refreshIfStale();
    EXPECT_TRUE(waitUntil([&] { return server.requestCount() == 2; }));
}

TEST_F(MeetingTemplateSuggestionServiceTest, NothingIsFetchedWithoutAnAccount)
{
    EXPECT_TRUE(waitForValue(vault.setString(QString(), VaultItemKind::accountKey)));
    // The route would answer, so a count of zero means that the service did not ask.
    server.route(MeetingTemplateSuggestionService::kPath, LoopbackHttpServer::json(kThreeEntries));
    auto service = makeService();
    refresh(*service);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(service->suggestions().isEmpty());
}

TEST(MeetingTemplateSuggestionVisibilityTest, HidesKnownKeysAndNames)
{
    const auto suggestion = [](const char* key, const char* name) {
        return MeetingTemplate{key, name, "", "", "p", 1, false, false};
    };
    // "weekly-sync!" matches the known name "Weekly Sync" despite case and punctuation, "mine" is
    // a known key, and "retro" repeats the name of "r1", where the first one stays. That leaves
    // "r1" and "x".
    const QList<MeetingTemplate> suggestions{suggestion("a", "weekly-sync!"), suggestion("mine", "Fresh"),
                                             suggestion("r1", "Retro"), suggestion("r2", "retro"),
                                             suggestion("x", "Café Notes")};
    const auto visible =
        MeetingTemplateSuggestionService::visibleSuggestions(suggestions, {"mine"}, {"Weekly Sync", "Summary"});
    QStringList keys;
    for (const MeetingTemplate& entry : visible)
        keys << entry.key;
    EXPECT_EQ(keys, (QStringList{"r1", "x"}));
}
