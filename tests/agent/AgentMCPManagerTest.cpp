// The MCP connections with stand-in companion programs (shell scripts) on a
// temporary home, and the installer that has no Linux release.
#include "agent/AgentMCPManager.h"
#include "agent/AgentCLIInstaller.h"

#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "util/UserDefaults.h"

#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace velm {
namespace {

using Client = AgentMCPClient;
using Kind = AgentMCPManager::OutcomeKind;
using test::TempDir;
using test::waitUntil;

// Runs AgentMCPManager against small shell scripts in a temporary home, with opened links and
// started applications caught by callbacks. connectClient and refresh finish later through the
// event loop, so the tests wait on busy() or hasRefreshed() before reading the outcome or the
// client sets. The script's log of its arguments shows which commands really ran. McpHome owns the
// defaults, the installer and the data behind the callbacks, so it is declared before the manager
// in each test and outlives it.
struct McpHome {
    TempDir root;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    AgentCLIInstaller installer; // Linux: no release, fails at once
    QStringList desktopEntries;
    QList<std::pair<QUrl, QString>> launched;

    QString home() const { return root.filePath(QStringLiteral("home")); }
    QString calls() const { return root.filePath(QStringLiteral("calls")); }
    McpHome() { QDir().mkpath(home()); }

    /// A companion program that records its arguments, then runs `body`.
    QString companion(const QByteArray& body)
    {
        // The added first line appends the arguments of each run as one line of the calls file, so
        // two runs would leave two lines. The body's exit status becomes the script's, as the body
        // comes last.
        const QString path = root.write(QStringLiteral("cli/velmorandine"),
                                        "#!/bin/sh\necho \"$*\" >> '" + calls().toUtf8() + "'\n" + body + "\n");
        // The execute bit is what lets the script be started by its path.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // The callbacks capture this, so the McpHome has to outlive every manager built from these
    // options.
    AgentMCPManager::Options options(QStringList candidates)
    {
        AgentMCPManager::Options options;
        // Starts out empty and gets only HOME and a plain PATH, so settings and tools of the
        // person running the tests do not leak in.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), home());
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        options.environment = environment;
        options.cliCandidates = std::move(candidates);
        options.hasDesktopEntry = [this](const QString& id) { return desktopEntries.contains(id); };
        options.launchWith = [this](const QUrl& link, const QString& id) {
            launched.append({link, id});
            // Reports success without starting anything. The recorded pair is the evidence of what
            // would have been launched.
            return true;
        };
        return options;
    }
    // Gives an empty array when no companion ran, which the tests use to show that nothing was
    // started.
    QByteArray recordedCalls() const { return root.read(QStringLiteral("calls")); }
};

// busy() holds the client being worked on and is empty when idle. The 30 seconds leave room for
// the five-second command limit that a test here waits out.
bool settle(AgentMCPManager& manager)
{
    return waitUntil([&] { return !manager.busy(); }, 30000);
}

// One row of the table: the script body, the outcome it must lead to, and the exact log line its
// single run leaves, newline included.
struct ConnectCase {
    const char* name;
    Client client;
    QByteArray body;
    AgentMCPManager::Outcome outcome;
    const char* call;
};

class AgentMCPConnect : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(AgentMCPConnect, RunsTheCompanionAndReportsTheOutcome)
{
    const ConnectCase& c = GetParam();
    McpHome home;
    AgentMCPManager manager(home.defaults, home.installer, home.options({home.companion(c.body)}));
    manager.connectClient(c.client);
    // Checked before the event loop turns, so the busy state has to be set within connectClient
    // itself.
    EXPECT_EQ(manager.busy(), c.client);
    manager.connectClient(Client::cursor); // ignored while busy
    // Refused like the second connect. If either had been queued or run, the call log compared at
    // the end would hold more than one line.
    manager.disconnectClient(Client::codex);
    ASSERT_TRUE(settle(manager));
    ASSERT_TRUE(manager.lastOutcome());
    EXPECT_EQ(manager.lastOutcome()->kind, c.outcome.kind);
    EXPECT_EQ(manager.lastOutcome()->client, c.client);
    // Compared as std::string so that a failure prints readable text.
    EXPECT_EQ(manager.lastOutcome()->message.toStdString(), c.outcome.message.toStdString());
    // A client that still needs a restart already counts as connected. Only a failed run leaves it
    // out.
    EXPECT_EQ(manager.connected().contains(c.client), c.outcome.kind != Kind::failed);
    EXPECT_EQ(home.recordedCalls(), QByteArray(c.call));
}

// The failing rows show where the message comes from: trimmed standard error if there is any, else
// the exit code. In the last one the octal escape \377 is the byte 0xFF, which is not valid UTF-8
// and turns into U+FFFD, the three bytes EF BF BD.
INSTANTIATE_TEST_SUITE_P(
    Companion, AgentMCPConnect,
    ::testing::Values(
        ConnectCase{"Cursor", Client::cursor, "exit 0", {Kind::installed, Client::cursor}, "mcp install cursor\n"},
        ConnectCase{"ClaudeNeedsRestart",
                    Client::claudeDesktop,
                    "exit 0",
                    {Kind::needsRestart, Client::claudeDesktop},
                    "mcp install claude-desktop\n"},
        ConnectCase{"StandardError",
                    Client::codex,
                    "echo '  no config folder  ' >&2; exit 3",
                    {Kind::failed, Client::codex, false, "no config folder"},
                    "mcp install codex\n"},
        ConnectCase{"SilentFailure",
                    Client::codex,
                    "exit 1",
                    {Kind::failed, Client::codex, false, "exit code 1"},
                    "mcp install codex\n"},
        ConnectCase{"NotUtf8",
                    Client::cursor,
                    "printf 'bad \\377 byte' >&2; exit 2",
                    {Kind::failed, Client::cursor, false, QString::fromUtf8("bad \xEF\xBF\xBD byte")},
                    "mcp install cursor\n"}),
    [](const ::testing::TestParamInfo<ConnectCase>& info) { return std::string(info.param.name); });

// The companion starts a background sleep and waits for it. Ending the shell alone would leave the
// sleep running, so the test follows the child's pid to see that the whole group was ended.
TEST(AgentMCPManager, AHangingCompanionIsEndedWithItsGroup)
{
    McpHome home;
    const QString pidFile = home.root.filePath(QStringLiteral("child.pid"));
    // The pid goes to a temporary name and is then moved into place. A rename within one folder is
    // atomic, so once child.pid exists it holds the full number.
    AgentMCPManager::Options options =
        home.options({home.companion("sleep 600 & echo $! > '" + pidFile.toUtf8() + ".tmp'; mv '" + pidFile.toUtf8() +
                                     ".tmp' '" + pidFile.toUtf8() + "'; wait")});
    // Long enough for the helper to start on a busy machine.
    options.commandLimit = std::chrono::seconds(5);
    AgentMCPManager manager(home.defaults, home.installer, options);
    manager.connectClient(Client::cursor);
    ASSERT_TRUE(settle(manager));
    ASSERT_TRUE(manager.lastOutcome());
    EXPECT_EQ(manager.lastOutcome()->kind, Kind::failed);
    EXPECT_EQ(manager.lastOutcome()->message, QStringLiteral("The command-line program did not answer in time."));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(pidFile); }));
    const int child = QString::fromUtf8(home.root.read(QStringLiteral("child.pid"))).trimmed().toInt();
    // toInt gives 0 for an empty or malformed file, and then the check on /proc below would look
    // at the wrong path.
    ASSERT_GT(child, 0);
    EXPECT_TRUE(waitUntil(
        [&] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
            // Either the process is gone or its state is Z, a zombie. An orphan that was killed
            // can stay listed until its new parent collects it, so both count as ended. The state
            // letter follows the command name in parentheses.
            return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
        },
        10000));
}

