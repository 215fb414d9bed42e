// The capture walk on real accessibility trees on a private desktop: the
// accessible Qt test application dressed as call windows (deep trees, a
// cycle, a hung application), and Chromium showing loopback pages that copy
// the class names, labels and descriptions each service's roster shows.
#include "ChromiumBrowser.h"
#include "DesktopSession.h"
#include "SpeakerRosterPages.h"

#include "meeting/speakers/MeetingAXCaptureWalk.h"
#include "meeting/speakers/MeetingCaptureReading.h"
#include "meeting/speakers/MeetingParticipantReaders.h"
#include "platform/linux/AtspiApplicationElements.h"
#include "platform/linux/AtspiConnection.h"
#include "platform/linux/DbusScreenReaderFlag.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"
#include "support/SkipOrFail.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Captures live accessibility trees with MeetingAXCaptureWalk and checks the snapshots, mostly
// through the one-line roster that MeetingCaptureReading and rosterLogLine make of them. Both
// fixtures share one desktop session. The Qt tests start an application on it, wait until the
// accessibility bus shows its process, then capture by pid; commands sent to the running
// application change its tree between captures. Tests that count bus messages hold a connection
// and a walk of their own. The Chromium fixture adds a browser and a loopback server kept for its
// whole suite, and exchanges the current meeting hosts until the suite ends.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace velm {
namespace {

using test::DesktopSession;
using test::TestApplication;

// Returns a reference to the pointer itself, so that the suite setup can fill it; null until then.
std::unique_ptr<DesktopSession>& desktop()
{
    static std::unique_ptr<DesktopSession> session;
    return session;
}

// Kept beside the session because the start happens once while its outcome concerns every later
// test; empty after a good start.
QString& desktopError()
{
    static QString error;
    return error;
}

// GoogleTest builds a new fixture object for each test, so `elements`, `application` and `pid`
// start afresh while the desktop lives on.
class SpeakerCaptureDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The Chromium suite calls this setup as well. A session that exists is kept even if its
        // start failed, so the start is not tried twice and its error stays for SetUp to report.
        if (desktop())
            return;
        desktop() = std::make_unique<DesktopSession>();
        desktopError() = desktop()->start();
    }

    // A fatal failure here keeps the test body from running, so no test works on a desktop that
    // did not start.
    void SetUp() override { ASSERT_TRUE(desktopError().isEmpty()) << desktopError().toStdString(); }

    // Returns void because the ASSERT macros need it. A second call in the same test replaces the
    // application object and moves `pid` to the new process, which later captures then read.
    void startApplication(const QStringList& arguments)
    {
        application = std::make_unique<TestApplication>();
        ASSERT_TRUE(application->start(*desktop(), arguments));
        pid = qint32(application->processIdentifier());
        // A started process is not yet on the accessibility bus; a capture before this point could
        // find no application for the pid.
        ASSERT_TRUE(test::waitUntil([&] { return elements.applicationElement(pid) != nullptr; }, 20000));
    }

    // Each call makes a new walk over the fixture's `elements`. The predicate holds for the
    // Chromium id alone, so the Qt windows, captured under the Teams id, get false.
    MeetingAXCapture capture(MeetingApp app, const QString& bundleID)
    {
        MeetingAXCaptureWalk walk(elements, nullptr,
                                  [](const QString& id) { return id == QLatin1String("org.chromium.Chromium"); });
        return walk.capture(app, bundleID, pid);
    }

    AtspiApplicationElements elements;
    std::unique_ptr<TestApplication> application;
    qint32 pid = 0;
};

