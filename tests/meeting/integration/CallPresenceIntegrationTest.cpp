// Call presence read from real accessibility trees on a private desktop:
// the accessible Qt test application dressed as call windows, and Chromium
// showing loopback pages that copy the call pages' controls, with the web
// host table pointed at loopback names.
#include "ChromiumBrowser.h"
#include "DesktopSession.h"

#include "meeting/detection/AccessibilityCallPresenceReader.h"
#include "meeting/detection/MeetingManualAccessibility.h"
#include "platform/linux/AtspiApplicationElements.h"
#include "platform/linux/DbusScreenReaderFlag.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"
#include "support/SkipOrFail.h"
#include "support/TempDir.h"
#include "util/SerialExecutor.h"

#include <QElapsedTimer>

#include <future>

#include <gtest/gtest.h>

namespace velm {

// Runs the presence reader over trees published on a live accessibility bus and compares its whole
// answer, kind and call together, with the expected one. One desktop session is started on first
// need and shared by both fixtures. A test then starts a dressed application, or opens pages in a
// browser shared by its suite, and the fixture fills the process list that the reader asks for
// through a callback. Trees appear in their own time, so the tests poll with a deadline before
// they judge. GoogleTest finds this printer through the namespace of its argument.
void PrintTo(const MeetingPresenceResult& result, std::ostream* out)
{
    *out << "kind " << int(result.kind);
    if (result.call)
        *out << " key \"" << result.call->key.toStdString() << "\" service \"" << result.call->service.toStdString()
             << "\" title \"" << result.call->title.value_or(QStringLiteral("(none)")).toStdString() << '"';
}

namespace {

using Kind = MeetingPresenceResult::Kind;
using Call = MeetingPresenceResult::Call;
using test::DesktopSession;
using test::TestApplication;

// A local static behind a reference gives both fixtures the same session, created when first asked
// for and kept until the process ends.
std::unique_ptr<DesktopSession>& desktop()
{
    static std::unique_ptr<DesktopSession> session;
    return session;
}

// Keeps the outcome of the one start attempt, empty when it succeeded. Later tests report this
// same reason and do not try to start the desktop again.
QString& desktopError()
{
    static QString error;
    return error;
}

class CallPresenceDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The Chromium fixture calls this function too, so it can run twice in one process; the
        // second call keeps the running desktop.
        if (desktop())
            return;
        desktop() = std::make_unique<DesktopSession>();
        desktopError() = desktop()->start();
    }

    void SetUp() override { ASSERT_TRUE(desktopError().isEmpty()) << desktopError().toStdString(); }

    /// Starts the test application as `bundleID` and waits until its tree is on the bus.
    void startApplication(const QString& bundleID, const QStringList& arguments)
    {
        // The assignment destroys the previous application object before the new one is started,
        // so a test may call this several times in a row.
        application = std::make_unique<TestApplication>();
        ASSERT_TRUE(application->start(*desktop(), arguments));
        // The list is replaced, not extended, so the reader sees one process. The bundle
        // identifier is simply claimed here, which is how the same Qt program can pass for Zoom,
        // Teams or a browser.
        processes = {{application->processIdentifier(), bundleID}};
        ASSERT_TRUE(
            test::waitUntil([&] { return elements.applicationElement(qint32(processes[0].pid)) != nullptr; }, 20000));
    }

    // The callback returns the list as it is at the time of the call, so a reader made earlier
    // also sees an application started later. It holds `this`, so the reader must not outlive the
    // fixture. No holds are passed; the test about holds builds its own reader.
    AccessibilityCallPresenceReader makeReader(AccessibilityCallPresenceReader::Limits limits = {})
    {
        return AccessibilityCallPresenceReader(
            elements, [this] { return processes; }, nullptr, limits);
    }

    AtspiApplicationElements elements;
    QList<ProcessAttribution::ApplicationProcess> processes;
    std::unique_ptr<TestApplication> application;
};