// The companion survives SIGTERM and the grace period is an hour, so the manager is held between
// asking and forcing. The event loop must keep turning all that time.
TEST(AgentMCPManager, ACompanionThatWillNotEndNeverHoldsUpTheEventLoop)
{
    McpHome home;
    const QString pidFile = home.root.filePath(QStringLiteral("companion.pid"));
    const QString termFile = home.root.filePath(QStringLiteral("got-term"));
    const QString stdinFile = home.root.filePath(QStringLiteral("stdin"));
    // Shrugs off SIGTERM (its group's sleep ends, the shell goes on) and says it got one.
    AgentMCPManager::Options options = home.options(
        {home.companion("readlink /proc/$$/fd/0 > '" + stdinFile.toUtf8() + "'\n" + "echo $$ > '" + pidFile.toUtf8() +
                        ".tmp'; mv '" + pidFile.toUtf8() + ".tmp' '" + pidFile.toUtf8() + "'\n" + "trap 'echo > \"" +
                        termFile.toUtf8() + "\"' TERM\nwhile :; do sleep 1; done")});
    // The wait for the command ends after five seconds and the SIGTERM follows. The script writes
    // the stdin and pid files before it sets its trap, so both are complete once got-term exists.
    options.commandLimit = std::chrono::seconds(5);
    // Far longer than the test: once asked to end, the program stays until the test kills it.
    options.terminateGrace = std::chrono::hours(1);
    AgentMCPManager manager(home.defaults, home.installer, options);
    manager.connectClient(Client::cursor);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(termFile); }, 60000));
    // Asked to end and still running: the event loop answers meanwhile.
    bool answered = false;
    // A zero timer fires only when the event loop gets control, so it would stay silent if the
    // manager were waiting for the process in a blocking call.
    QTimer::singleShot(0, &manager, [&] { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_EQ(manager.busy(), Client::cursor) << "the outcome waits for the program, not the event loop";
    // A companion that tries to read input gets end of file at once and does not wait for a
    // terminal.
    EXPECT_EQ(home.root.read(QStringLiteral("stdin")).trimmed(), QByteArray("/dev/null"));

    const pid_t companion = QString::fromUtf8(home.root.read(QStringLiteral("companion.pid"))).trimmed().toInt();
    // Needed before the kill: a pid of 0 would send the signal to the test's own process group.
    ASSERT_GT(companion, 0);
    ::kill(companion, SIGKILL);
    // With the grace period still at an hour, this can settle within 30 seconds only if the
    // manager notices the exit itself.
    ASSERT_TRUE(settle(manager));
    ASSERT_TRUE(manager.lastOutcome());
    // The outcome stays the timeout that began the ending. The later death by SIGKILL does not
    // replace it.
    EXPECT_EQ(manager.lastOutcome()->message, QStringLiteral("The command-line program did not answer in time."));
}

// The script file exists and is executable, so it passes as a candidate, and the failure comes
// only when the system tries to run it.
TEST(AgentMCPManager, AProgramThatCannotBeStartedFailsAtOnce)
{
    McpHome home;
    const QString missing = home.root.filePath(QStringLiteral("cli/velmorandine"));
    // Executable, but its interpreter does not exist: the start itself fails.
    home.root.write(QStringLiteral("cli/velmorandine"), "#!/nonexistent/interpreter\n");
    QFile::setPermissions(missing, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    AgentMCPManager::Options options = home.options({missing});
    // A start failure must not wait out the command limit.
    options.commandLimit = std::chrono::hours(1);
    AgentMCPManager manager(home.defaults, home.installer, options);
    manager.connectClient(Client::cursor);
    // The 30 seconds here are far below the one-hour limit, so settling proves that the failed
    // start was reported and not timed out.
    ASSERT_TRUE(settle(manager));
    ASSERT_TRUE(manager.lastOutcome());
    EXPECT_EQ(manager.lastOutcome()->kind, Kind::failed);
    // Only asks for some text, as the wording comes from the system.
    EXPECT_FALSE(manager.lastOutcome()->message.isEmpty());
}

// The sole candidate is also listed as the application's own program. That leaves no companion, so
// connecting turns to the installer, which fails on Linux.
TEST(AgentMCPManager, TheApplicationsOwnProgramIsNeverTheCompanionAndLinuxHasNoneToInstall)
{
    McpHome home;
    const QString own = home.companion("exit 0");
    AgentMCPManager::Options options = home.options({own});
    options.ownPrograms = {own};
    AgentMCPManager manager(home.defaults, home.installer, options);
    manager.connectClient(Client::claudeDesktop);
    ASSERT_TRUE(settle(manager));
    ASSERT_TRUE(manager.lastOutcome());
    EXPECT_EQ(manager.lastOutcome()->kind, Kind::failed);
    // The first part is the manager's prefix and the rest is the installer's own reason, passed
    // through to the user.
    EXPECT_EQ(manager.lastOutcome()->message,
              QStringLiteral("CLI setup failed: The Velmorandine command-line program is not available for Linux"));
    EXPECT_FALSE(manager.isInstallingCLI());
    // The script would have logged its arguments, so an empty log shows that it was never run, not
    // merely that it failed.
    EXPECT_EQ(home.recordedCalls(), QByteArray()) << "the application itself was started";
    EXPECT_EQ(manager.cliPath(), std::nullopt);
}

// Each client is found by a different trace: Cursor by a desktop entry, Claude by its config file
// and Codex by a program on the search path. Being detected is kept apart from being connected.
TEST(AgentMCPManager, RefreshDetectsTheApplicationsAndWhichAreConnected)
{
    McpHome home;
    home.desktopEntries = {QStringLiteral("cursor")};
    home.root.write(QStringLiteral("home/.config/Claude/claude_desktop_config.json"),
                    R"({"mcpServers":{"velmorandine":{"command":"x"}}})");
    // Cursor has a config, but no server called velmorandine in it, so it is detected and yet
    // absent from connected().
    home.root.write(QStringLiteral("home/.cursor/mcp.json"), R"({"mcpServers":{"other":{}}})");
    // codex only on the login shell's search path, as ~/.profile sets it.
    const QString codex = home.root.write(QStringLiteral("tools/codex"), "#!/bin/sh\n");
    // Must be executable to count as a program on the search path. Its folder is not in the PATH
    // given by options(), only in the one .profile sets.
    QFile::setPermissions(codex, QFile::ReadOwner | QFile::ExeOwner);
    home.root.write(QStringLiteral("home/.profile"),
                    "PATH=\"" + home.root.filePath(QStringLiteral("tools")).toUtf8() + ":$PATH\"\n");
    home.defaults.setValue(QLatin1String(AgentMCPManager::kStoredClientsKey),
                           QStringList{QStringLiteral("grokBot"), QStringLiteral("someday")});
    AgentMCPManager manager(home.defaults, home.installer, home.options({home.companion("exit 0")}));
    manager.refresh();
    ASSERT_TRUE(waitUntil([&] { return manager.hasRefreshed(); }, 30000));
    EXPECT_EQ(manager.detected(), (QSet<Client>{Client::cursor, Client::claudeDesktop, Client::codex}));
    EXPECT_EQ(manager.connected(), (QSet<Client>{Client::claudeDesktop}));
    // Of the two stored names "someday" matches no client and is dropped on reading, so an unknown
    // entry does not spoil the rest.
    EXPECT_EQ(manager.storedClients(), (QSet<Client>{Client::grokBot}));
    EXPECT_TRUE(manager.cliPath());

    // Grok Bot has no Linux application, so nothing ever opens in it.
    EXPECT_FALSE(manager.open(QUrl(QStringLiteral("grokbot://app")), Client::grokBot));
    EXPECT_TRUE(
        manager.open(QUrl(QStringLiteral("cursor://anysphere.cursor-deeplink/prompt?text=hi")), Client::cursor));
    // One launch after two calls: the Grok Bot link did not reach the launcher at all.
    ASSERT_EQ(home.launched.size(), 1);
    EXPECT_EQ(home.launched.first().second, QStringLiteral("cursor"));
}

// The Claude config does name the server, but without a companion program that entry does not
// count as a connection.
TEST(AgentMCPManager, NothingIsConnectedWithoutACompanionAndDisconnectSaysSo)
{
    McpHome home;
    home.root.write(QStringLiteral("home/.config/Claude/claude_desktop_config.json"),
                    R"({"mcpServers":{"velmorandine":{}}})");
    // An empty settings folder is enough for Codex to be detected.
    QDir().mkpath(home.root.filePath(QStringLiteral("home/.codex")));
    AgentMCPManager manager(home.defaults, home.installer, home.options({home.root.filePath(QStringLiteral("none"))}));
    manager.refresh();
    ASSERT_TRUE(waitUntil([&] { return manager.hasRefreshed(); }, 30000));
    EXPECT_EQ(manager.detected(), (QSet<Client>{Client::claudeDesktop, Client::codex}));
    EXPECT_TRUE(manager.connected().isEmpty());
    manager.disconnectClient(Client::claudeDesktop);
    // Read without settling first: with no companion there is nothing to run, so the outcome is
    // set before disconnectClient returns. Unlike connecting, this does not turn to the installer.
    ASSERT_TRUE(manager.lastOutcome());
    EXPECT_EQ(manager.lastOutcome()->kind, Kind::cliMissing);
    EXPECT_FALSE(manager.busy());
}

// Follows the hand-off of a meeting from the link that is built to the log line written when it
// does not open.
TEST(AgentMCPManager, AMeetingIsHandedOffThroughTheClientsLink)
{
    McpHome home;
    QList<QUrl> opened;
    bool opens = true;
    AgentMCPManager::Options options = home.options({});
    // Takes the place of opening the link for real. The flag is captured by reference, so the test
    // can switch between success and failure on the same manager.
    options.openLink = [&](const QUrl& link) {
        opened << link;
        return opens;
    };
    AgentMCPManager manager(home.defaults, home.installer, options);
    const QUuid meeting = QUuid::createUuid();
    EXPECT_TRUE(manager.handOff(meeting, QStringLiteral("Standup"), Client::cursor));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().scheme(), QStringLiteral("cursor"));
    // Id128 is the id as 32 hex digits without braces or dashes. The link is fully decoded first,
    // so percent-encoding cannot hide the match.
    EXPECT_TRUE(opened.first().toString(QUrl::FullyDecoded).contains(meeting.toString(QUuid::Id128).toLower()));

    // Starts only after the successful hand-off, so the counts below cover the failed ones alone.
    test::LogCapture log;
    opens = false;
    // A meeting without a title is allowed. The failure here comes from the link not opening.
    EXPECT_FALSE(manager.handOff(meeting, std::nullopt, Client::claudeDesktop));
    EXPECT_EQ(log.linesContaining(
                     QStringLiteral("Agent launch failed: claude:// did not open (is Claude Desktop installed?)"))
                  .size(),
              1);
    // Grok Bot has no application here: nothing opens, whatever the default handler.
    opens = true;
    EXPECT_FALSE(manager.handOff(meeting, std::nullopt, Client::grokBot));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Agent launch failed: grokbot:// did not open")).size(), 1);
    // The two are the Cursor link and the Claude link that failed. Grok Bot was turned down before
    // openLink was called, although it would have succeeded.
    EXPECT_EQ(opened.size(), 2);
}

} // namespace
} // namespace velm