TEST_F(SpeakerCaptureDesktopTest, TeamsRosterFromAQtCallWindow)
{
    startApplication({"--call-title", "Weekly sync | Microsoft Teams", "--button", "Ana Lima, muted, video is off",
                      "--button", "Ben Ode, myself video", "--button", "Leave"});
    const MeetingAXCapture read = capture(MeetingApp::teams, QStringLiteral("com.microsoft.teams2"));
    // Must be fatal, since the next check indexes the first root.
    ASSERT_EQ(read.roots.size(), 1) << MeetingCaptureReading::summary(read).toStdString();
    EXPECT_EQ(read.roots[0].title, QStringLiteral("Weekly sync | Microsoft Teams"));
    EXPECT_FALSE(read.truncated);
    const auto reading = MeetingCaptureReading::speakerReading(read);
    // The label's ", muted" turns into "(muted)", "video is off" leaves no trace, and the "Leave"
    // button adds no name.
    EXPECT_EQ(rosterLogLine(reading.participants), QStringLiteral("Ana Lima (muted), Ben Ode"));
    // "myself" in a label marks the local user: "Ben Ode, myself video" gives the plain name "Ben
    // Ode".
    EXPECT_EQ(MeetingParticipantReaders::readParticipants(read.roots, MeetingApp::teams).localUserName,
              QStringLiteral("Ben Ode"));
    EXPECT_EQ(
        MeetingCaptureReading::summary(read),
        QStringLiteral("teams [com.microsoft.teams2, pid %1]: roster only; no speaking indicator; 2 names").arg(pid));
    // A snapshot is a plain value: it survives its JSON form.
    EXPECT_EQ(MeetingAXCapture::fromJson(read.toJson()), read);
}

TEST_F(SpeakerCaptureDesktopTest, DeepTreesCyclesAndHungApplications)
{
    startApplication({"--call-title", "Weekly | Microsoft Teams", "--button", "Ana, muted", "--nest", "70"});
    const MeetingAXCapture deep = capture(MeetingApp::teams, QStringLiteral("com.microsoft.teams2"));
    // Nesting 70 levels takes the tree beyond what the walk reads.
    EXPECT_TRUE(deep.truncated);
    EXPECT_EQ(deep.speakerTruncated, true);
    // A capture that was cut short names nobody rather than giving part of a roster, though the
    // window was given Ana's button.
    EXPECT_TRUE(MeetingCaptureReading::speakerReading(deep).participants.isEmpty());
    EXPECT_TRUE(MeetingCaptureReading::summary(deep).contains(QLatin1String("capture truncated")));

    startApplication({"--call-title", "Weekly | Microsoft Teams", "--cycle", "Ana, muted"});
    const MeetingAXCapture cyclic = capture(MeetingApp::teams, QStringLiteral("com.microsoft.teams2"));
    // A walk that went round the cycle would run into a limit or read far more nodes than the
    // window has, so both the flag and the count are checked.
    EXPECT_FALSE(cyclic.truncated);
    EXPECT_LT(cyclic.nodesRead, 100);
    EXPECT_EQ(rosterLogLine(MeetingCaptureReading::speakerReading(cyclic).participants), QStringLiteral("Ana (muted)"));

    // With 200 buttons, a walk that waited out a timeout for each would need timeouts under 12.5
    // ms to finish within the 2500 ms allowed below.
    startApplication({"--call-title", "Weekly | Microsoft Teams", "--buttons", "200"});
    ASSERT_TRUE(application->command(QStringLiteral("hang 5000")));
    QElapsedTimer timer;
    timer.start();
    const MeetingAXCapture hung = capture(MeetingApp::teams, QStringLiteral("com.microsoft.teams2"));
    // The bound is half the 5000 ms hang, so the walk must have given up by itself and not merely
    // waited until the application answered again.
    EXPECT_LT(timer.elapsed(), 2500);
    // The error count is what tells this empty roster from that of a call with nobody in it.
    EXPECT_GE(hung.readErrors, 1);
    EXPECT_TRUE(MeetingCaptureReading::speakerReading(hung).participants.isEmpty());
}

