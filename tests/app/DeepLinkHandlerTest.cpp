/*
 * Checks what a deep link makes the application do, by running real DeepLinkHandler objects
 * against a fake environment that writes down what it is asked. Most tests pass URLs through the
 * fixture's open(), which empties the record, lets the event loop run and returns the calls in
 * order. Log lines are captured where a refusal or a leaked query matters, and signal spies watch
 * for debug window requests and agent links. Time comes from a fixture field that tests move by
 * hand, which lets the last test replay key repeats at exact milliseconds.
 */
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/UtilTestHelpers.h"

#include "app/DeepLinkEnvironment.h"
#include "app/DeepLinkHandler.h"
#include "dictation/ApplicationState.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QFile>
#include <QMap>
#include <QTimeZone>
#include <QUrl>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

using namespace velm;
using namespace velm::test;

namespace {

// Commands append a line to `calls`, while the plain queries answer from the public fields and
// leave no trace. An expected list therefore holds commands and mode reads, in the order the
// handler made them.
class FakeDeepLinkEnvironment : public DeepLinkEnvironment {
public:
    QStringList calls;
    QMap<QString, QString> modes{{QStringLiteral("email"), QStringLiteral("email")},
                                 {QStringLiteral("my mode"), QStringLiteral("my mode")}};
    QStringList unreadable; ///< Known keys whose file cannot be read.
    bool agentSessions = false;
    QString lastFocused;

    QCoro::Task<void> toggleRecording() override
    {
        calls << QStringLiteral("toggle");
        co_return;
    }
    QCoro::Task<void> startRecordingIfIdle() override
    {
        calls << QStringLiteral("start if idle");
        co_return;
    }
    QCoro::Task<void> stopRecordingIfActive() override
    {
        calls << QStringLiteral("stop if active");
        co_return;
    }
    QCoro::Task<void> transcribeFile(const QString& fileUrl) override
    {
        calls << "transcribe " + fileUrl;
        co_return;
    }
    void showSettingsWindow() override { calls << QStringLiteral("settings"); }
    void refreshMenus() override { calls << QStringLiteral("menus"); }
    // Unreadable modes are listed too, since `unreadable` is checked only in readModeKey(). That
    // is how a test gets a mode that is known but fails to load.
    QStringList modeKeys() override { return modes.keys(); }
    std::optional<QString> readModeKey(const QString& key) override
    {
        // Recorded before the outcome is known, so a failed read still shows. Tests use this to
        // tell a key that was tried and failed from one turned down before any read.
        calls << "read " + key;
        if (unreadable.contains(key) || !modes.contains(key))
            return std::nullopt;
        return modes.value(key);
    }
    void selectMode(const QString& key) override { calls << "select " + key; }
    bool hasActiveAgentSessions() override { return agentSessions; }
    void setAgentActivationPending() override { calls << QStringLiteral("pending"); }
    QString lastFocusedExternalApplication() override { return lastFocused; }
    void handleAgentUpdate(const QString& url) override { calls << "update " + url; }
    void handleAgentDismiss(const QString& url) override { calls << "dismiss " + url; }
    void scheduleInboxProcessing() override { calls << QStringLiteral("inbox"); }
    void restoreFocusToExternalApp(bool force) override { calls << (force ? "restore force" : "restore"); }
    void handleAgentInstalledLink(const QString& agent) override { calls << "installed " + agent; }
};

// Field order matters: the handler comes last because it is built from the environment, the state
// and the exchange folder, and so it is also destroyed before them.
struct DeepLinkHandlerTest : ::testing::Test {
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    ApplicationState state{defaults, bus};
    TempDir exchange;
    FakeDeepLinkEnvironment environment;
    QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, QTimeZone::utc());
    // The clock is a lambda over `now`, read when it is called, so assigning `now` moves the
    // handler's time without building a new handler.
    DeepLinkHandler handler{environment, state, exchange.path(), [this] { return now; }};