TEST_F(CallPresenceDesktopTest, NativeCallWindowsAnswerByTheirControls)
{
    struct Case {
        const char* name;
        const char* bundleID;
        QStringList arguments;
        MeetingPresenceResult expected;
    };
    // The rows fix how an answer is formed. The generic title "Zoom Meeting" gives the key "Zoom"
    // and no title, while "Huddle: Design crit" gives a key with the window title in lower case
    // and a title without its prefix. A disabled leave button is `noControls`, not `joined`. The
    // editor row has a call's title and leave button, yet stays `unknown` because of its bundle
    // identifier.
    const std::vector<Case> cases{
        {"zoom leave button",
         "us.zoom.xos",
         {"--call-title", "Zoom Meeting", "--button", "Mute", "--button", "Leave"},
         {Kind::joined, Call{"Zoom", "Zoom", std::nullopt}}},
        {"teams disabled leave",
         "com.microsoft.teams2",
         {"--call-title", "Weekly sync | Microsoft Teams", "--disabled-button", "Leave", "--button", "Mute"},
         {Kind::noControls, std::nullopt}},
        {"teams pre-join",
         "com.microsoft.teams2",
         {"--call-title", "Weekly sync | Microsoft Teams", "--button", "Join now"},
         {Kind::absent, std::nullopt}},
        {"slack huddle",
         "com.tinyspeck.slackmacgap",
         {"--call-title", "Huddle: Design crit", "--button", "Leave huddle (Ctrl+Shift+H)"},
         {Kind::joined, Call{"Slack|huddle: design crit", "Slack", "Design crit"}}},
        {"not a call application",
         "org.example.editor",
         {"--call-title", "Zoom Meeting", "--button", "Leave"},
         {Kind::unknown, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startApplication(QString::fromLatin1(c.bundleID), c.arguments);
        auto reader = makeReader();
        EXPECT_EQ(reader.read(QString::fromLatin1(c.bundleID), false, std::nullopt), c.expected);
        application.reset();
    }
}

// The process list stays empty here. For a known call application that is a definite `absent`,
// unlike the `unknown` expected below when a tree could not be read to its end.
TEST_F(CallPresenceDesktopTest, ApplicationWithoutProcessIsAbsent)
{
    auto reader = makeReader();
    EXPECT_EQ(reader.read(QStringLiteral("us.zoom.xos"), false, std::nullopt).kind, Kind::absent);
}

// Running out of depth, elements or time must not be answered with `absent`: the leave button may
// sit in the part that was not reached, and `absent` would claim that there is no call.
TEST_F(CallPresenceDesktopTest, DeepHugeAndHungTreesAnswerUnknown)
{
    // The leave button sits below the depth limit.
    startApplication(QStringLiteral("us.zoom.xos"),
                     {"--call-title", "Zoom Meeting", "--button", "Leave", "--nest", "60"});
    EXPECT_EQ(makeReader().read(QStringLiteral("us.zoom.xos"), false, std::nullopt).kind, Kind::unknown);

    // More elements than the budget, with the leave button after them.
    startApplication(QStringLiteral("us.zoom.xos"),
                     {"--call-title", "Zoom Meeting", "--buttons", "400", "--button", "Leave"});
    AccessibilityCallPresenceReader::Limits small;
    // Only the element budget is lowered; the other limits keep their defaults. The 400 plain
    // buttons come before the leave button and use up the 200 elements.
    small.presenceElements = 200;
    EXPECT_EQ(makeReader(small).read(QStringLiteral("us.zoom.xos"), false, std::nullopt).kind, Kind::unknown);
    // The same window read with the default limits is `joined`, which shows that the budget caused
    // the answer above and not the tree.
    EXPECT_EQ(makeReader().read(QStringLiteral("us.zoom.xos"), false, std::nullopt).kind, Kind::joined);

    // An application that stops answering costs the deadline, not more.
    startApplication(QStringLiteral("us.zoom.xos"), {"--call-title", "Zoom Meeting", "--button", "Leave"});
    ASSERT_TRUE(application->command(QStringLiteral("hang 4000")));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(makeReader().read(QStringLiteral("us.zoom.xos"), false, std::nullopt).kind, Kind::unknown);
    // The bound lies well below the 4000 given to the hang, so a read that waited for the
    // application to recover would fail here.
    EXPECT_LT(timer.elapsed(), 2200);
}

TEST_F(CallPresenceDesktopTest, TabTitlesOfATabBar)
{
    // The bar separates the tabs. The first title loses its microphone note and lands in the first
    // set as "Meet - Design review". The second is cut down to "Notes" by dropping the pinned mark
    // and the memory figure, and "Docs" stays as it is; both land in the second set.
    startApplication(QStringLiteral("org.chromium.Chromium"),
                     {"--call-title", "Notes - Chromium", "--tabs",
                      "Meet - Design review - Microphone recording|Notes - Pinned - Memory usage - 41.5 MB|Docs"});
    auto reader = makeReader();
    const auto tabs = reader.browserTabTitles(QStringLiteral("org.chromium.Chromium"));
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->first, QSet<QString>{QStringLiteral("Meet - Design review")});
    // The outer parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(tabs->second, (QSet<QString>{QStringLiteral("Notes"), QStringLiteral("Docs")}));
    // A browser window titled like a call page with a leave button counts
    // only through its title.
    startApplication(QStringLiteral("org.chromium.Chromium"),
                     {"--call-title", "Meet - Design review - Chromium", "--button", "Leave call"});
    // With no page address to go by, the key is made from the window title in lower case, browser
    // name included, while the reported title is stripped to "Design review". The Chromium tests
    // below get keys made from addresses instead.
    EXPECT_EQ(makeReader().read(QStringLiteral("org.chromium.Chromium"), true, std::nullopt),
              (MeetingPresenceResult{
                  Kind::joined, Call{"Google Meet|meet - design review - chromium", "Google Meet", "Design review"}}));
}

TEST_F(CallPresenceDesktopTest, ReadingTakesACallPresenceHold)
{
    // An in-memory flag lets the test watch the switching without touching the flag of the desktop
    // session.
    class ScriptedFlag final : public ScreenReaderFlag {
    public:
        bool value = false;
        std::optional<bool> isOn() override { return value; }
        bool set(bool on) override
        {
            value = on;
            return true;
        }
    } flag;
    test::TempDir folder;
    // Declared after the flag and the folder it works with, so it is destroyed before them.
    MeetingManualAccessibility holds(flag, folder.filePath(QStringLiteral("flag")));
    startApplication(QStringLiteral("us.zoom.xos"), {"--call-title", "Zoom Meeting", "--button", "Leave"});
    // Built directly because `makeReader` passes no holds.
    AccessibilityCallPresenceReader reader(elements, [this] { return processes; }, &holds, {});
    EXPECT_EQ(reader.read(QStringLiteral("us.zoom.xos"), false, std::nullopt).kind, Kind::joined);
    EXPECT_TRUE(holds.holds(processes[0].pid));
    EXPECT_TRUE(flag.value);
    // The read took the only hold, so giving it up must put the flag back to the value it had
    // before the read.
    holds.release(MeetingManualAccessibility::Owner::callPresence, {});
    EXPECT_FALSE(flag.value);
}

TEST_F(CallPresenceDesktopTest, ReadsOnDetectionsPresenceThread)
{
    startApplication(QStringLiteral("us.zoom.xos"), {"--call-title", "Zoom Meeting", "--button", "Leave"});
    // The service reads on a worker of its own; the elements and their bus
    // connection are made and used there alone.
    AtspiApplicationElements workerElements;
    // The promise and the worker's elements are declared outside the executor's block because the
    // posted task refers to them, so they outlive the executor.
    std::promise<MeetingPresenceResult> answer;
    {
        SerialExecutor presence(QStringLiteral("meetingPresence"));
        presence.post([&] {
            // The task reads the fixture's process list from the worker thread without a lock;
            // this works because the test thread does not change the list after starting the
            // application.
            AccessibilityCallPresenceReader reader(workerElements, [this] { return processes; }, nullptr, {});
            answer.set_value(reader.read(QStringLiteral("us.zoom.xos"), false, std::nullopt));
        });
    }
    // `get` blocks until the worker has set the value, so no other wait is needed.
    EXPECT_EQ(answer.get_future().get().kind, Kind::joined);
}

/// Chromium on the desktop, with fixture pages of the four services on
/// loopback names.
class ChromiumCallPresenceTest : public CallPresenceDesktopTest {
protected:
    static void SetUpTestSuite()
    {
        // This static function hides the one in the base class and GoogleTest calls only this one
        // for the suite, so the shared desktop has to be requested explicitly.
        CallPresenceDesktopTest::SetUpTestSuite();
        // Saved before the first `SetUp` overwrites the host table, so that teardown can restore
        // it for other suites in the same process.
        previousHosts = MeetingWebHosts::current();
    }
    static void TearDownTestSuite()
    {
        MeetingWebHosts::setCurrent(previousHosts);
        // The browser goes before the server, so its pages have their server for as long as it
        // runs.
        browser.reset();
        server.reset();
    }

    void SetUp() override
    {
        CallPresenceDesktopTest::SetUp();
        // Checked before the host table is changed and before server or browser are started, so a
        // skipped test leaves nothing behind.
        if (test::ChromiumBrowser::executable().isEmpty())
            SKIP_OR_FAIL_UNDER_CI("chromium is not installed (scripts/install-deps installs it)");
        // Chromium resolves names below `localhost` to the loopback address by itself. All
        // services can therefore share one server, and the host name alone decides which service a
        // page belongs to.
        MeetingWebHosts hosts;
        hosts.meet = QStringLiteral("meet.localhost");
        hosts.teams = {QStringLiteral("teams.localhost")};
        hosts.slack = QStringLiteral("slack.localhost");
        hosts.zoomWebClient = QStringLiteral("zoomweb.localhost");
        hosts.zoomDomain = QStringLiteral("zoom.localhost");
        MeetingWebHosts::setCurrent(hosts);
        // Server and browser are made by the first test and kept for the rest of the suite. The
        // server must be listening first, because `pageUrl` puts its port into the address the
        // browser starts with.
        if (!server) {
            server = std::make_unique<test::LoopbackHttpServer>();
            server->setHandler(&page);
            ASSERT_TRUE(server->listen());
        }
        if (!browser) {
            browser = std::make_unique<test::ChromiumBrowser>();
            ASSERT_TRUE(browser->start(desktop()->environment(), profile.path(), {pageUrl("meet", "/notes")}));
        }
        // The browser's tree, as the holds switch it on for Chromium.
        flag = std::make_unique<DbusScreenReaderFlag>();
        flag->set(true);
        // Filled anew for each test, since GoogleTest creates a new fixture object every time
        // while the browser stays the same.
        processes = {{browser->processIdentifier(), QStringLiteral("org.chromium.Chromium")}};
        ASSERT_TRUE(test::waitUntil(
            [&] { return elements.applicationElement(qint32(browser->processIdentifier())) != nullptr; }, 30000))
            << "Chromium never put its tree on the accessibility bus";
    }

    static QUrl pageUrl(const char* service, const QString& path)
    {
        return QUrl(
            QStringLiteral("http://%1.localhost:%2%3").arg(QLatin1String(service)).arg(server->port()).arg(path));
    }

    /// The fixture pages: their titles and controls copy those of the services.
    static test::LoopbackHttpServer::Response page(const test::LoopbackHttpServer::Request& request)
    {
        const QByteArray path = request.path;
        QByteArray title = "Notes";
        QByteArray body = "<p>Plain page</p>";
        // Only the start of the path counts, so "/call/abc-defg-hij" and "/call/tabs" get the same
        // page. The host is not looked at: "/call" on the docs host has a leave button too, which
        // is what the test of a foreign host needs. Any path without a match, such as "/notes",
        // gets the plain page.
        if (path.startsWith("/call")) {
            title = "Meet - Design review";
            body = "<button aria-label=\"Turn off microphone\">mic</button>"
                   "<button aria-label=\"Leave call\">x</button>";
        } else if (path.startsWith("/disabled")) {
            title = "Meet - Design review";
            body = "<button aria-label=\"Leave call\" disabled>x</button>";
        } else if (path.startsWith("/prejoin")) {
            title = "Meet - Design review";
            body = "<h1>Ready to join?</h1><button>Join now</button>";
        } else if (path.startsWith("/left")) {
            title = "Meet";
            body = "<h1>You left the meeting</h1><button>Rejoin</button><button>Return to home screen</button>";
        } else if (path.startsWith("/teams")) {
            title = "Meeting with Ana | Microsoft Teams";
            body = "<button aria-label=\"Leave (Ctrl+Shift+H)\">x</button>";
        }
        test::LoopbackHttpServer::Response response;
        response.contentType = "text/html; charset=utf-8";
        response.body =
            "<!doctype html><html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
        return response;
    }

    /// Opens `url` and reads until the answer settles on `expected` (pages
    /// load and their trees arrive in their own time).
    MeetingPresenceResult openAndRead(const QUrl& url, const std::optional<QString>& expectedKey,
                                      const MeetingPresenceResult& expected)
    {
        // An `EXPECT` because the fatal assertions of GoogleTest can only be used in functions
        // that return void.
        EXPECT_TRUE(browser->open(url));
        auto reader = makeReader();
        MeetingPresenceResult last;
        // The outcome of the wait is not used. After a timeout the last reading is returned, so
        // the caller's comparison fails with what was actually read.
        test::waitUntil(
            [&] {
                last = reader.read(QStringLiteral("org.chromium.Chromium"), true, expectedKey);
                return last == expected;
            },
            20000);
        return last;
    }

    // Static, so that they survive from test to test. The profile folder has to be static as well,
    // because the running browser keeps using it; it is removed at program exit, after teardown
    // has ended the browser.
    static inline std::unique_ptr<test::LoopbackHttpServer> server;
    static inline std::unique_ptr<test::ChromiumBrowser> browser;
    static inline test::TempDir profile;
    static inline MeetingWebHosts previousHosts;
    std::unique_ptr<DbusScreenReaderFlag> flag;
};

TEST_F(ChromiumCallPresenceTest, JoinedCallPageAnswersJoinedWithItsAddressKey)
{
    const QUrl url = pageUrl("meet", QStringLiteral("/call/abc-defg-hij"));
    // The key is the service name, a bar, and the address without scheme and port, so it does not
    // change with the port the server happened to get.
    const QString key = QStringLiteral("Google Meet|meet.localhost/call/abc-defg-hij");
    const MeetingPresenceResult joined{Kind::joined, Call{key, "Google Meet", "Design review"}};
    EXPECT_EQ(openAndRead(url, std::nullopt, joined), joined);
    // The followed call is the one the answer names.
    EXPECT_EQ(makeReader().read(QStringLiteral("org.chromium.Chromium"), true, key), joined);
}

TEST_F(ChromiumCallPresenceTest, PagesWithoutAJoinedCall)
{
    // Names the "/left" page by host and path, as if that call had been followed until now.
    const QString followed = QStringLiteral("Google Meet|meet.localhost/left");
    struct Case {
        const char* name;
        QUrl url;
        std::optional<QString> expectedKey;
        Kind expected;
    };
    // `left` is expected only where the followed key matches the page; a pre-join screen is
    // `absent`. A disabled leave button is `unknown` in the browser, whereas the native Teams
    // window above answers `noControls`. The docs host serves the same page as a joined call but
    // is not in the host table, so its leave button does not count.
    const std::vector<Case> cases{
        {"disabled leave button", pageUrl("meet", QStringLiteral("/disabled")), std::nullopt, Kind::unknown},
        {"pre-join screen", pageUrl("meet", QStringLiteral("/prejoin")), std::nullopt, Kind::absent},
        {"page after leaving the followed call", pageUrl("meet", QStringLiteral("/left")), followed, Kind::left},
        {"plain page of another host", pageUrl("docs", QStringLiteral("/call")), std::nullopt, Kind::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeetingPresenceResult expected{c.expected, std::nullopt};
        EXPECT_EQ(openAndRead(c.url, c.expectedKey, expected), expected);
    }
    // The left page of a call that is not followed says nothing.
    EXPECT_EQ(makeReader().read(QStringLiteral("org.chromium.Chromium"), true, std::nullopt).kind, Kind::unknown);
}

TEST_F(ChromiumCallPresenceTest, TeamsKeyKeepsTheFragment)
{
    // A browser does not send the fragment, so the server sees only "/teams/meeting". The key must
    // still contain "#/call/42", since two calls may differ in nothing else. The title loses its "
    // | Microsoft Teams" ending.
    const QUrl url = pageUrl("teams", QStringLiteral("/teams/meeting#/call/42"));
    const MeetingPresenceResult joined{Kind::joined,
                                       Call{QStringLiteral("Microsoft Teams|teams.localhost/teams/meeting#/call/42"),
                                            "Microsoft Teams", "Meeting with Ana"}};
    EXPECT_EQ(openAndRead(url, std::nullopt, joined), joined);
}

TEST_F(ChromiumCallPresenceTest, TabTitlesListEveryOpenTab)
{
    ASSERT_TRUE(browser->open(pageUrl("meet", QStringLiteral("/call/tabs"))));
    auto reader = makeReader();
    std::optional<std::pair<QSet<QString>, QSet<QString>>> tabs;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            // The fixture page never opens the microphone, so its title is expected in the second
            // set, not among the recording tabs. "Notes" is the page the browser was started with.
            // The check asks for these two titles and not for an exact set, because tabs opened by
            // earlier tests of the suite may still be there.
            tabs = reader.browserTabTitles(QStringLiteral("org.chromium.Chromium"));
            return tabs && tabs->second.contains(QStringLiteral("Meet - Design review")) &&
                   tabs->second.contains(QStringLiteral("Notes"));
        },
        20000))
        << (tabs ? QStringList(tabs->second.begin(), tabs->second.end()).join(QLatin1Char(',')).toStdString()
                 : std::string("no tabs"));
}

} // namespace
} // namespace velm