// The poll captures the same tree again and again: objects' roles and a
// toolkit's empty attribute sets are not asked anew each time, yet a speaker
// who joins or leaves between captures shows in the next one.
TEST_F(SpeakerCaptureDesktopTest, RepeatedCapturesAskLessAndSeeChanges)
{
    const auto connection = AtspiConnection::open(1000);
    ASSERT_TRUE(connection);
    // Built on the test's own connection, so that the connection's message counter covers what the
    // captures ask.
    AtspiApplicationElements counted(connection);
    startApplication(
        {"--call-title", "Weekly sync | Microsoft Teams", "--buttons", "600", "--button", "Ana Lima, muted"});
    // One walk and one set of elements serve all the captures here; new ones for each capture
    // would have nothing to reuse.
    MeetingAXCaptureWalk walk(counted, nullptr, [](const QString&) { return false; });
    const auto captureCounted = [&](quint64& messages) {
        // The counter runs on for the connection's life, so a capture's cost is the difference
        // around it.
        const quint64 before = connection->messagesSent();
        MeetingAXCapture read = walk.capture(MeetingApp::teams, QStringLiteral("com.microsoft.teams2"), pid);
        messages = connection->messagesSent() - before;
        return read;
    };
    quint64 first = 0, again = 0, joined = 0;
    const MeetingAXCapture cold = captureCounted(first);
    const MeetingAXCapture warm = captureCounted(again);
    // Makes sure the bound below is taken over a large tree. For 602 nodes it allows 7 * 602 / 2 =
    // 2107 messages, or 3.5 an element.
    ASSERT_GT(warm.nodesRead, 600);
    EXPECT_EQ(warm.nodesRead, cold.nodesRead);
    EXPECT_FALSE(warm.truncated);
    EXPECT_EQ(warm.readErrors, 0);
    EXPECT_EQ(rosterLogLine(MeetingCaptureReading::speakerReading(warm).participants),
              QStringLiteral("Ana Lima (muted)"));
    // Name, description and children: three messages an element, where each
    // element cost five before (the margin: reads a loaded machine let go
    // stale are asked again).
    EXPECT_LE(again, quint64(7 * warm.nodesRead / 2)) << "first capture: " << first;

    ASSERT_TRUE(application->command(QStringLiteral("join Ben Ode, muted")));
    const MeetingAXCapture afterJoin = captureCounted(joined);
    EXPECT_EQ(rosterLogLine(MeetingCaptureReading::speakerReading(afterJoin).participants),
              QStringLiteral("Ana Lima (muted), Ben Ode (muted)"));
    // The command addresses the button by its whole label, not by the person's name alone.
    ASSERT_TRUE(application->command(QStringLiteral("leave Ana Lima, muted")));
    const MeetingAXCapture afterLeave = captureCounted(joined);
    EXPECT_EQ(rosterLogLine(MeetingCaptureReading::speakerReading(afterLeave).participants),
              QStringLiteral("Ben Ode (muted)"));
    // Reading a child remembered from before the leave could show up as an error here.
    EXPECT_EQ(afterLeave.readErrors, 0);
}

// Searches depth first, testing a node before its children, and returns the first whose whole
// title matches, or null. The pointer leads into `nodes`, so the capture must outlive it.
const MeetingAXNode* findNode(const QList<MeetingAXNode>& nodes, const QString& title)
{
    for (const MeetingAXNode& node : nodes) {
        if (node.title == title)
            return &node;
        if (const MeetingAXNode* found = findNode(node.children, title))
            return found;
    }
    return nullptr;
}