    QStringList open(const QStringList& urls)
    {
        // Emptied first so the result belongs to this call alone. The handler itself is the same
        // one for the whole test and carries its state from one open() to the next.
        environment.calls.clear();
        handler.openUrls(urls);
        // Several of the environment's actions are coroutines, so the event loop gets a short turn
        // before the record is read.
        spinFor(5);
        return environment.calls;
    }
    /// An agent link whose file items are `messageFile` and `responseFile`.
    static QString agentLink(const QString& action, const QString& messageFile, const QString& responseFile = {})
    {
        // Encoding the path keeps a `&` or `#` in it from being taken for the link's own
        // structure. The fixed summary puts the word "secret" into the query, which the logging
        // test then looks for.
        QString link = "velmorandine://" + action + "?sessionId=s1&summary=secret%20plans&messageFile=" +
                       QString::fromUtf8(QUrl::toPercentEncoding(messageFile));
        if (!responseFile.isEmpty())
            link += "&responseFile=" + QString::fromUtf8(QUrl::toPercentEncoding(responseFile));
        return link;
    }
};

} // namespace

TEST_F(DeepLinkHandlerTest, ActionString)
{
    // Both schemes are cut off, while the query stays and its escapes are not decoded. A URL with
    // neither scheme comes back whole.
    EXPECT_EQ(DeepLinkHandler::actionString("velmorandine://record"), "record");
    EXPECT_EQ(DeepLinkHandler::actionString("velmorandine-debug://settings"), "settings");
    EXPECT_EQ(DeepLinkHandler::actionString("velmorandine://mode?key=a%20b"), "mode?key=a%20b");
    EXPECT_EQ(DeepLinkHandler::actionString("file:///tmp/a.wav"), "file:///tmp/a.wav");
}