// Names and descriptions are remembered between captures, so a capture that
// comes back asks each element for its children alone; a name or a
// description changed just before a capture shows in it, and a capture from
// memory is the same snapshot a fresh connection takes.
TEST_F(SpeakerCaptureDesktopTest, RememberedTextsGiveWayToChanges)
{
    const auto connection = AtspiConnection::open(1000);
    ASSERT_TRUE(connection);
    // betweenLooks turns on the memory for texts, which is why the bound here is 1.5 messages an
    // element and not the 3.5 of the test before.
    AtspiApplicationElements counted(connection, AtspiApplicationElements::TextMemory::betweenLooks);
    startApplication({"--call-title", "Weekly sync | Microsoft Teams", "--buttons", "600", "--button",
                      "Ana Lima, muted", "--label", "Recording"});
    MeetingAXCaptureWalk walk(counted, nullptr, [](const QString&) { return false; });
    const auto captureCounted = [&](quint64& messages) {
        const quint64 before = connection->messagesSent();
        MeetingAXCapture read = walk.capture(MeetingApp::teams, QStringLiteral("com.microsoft.teams2"), pid);
        messages = connection->messagesSent() - before;
        return read;
    };
    // A label's text is its value.
    const auto hasLabel = [](const MeetingAXCapture& read, const QString& text) {
        // A std::function, because the lambda has to call itself by name to go down into the
        // children.
        const std::function<bool(const QList<MeetingAXNode>&)> find = [&](const QList<MeetingAXNode>& nodes) {
            for (const MeetingAXNode& node : nodes)
                if (node.value == text || find(node.children))
                    return true;
            return false;
        };
        return find(read.roots);
    };
    // Reduces a capture to its roster line, the form in which the checks below compare it.
    const auto roster = [](const MeetingAXCapture& read) {
        return rosterLogLine(MeetingCaptureReading::speakerReading(read).participants);
    };
    // A connection of its own, which remembers nothing yet.
    const auto freshCapture = [&] {
        AtspiApplicationElements fresh;
        MeetingAXCaptureWalk freshWalk(fresh, nullptr, [](const QString&) { return false; });
        return freshWalk.capture(MeetingApp::teams, QStringLiteral("com.microsoft.teams2"), pid);
    };
    quint64 first = 0, again = 0, changed = 0;
    // Fills the memory; only its message count is kept, for the failure text.
    captureCounted(first);
    const MeetingAXCapture warm = captureCounted(again);
    // For 602 nodes the bound below is 3 * 602 / 2 = 903 messages.
    ASSERT_GT(warm.nodesRead, 600);
    EXPECT_EQ(warm.readErrors, 0);
    EXPECT_EQ(roster(warm), QStringLiteral("Ana Lima (muted)"));
    EXPECT_TRUE(hasLabel(warm, QStringLiteral("Recording")));
    // The children of each element, and a margin for reads a loaded machine
    // let go stale.
    EXPECT_LE(again, quint64(3 * warm.nodesRead / 2)) << "first capture: " << first;
    // Compares the whole trees, so a stale text in any node shows, not only one that reaches the
    // roster.
    EXPECT_EQ(freshCapture().roots, warm.roots);

    // The command takes the old and the new label, parted by "|". Nothing waits between it and the
    // capture, so the remembered name must already have given way when the walk reads it.
    ASSERT_TRUE(application->command(QStringLiteral("rename Ana Lima, muted|Cara Diaz, muted")));
    const MeetingAXCapture renamed = captureCounted(changed);
    EXPECT_EQ(roster(renamed), QStringLiteral("Cara Diaz (muted)"));
    EXPECT_EQ(renamed.readErrors, 0);
    ASSERT_TRUE(application->command(QStringLiteral("rename Recording|Recording paused")));
    const MeetingAXCapture relabelled = captureCounted(changed);
    EXPECT_TRUE(hasLabel(relabelled, QStringLiteral("Recording paused")));
    // hasLabel compares whole texts, so "Recording paused" does not count as "Recording".
    EXPECT_FALSE(hasLabel(relabelled, QStringLiteral("Recording")));

    ASSERT_TRUE(application->command(QStringLiteral("describe Cara Diaz, muted|In the lobby")));
    const MeetingAXCapture described = captureCounted(changed);
    // Looking the tile up by its new title also shows that the earlier rename still holds once the
    // description has changed.
    const MeetingAXNode* tile = findNode(described.roots, QStringLiteral("Cara Diaz, muted"));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->description, QStringLiteral("In the lobby"));

    // Back and forth within one memory's life: each change is seen.
    ASSERT_TRUE(application->command(QStringLiteral("rename Cara Diaz, muted|Ana Lima, muted")));
    // The name returns to one that was remembered before, so the memory must follow the latest
    // change.
    EXPECT_EQ(roster(captureCounted(changed)), QStringLiteral("Ana Lima (muted)"));
    ASSERT_TRUE(application->command(QStringLiteral("join Ben Ode, muted")));
    // The join and this rename both happen before the next capture, which has to show the two
    // together.
    ASSERT_TRUE(application->command(QStringLiteral("rename Ana Lima, muted|Cara Diaz, muted")));
    const MeetingAXCapture last = captureCounted(changed);
    // Ben comes first although the renamed tile was there before he joined: the expected line
    // follows the names, not the order of arrival.
    EXPECT_EQ(roster(last), QStringLiteral("Ben Ode (muted), Cara Diaz (muted)"));
    EXPECT_EQ(freshCapture().roots, last.roots);

    // An application started after the events were asked for sends them too.
    startApplication(
        {"--call-title", "Weekly sync | Microsoft Teams", "--buttons", "600", "--button", "Dan Ruiz, muted"});
    // captureCounted reads the fixture's `pid` at each call, so the same walk and memory now serve
    // the new process.
    EXPECT_EQ(roster(captureCounted(first)), QStringLiteral("Dan Ruiz (muted)"));
    EXPECT_EQ(roster(captureCounted(again)), QStringLiteral("Dan Ruiz (muted)"));
    // The earlier node count still serves as the measure, since this window has the same 600
    // buttons.
    EXPECT_LE(again, quint64(3 * warm.nodesRead / 2));
    ASSERT_TRUE(application->command(QStringLiteral("rename Dan Ruiz, muted|Eva Sato, muted")));
    EXPECT_EQ(roster(captureCounted(changed)), QStringLiteral("Eva Sato (muted)"));

    // A hung application answers nothing, whatever is remembered of it.
    ASSERT_TRUE(application->command(QStringLiteral("hang 3000")));
    const MeetingAXCapture hung = captureCounted(changed);
    EXPECT_GE(hung.readErrors, 1);
    EXPECT_TRUE(MeetingCaptureReading::speakerReading(hung).participants.isEmpty());
}

// Reads started on children ahead of time are only of use when the reader
// later holds those same child elements.
TEST_F(SpeakerCaptureDesktopTest, ReadsOfOneMomentHandOutTheSameChildren)
{
    startApplication({"--call-title", "Weekly sync | Microsoft Teams", "--buttons", "80"});
    // This local is the accessible element and hides the fixture member of the same name, which is
    // the process.
    const AccessibleElementPtr application = elements.applicationElement(pid);
    ASSERT_TRUE(application);
    const auto windows = application->elementsAttribute(QStringLiteral("AXWindows"));
    ASSERT_TRUE(windows.value && !windows.value->empty());
    // The reference stays good because `windows` holds the list for the rest of the test.
    AccessibleElement& window = *windows.value->front();
    // The children are asked for ahead, so the two reads that follow come after a read already
    // started.
    window.prefetchAttributes({QStringLiteral("AXRole"), QStringLiteral("AXChildren")});
    const auto first = window.elementsAttribute(QStringLiteral("AXChildren"));
    const auto second = window.elementsAttribute(QStringLiteral("AXChildren"));
    ASSERT_TRUE(first.value && second.value);
    ASSERT_FALSE(first.value->empty());
    ASSERT_EQ(first.value->size(), second.value->size());
    // Compares pointers: two objects for the same child would have the same contents, yet what was
    // read ahead on one would not be on the other.
    for (size_t i = 0; i < first.value->size(); ++i)
        EXPECT_EQ((*first.value)[i].get(), (*second.value)[i].get()) << i;
}

/// Chromium on the desktop, with roster pages of the four services on
/// loopback names.
class ChromiumSpeakerCaptureTest : public SpeakerCaptureDesktopTest {
protected:
    // Hides the base's static method, and GoogleTest calls only this one, so the base's must be
    // called from here. The hosts are saved before any SetUp replaces them.
    static void SetUpTestSuite()
    {
        SpeakerCaptureDesktopTest::SetUpTestSuite();
        previousHosts = MeetingWebHosts::current();
    }
    static void TearDownTestSuite()
    {
        MeetingWebHosts::setCurrent(previousHosts);
        // The browser goes before the server its pages come from. Both are reset here because
        // static members would otherwise outlive the desktop session, which is created later and
        // so destroyed earlier at exit.
        browser.reset();
        server.reset();
    }