TEST_F(DeepLinkHandlerTest, EachLinkRunsItsAction)
{
    // The expected lists are compared in order: a mode is read before it is selected and the menus
    // are refreshed last, and the inbox is scheduled before focus is restored. An empty list means
    // the link is accepted without effect, as for `record?now=1`, where the added query stops it
    // from matching the plain record action.
    struct Case {
        QString url;
        QStringList calls;
    } cases[] = {
        {"velmorandine://record", {"toggle"}},
        {"velmorandine-debug://record", {"toggle"}},
        {"velmorandine://record/start", {"start if idle"}},
        {"velmorandine://record/stop", {"stop if active"}},
        {"velmorandine://record?now=1", {}},
        {"velmorandine://settings", {"settings"}},
        {"velmorandine-debug://settings", {"settings"}},
        {"velmorandine://mode?key=email", {"read email", "select email", "menus"}},
        {"velmorandine://history", {}},
        {"file:///tmp/talk.wav", {"transcribe file:///tmp/talk.wav"}},
        {"velmorandine://agent-wake", {"inbox", "restore force"}},
        {"velmorandine://agent-installed?agent=claude-code", {"installed claude-code"}},
        {"velmorandine://agent-installed", {}},
        {"velmorandine://agent-installed?agent=", {}},
        {"velmorandine://agent-installed?other=x", {}},
        {"velmorandine://agent-dismiss?sessionId=s1", {"inbox", "restore force"}},
        {"velmorandine://agent-update?sessionId=s1", {"inbox", "restore force"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(open({c.url}), c.calls) << c.url.toStdString();
}

TEST_F(DeepLinkHandlerTest, SomeActionsDropTheRestOfTheList)
{
    LogCapture log;
    // The record link is the probe here: a "toggle" in the result would mean the handler went on
    // to the next URL. Agent links end the list even when they succeed, a mode link when its mode
    // is not found.
    EXPECT_EQ(open({"velmorandine://agent-wake", "velmorandine://record"}), (QStringList{"inbox", "restore force"}));
    EXPECT_EQ(open({"velmorandine://mode?key=", "velmorandine://record"}), QStringList{});
    EXPECT_EQ(log.linesContaining("Couldn't find mode () on deeplink switch").size(), 1);
    EXPECT_EQ(open({"velmorandine://agent-dismiss", "velmorandine://record"}), (QStringList{"inbox", "restore force"}));
}

TEST_F(DeepLinkHandlerTest, NoPartOfAQueryReachesTheLog)
{
    LogCapture log;
    // The marker word is tried as a second parameter, as the key itself, behind a carriage return
    // that could split a log line, and on a link that takes no query.
    for (const QString& url :
         {QStringLiteral("velmorandine://mode?key=email&summary=SECRET"),
          QStringLiteral("velmorandine://mode?key=SECRET"), QStringLiteral("velmorandine://mode?key=x\rSECRET"),
          QStringLiteral("velmorandine://settings?token=SECRET")})
        open({url});
    EXPECT_TRUE(log.linesContaining("SECRET").isEmpty());
    // Everything after `key=` counts as the key, so the first link asks for
    // `email&summary=SECRET`: 5 + 1 + 7 + 1 + 6 = 20 characters. An unknown key is logged by its
    // length alone, and the other two unknown keys have 6 and 8 characters, hence one match.
    EXPECT_EQ(log.linesContaining("Couldn't find mode (unknown key of 20 characters)").size(), 1);
    // A known key is the user's own mode name and stays readable.
    open({"velmorandine://mode?key=email"});
    EXPECT_EQ(log.linesContaining("Deeplink: Switching to email mode").size(), 1);
}

TEST_F(DeepLinkHandlerTest, OnlyKnownModesAreRead)
{
    LogCapture log;
    // Escapes stay in the key, so the mode "my mode" is not found through them.
    EXPECT_EQ(open({"velmorandine://mode?key=my%20mode", "velmorandine://record"}), QStringList{});
    // A key that would leave the modes folder is never read.
    EXPECT_EQ(open({"velmorandine://mode?key=../../../etc/passwd"}), QStringList{});
    EXPECT_EQ(open({"velmorandine://mode?key=/etc/passwd"}), QStringList{});
    // A known key whose file cannot be read leaves the mode as it was.
    environment.unreadable = {"email"};
    // The single "read email" shows the key passed the check against the known modes and failed at
    // the file. No select or menu refresh follows, and the record link is dropped as for an
    // unknown key.
    EXPECT_EQ(open({"velmorandine://mode?key=email", "velmorandine://record"}), QStringList{"read email"});
    // One line for each failed mode link above: the escaped name, the two paths and the unreadable
    // mode.
    EXPECT_EQ(log.linesContaining("Couldn't find mode (").size(), 4);
}

TEST_F(DeepLinkHandlerTest, AgentLinksOnlyWakeTheInbox)
{
    // Any program can open a link: none may update, hide or answer a request,
    // whatever files it names and whatever token it carries.
    environment.agentSessions = true;
    // These paths lie in the folder the handler was given as its exchange folder, so the links
    // can't be ignored merely for pointing elsewhere.
    const QString inside = exchange.filePath("k1-message.txt");
    const QString marker = exchange.filePath("disabled-4f2a365c2a568eecf357c06b98f17ac6");
    const QString links[] = {
        agentLink("agent-update", inside, exchange.filePath("k1-response.txt")),
        agentLink("agent-update", inside, marker),
        agentLink("agent-update", inside, exchange.filePath("debug.log")) + "&token=k1&pid=4242",
        agentLink("agent-update", "/etc/passwd"),
        agentLink("agent-dismiss", inside),
        agentLink("agent-dismiss", inside) + "&requestId=k1&token=k1",
        "velmorandine://agent-dismiss?x=1",
        "velmorandine://agent-dismiss",
        "velmorandine://agent-update#summary=SECRET",
    };
    // Each link must give the same two calls, whatever its query or fragment holds: no "update",
    // "dismiss" or "pending". The record link behind it shows that malformed agent links end the
    // list as well.
    for (const QString& link : links)
        EXPECT_EQ(open({link, "velmorandine://record"}), (QStringList{"inbox", "restore force"})) << link.toStdString();
    // The links named these two as response files, so finding either on disk would mean a link had
    // caused a write to a path of its own choosing.
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_FALSE(QFile::exists(exchange.filePath("debug.log")));
}

TEST_F(DeepLinkHandlerTest, AMalformedAgentLinkIsLoggedByItsRouteOnly)
{
    LogCapture log;
    // A fragment is not part of the query, so cutting a link at `?` alone would leave the first
    // two intact. The third has both, to cover text on either side of the `#`.
    open({"velmorandine://agent-update#summary=SECRET", "velmorandine://agent-dismiss#SECRET",
          "velmorandine://agent-update?summary=SECRET#more-SECRET"});
    EXPECT_TRUE(log.linesContaining("SECRET").isEmpty()) << log.lines().join('\n').toStdString();
}

TEST_F(DeepLinkHandlerTest, AFileUrlAfterTheSchemeIsRefused)
{
    LogCapture log;
    EXPECT_EQ(open({"velmorandine://file:///etc/shadow"}), QStringList{});
    EXPECT_EQ(open({"velmorandine-debug://file:///etc/shadow"}), QStringList{});
    EXPECT_EQ(log.linesContaining("Deeplink refused").size(), 2);
}

TEST_F(DeepLinkHandlerTest, TheDebugWindowLinkOpensItOnlyInBuildsThatHaveItOnceTheUserTurnedTheToolsOn)
{
    LogCapture log;
    // The count is never reset, so the expected values below are running totals: 0 until the one
    // accepted link, then 1 to the end.
    QSignalSpy requested(&handler, &DeepLinkHandler::debugWindowRequested);
    open({"velmorandine-debug://debug"});
    EXPECT_EQ(requested.count(), 0) << "refused while the build has no debug window";
    EXPECT_EQ(log.linesContaining("Deeplink refused: this build has no debug window").size(), 1);

    // Built, but the user has not turned the developer tools on: still refused.
    bool enabled = false;
    // The lambda holds `enabled` by reference, so changing the variable later changes the answer
    // without another call here.
    handler.acceptDebugWindowLink(true, [&] { return enabled; });
    open({"velmorandine-debug://debug"});
    EXPECT_EQ(requested.count(), 0);
    EXPECT_EQ(log.linesContaining("Deeplink refused: the developer tools are off").size(), 1);
    handler.acceptDebugWindowLink(true);
    open({"velmorandine-debug://debug"});
    EXPECT_EQ(requested.count(), 0) << "no setting to read counts as off";

    // The call without a reader replaced the earlier one, so it has to be given again before
    // `enabled` can have any effect.
    handler.acceptDebugWindowLink(true, [&] { return enabled; });
    enabled = true;
    open({"velmorandine-debug://debug"});
    EXPECT_EQ(requested.count(), 1);
    open({"velmorandine://debug"});
    EXPECT_EQ(requested.count(), 1) << "only the development scheme opens it";
    enabled = false; // read at each link
    open({"velmorandine-debug://debug"});
    EXPECT_EQ(requested.count(), 1);
}

TEST_F(DeepLinkHandlerTest, LinksAreLoggedWithoutTheirQuery)
{
    LogCapture log;
    open({agentLink("agent-update", exchange.filePath("k1-message.txt")), "velmorandine://x/private-path",
          "file:///home/someone/diary.wav"});
    const QString all = log.lines().join('\n');
    EXPECT_FALSE(all.contains("secret")) << all.toStdString();
    EXPECT_FALSE(all.contains("k1-message")) << all.toStdString();
    EXPECT_FALSE(all.contains("private-path")) << all.toStdString();
    EXPECT_FALSE(all.contains("diary")) << all.toStdString();
    // The action keeps its name and the query is reduced to a size; the URL line below likewise
    // ends at the route.
    EXPECT_EQ(log.linesContaining("Deeplink action: agent-update (query of").size(), 1);
    EXPECT_EQ(log.linesContaining("Deeplink url: velmorandine://agent-update").size(), 1);
}

TEST_F(DeepLinkHandlerTest, EveryLinkStampsItsArrival)
{
    EXPECT_EQ(handler.lastDeeplinkActivation(), std::nullopt);
    open({"velmorandine://nothing-here"});
    EXPECT_EQ(handler.lastDeeplinkActivation(), now);
    // The clock has to move, or a stamp left over from the first link would pass for a new one.
    // The second link names a missing mode, so a link that fails is stamped too.
    now = now.addSecs(10);
    open({"velmorandine://mode?key=missing"});
    EXPECT_EQ(handler.lastDeeplinkActivation(), now);
}

// Only an agent's link brings the application forward for a request; the
// settings link (or any other) must not count as one.
TEST_F(DeepLinkHandlerTest, OnlyAgentLinksAreTakenAsBringingARequest)
{
    QSignalSpy agentLinks(&handler, &DeepLinkHandler::agentLinkActivated);
    open({"velmorandine://settings", "velmorandine://record", "velmorandine://nothing-here"});
    EXPECT_EQ(agentLinks.count(), 0);
    open({"velmorandine://agent-wake"});
    // Asserted, because the next line reads the first recorded signal and there must be one.
    ASSERT_EQ(agentLinks.count(), 1);
    EXPECT_EQ(agentLinks.at(0).at(0).toDateTime(), now);
    open({"velmorandine://agent-update", "velmorandine://agent-dismiss"});
    EXPECT_EQ(agentLinks.count(), 2) << "the first agent link of a call drops the rest";
}

// A desktop repeats a bound command while its key is held: the first repeat
// comes after the key's repeat delay, the others a few tens of milliseconds
// apart, as the commands' start times show however late they arrive. One
// press runs its record link once, however long it is held; a deliberate
// second press runs, however soon.
TEST_F(DeepLinkHandlerTest, RecordLinksAreJudgedByTheKeyRepeatsCadence)
{
    struct Press {
        qint64 at;         ///< the command's start; the arrival without one
        qint64 lateBy = 0; ///< arrival after the start
        QString link = QStringLiteral("velmorandine://record");
        bool fromCommand = true; ///< an older command sends no start time
    };
    // Builds one press at `from` and its repeats, the first 600 ms later and the rest 40 ms apart.
    // held(0, 20) thus ends at 600 + 40 * 19 = 1360, a sum the cases below reuse to place the next
    // press.
    const auto held = [](qint64 from, int repeats, const QString& link = QStringLiteral("velmorandine://record")) {
        std::vector<Press> presses{{from, 0, link}};
        for (int i = 0; i < repeats; ++i)
            presses.push_back({from + 600 + 40 * i, 0, link});
        return presses;
    };
    const auto joined = [](std::vector<Press> first, const std::vector<Press>& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    // Drops the start times, which leaves the handler only its own clock to judge by.
    const auto arrivalsOnly = [](std::vector<Press> presses) {
        for (Press& press : presses)
            press.fromCommand = false;
        return presses;
    };
    // Every third press from index 2 on arrives 250 ms late. The one started at 640 arrives at
    // 890, after the arrival time of the one started at 680, so arrival gaps no longer show the
    // steady 40 ms.
    std::vector<Press> lateArrivals = held(0, 30);
    for (size_t i = 2; i < lateArrivals.size(); i += 3)
        lateArrivals[i].lateBy = 250;
    const QString start = QStringLiteral("velmorandine://record/start");
    const QString stop = QStringLiteral("velmorandine://record/stop");
    const QStringList once{"toggle"};
    const QStringList twice{"toggle", "toggle"};
    struct Case {
        const char* name;
        std::vector<Press> presses;
        QStringList calls;
    };
    // The times are chosen around the repeat pattern. A second press after 120 or 300 ms is sooner
    // than the 600 ms a repeat takes to begin, so it counts as deliberate. A tap at 1610 comes 250
    // ms after the last repeat at 1360, too long for the 40 ms cadence. In push to talk the stop
    // at 1390 runs although it is only 30 ms behind a start repeat, because it is a different
    // link.
    const std::vector<Case> cases{
        {"a held key", held(0, 40), once},
        {"a held key whose repeats arrive 250 ms late", lateArrivals, once},
        {"a repeat whose command started late under load", {{0}, {600}, {640}, {930}, {720}, {760}, {800}}, once},
        {"a quick yes: start, stop", {{0}, {300}}, twice},
        {"a double tap", {{0}, {120}}, twice},
        {"held, let go, a tap stops", joined(held(0, 20), {{600 + 40 * 19 + 250}}), twice},
        {"held, let go, held again", joined(held(0, 20), held(5000, 20)), twice},
        {"push to talk",
         joined(joined(held(0, 20, start), {{600 + 40 * 19 + 30, 0, stop}}), {{1500, 0, start}}),
         {"start if idle", "stop if active", "start if idle"}},
        {"an older command's held key", arrivalsOnly(held(0, 40)), once},
        {"an older command's quick yes", arrivalsOnly({{0}, {300}}), twice},
        {"an older command after a clock set back", arrivalsOnly({{60'000}, {0}}), twice},
    };
    const QDateTime base = now;
    for (const Case& c : cases) {
        environment.calls.clear();
        // A new handler for each case, so presses remembered from one case can't be taken for the
        // beginning of the next one's cadence.
        DeepLinkHandler judge{environment, state, exchange.path(), [this] { return now; }};
        for (const Press& press : c.presses) {
            now = base.addMSecs(press.at + press.lateBy);
            // The start time counts from its own origin of 1,000,000, apart from the arrival
            // clock, so only differences between starts carry meaning. -1 stands for a command
            // that sent none.
            judge.openUrl(press.link, press.fromCommand ? 1'000'000 + press.at : -1);
        }
        // A press may be held back until it is clear whether it is a repeat, so the calls are
        // complete only once nothing is pending. `now` stands still during the wait, so the
        // decision can't depend on it moving.
        ASSERT_TRUE(waitUntil([&] { return !judge.pressPending(); })) << c.name;
        EXPECT_EQ(environment.calls.join(", ").toStdString(), c.calls.join(", ").toStdString()) << c.name;
    }
}