    void SetUp() override
    {
        SpeakerCaptureDesktopTest::SetUp();
        if (test::ChromiumBrowser::executable().isEmpty())
            SKIP_OR_FAIL_UNDER_CI("chromium is not installed (scripts/install-deps installs it)");
        // Puts .localhost names, which Chromium resolves to loopback itself, in place of the
        // services' hosts, so that the test pages count as theirs.
        MeetingWebHosts hosts;
        hosts.meet = QStringLiteral("meet.localhost");
        hosts.teams = {QStringLiteral("teams.localhost")};
        hosts.slack = QStringLiteral("app.slack.localhost");
        hosts.zoomWebClient = QStringLiteral("zoomweb.localhost");
        hosts.zoomDomain = QStringLiteral("zoom.localhost");
        MeetingWebHosts::setCurrent(hosts);
        // The first test to get here creates the server, and later ones reuse it. It must listen
        // before the browser starts, as pageUrl needs its port.
        if (!server) {
            server = std::make_unique<test::LoopbackHttpServer>();
            server->setHandler(&page);
            ASSERT_TRUE(server->listen());
        }
        // Raised before the browser starts, since Chromium builds its accessibility tree for a
        // screen reader. The flag belongs to the fixture object, so each test raises it anew.
        flag = std::make_unique<DbusScreenReaderFlag>();
        flag->set(true);
        if (!browser) {
            browser = std::make_unique<test::ChromiumBrowser>();
            // The start page lies on a host that is none of the meeting hosts set above.
            ASSERT_TRUE(browser->start(desktop()->environment(), profile.path(), {pageUrl("docs", "/start")}));
        }
        // Set for each test even when the browser is already running, because the member starts at
        // 0 in every fixture object.
        pid = qint32(browser->processIdentifier());
        ASSERT_TRUE(test::waitUntil([&] { return elements.applicationElement(pid) != nullptr; }, 30000))
            << "Chromium never put its tree on the accessibility bus";
    }

    static QUrl pageUrl(const char* host, const QString& path)
    {
        // "app.slack" becomes the host app.slack.localhost, the very name SetUp gives for Slack;
        // the two must stay in step.
        return QUrl(QStringLiteral("http://%1.localhost:%2%3").arg(QLatin1String(host)).arg(server->port()).arg(path));
    }

    // Static, since the server that holds this handler outlives the fixture object of any one
    // test.
    static test::LoopbackHttpServer::Response page(const test::LoopbackHttpServer::Request& request)
    {
        return test::speakerRosterPage(request);
    }

    /// Opens `url` and captures until `done` accepts the capture (pages and
    /// their trees arrive in their own time).
    MeetingAXCapture openAndCapture(const QUrl& url, MeetingApp app,
                                    const std::function<bool(const MeetingAXCapture&)>& done)
    {
        EXPECT_TRUE(browser->open(url));
        MeetingAXCapture last;
        // The outcome of the wait is not returned: after 20 s the caller gets the last capture,
        // and its own check then fails with that capture to show.
        test::waitUntil(
            [&] {
                last = capture(app, QStringLiteral("org.chromium.Chromium"));
                return done(last);
            },
            20000);
        return last;
    }

    static QString roster(const MeetingAXCapture& capture)
    {
        return rosterLogLine(MeetingCaptureReading::speakerReading(capture).participants);
    }

    static inline std::unique_ptr<test::LoopbackHttpServer> server;
    static inline std::unique_ptr<test::ChromiumBrowser> browser;
    static inline test::TempDir profile;
    static inline MeetingWebHosts previousHosts;
    std::unique_ptr<DbusScreenReaderFlag> flag;
};

TEST_F(ChromiumSpeakerCaptureTest, RostersOfTheWebClients)
{
    struct Case {
        const char* name;
        QUrl url;
        MeetingApp app;
        QString roster;
    };
    // Unlike the Qt call window, each page has one person speaking, so the rosters cover the
    // speaking mark as well as the names.
    const std::vector<Case> cases{
        {"slack huddle", pageUrl("app.slack", "/huddle"), MeetingApp::slack, "Ana Lima *speaking*, Ben Ode (muted)"},
        {"teams", pageUrl("teams", "/teams/meeting"), MeetingApp::teams, "Ana Lima (muted), Ben Ode *speaking*"},
        {"zoom web client", pageUrl("zoomweb", "/wc/123/join"), MeetingApp::zoom, "Cleo Park *speaking*, Dan Roe"},
        {"meet", pageUrl("meet", "/call/abc-defg-hij"), MeetingApp::meet, "Eve Shaw, Finn Lowe *speaking*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Waits for the exact roster, so a page still loading, or a capture of the page before, is
        // passed over and tried again.
        const MeetingAXCapture read =
            openAndCapture(c.url, c.app, [&](const MeetingAXCapture& capture) { return roster(capture) == c.roster; });
        EXPECT_EQ(roster(read), c.roster) << MeetingCaptureReading::summary(read).toStdString() << "\n"
                                          << QJsonDocument(read.toJson()).toJson().left(6000).toStdString();
    }
}

// The walk's batched reads (Chromium answers name, description and object
// attributes in one message) must answer exactly what single reads do.
TEST_F(ChromiumSpeakerCaptureTest, BatchedReadsAnswerAsSingleReads)
{
    // Waits for a known participant, so that the comparison runs on a loaded roster and not on a
    // page still being built.
    const MeetingAXCapture read =
        openAndCapture(pageUrl("meet", "/call/abc-defg-hij"), MeetingApp::meet,
                       [](const MeetingAXCapture& capture) { return roster(capture).contains("Finn Lowe"); });
    ASSERT_TRUE(roster(read).contains("Finn Lowe"));

    // The order matters: the loop below takes the class list as values[5] and the children as
    // values[7].
    const QStringList names{QStringLiteral("AXRole"),        QStringLiteral("AXRoleDescription"),
                            QStringLiteral("AXTitle"),       QStringLiteral("AXValue"),
                            QStringLiteral("AXDescription"), QStringLiteral("AXDOMClassList"),
                            QStringLiteral("AXIdentifier"),  QStringLiteral("AXChildren")};
    // Turns an answer into the error number, a colon and the value, so failures are compared too;
    // a list of "a" and "b" ends in "a|b". Children are compared by identity(), and a value of
    // another type leaves only the error part.
    const auto text = [](const AccessibilityRead<AccessibilityValue>& value) {
        QString out = QString::number(int(value.error)) + QLatin1Char(':');
        if (!value.value)
            return out;
        if (const auto* string = std::get_if<QString>(&*value.value))
            out += *string;
        else if (const auto* list = std::get_if<QStringList>(&*value.value))
            out += list->join(QLatin1Char('|'));
        else if (const auto* children = std::get_if<AccessibleElementList>(&*value.value))
            for (const AccessibleElementPtr& child : *children)
                out += child->identity() + QLatin1Char(' ');
        return out;
    };
    // Pairs of handles of one element: the first is read in a batch, the
    // second attribute by attribute.
    std::vector<std::pair<AccessibleElementPtr, AccessibleElementPtr>> queue;
    const AccessibleElementPtr application = elements.applicationElement(pid);
    ASSERT_TRUE(application);
    const auto windows = application->elementsAttribute(QStringLiteral("AXWindows"));
    const auto again = application->elementsAttribute(QStringLiteral("AXWindows"));
    // The pairs are formed by index, so both lists must have the same length.
    ASSERT_TRUE(windows.value && again.value && windows.value->size() == again.value->size());
    for (size_t i = 0; i < windows.value->size(); ++i)
        queue.emplace_back((*windows.value)[i], (*again.value)[i]);
    int compared = 0, withClasses = 0;
    // Goes through the tree breadth first while the queue grows, by index because adding pairs may
    // move the storage. The limit of 600 elements ends the loop on a large tree.
    for (size_t next = 0; next < queue.size() && compared < 600; ++next, ++compared) {
        // Copies the pair; a reference into the queue would dangle once the children added below
        // make it grow.
        auto [batched, single] = queue[next];
        const auto values = batched->attributeValues(names);
        for (qsizetype i = 0; i < names.size(); ++i)
            EXPECT_EQ(text(values[size_t(i)]), text(single->attributeValue(names[i])))
                << names[i].toStdString() << " of " << batched->identity().toStdString();
        withClasses += values[5].failed() ? 0 : 1;
        const auto children = AccessibleElement::typedValue<AccessibleElementList>(values[7]);
        const auto otherChildren = single->elementsAttribute(QStringLiteral("AXChildren"));
        // Goes down only where both sides list equally many children, as otherwise an index could
        // pair two different elements.
        if (children.value && otherChildren.value && children.value->size() == otherChildren.value->size())
            for (size_t i = 0; i < children.value->size(); ++i)
                queue.emplace_back((*children.value)[i], (*otherChildren.value)[i]);
    }
    // Keeps the test from passing on a nearly empty tree, or on one where hardly any element has a
    // class list to compare.
    EXPECT_GT(compared, 100);
    EXPECT_GT(withClasses, 10);
}

} // namespace
} // namespace velm
