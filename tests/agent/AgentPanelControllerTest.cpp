// The agent panel's switches and default star over the real manager, with a
// stand-in companion program that waits for a gate file per client, so the
// test decides when each connect or disconnect ends.
#include "agent/AgentCLIInstaller.h"
#include "agent/AgentPanelController.h"

#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/UserDefaults.h"

#include <QFile>

#include <gtest/gtest.h>

namespace velm {
namespace {

using Client = AgentMCPClient;
using test::TempDir;
using test::waitUntil;

// Runs AgentPanelController and AgentMCPManager together against a shell script inside a temporary
// home. Each call of the script appends its arguments to one log, then polls until a gate file
// named after its third argument exists. A test flips switches through the panel, checks what is
// shown while a call is held, opens the gate, waits for idle, and compares the log with the
// commands it expects in order. Gates stay open once opened, so later calls for the same client
// run straight through.
struct Panel {
    TempDir root;
    // Member order matters: destruction runs in reverse, so the panel goes first, then the
    // manager, then the installer and defaults they were built from, and the folder last.
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    AgentCLIInstaller installer;
    std::unique_ptr<AgentMCPManager> manager;
    std::unique_ptr<AgentPanelController> panel;

    Panel()
    {
        // These two folders and the desktop entry answered for below are what make exactly
        // claudeDesktop, codex and cursor visible, as the first test checks.
        QDir().mkpath(root.filePath(QStringLiteral("home/.config/Claude")));
        QDir().mkpath(root.filePath(QStringLiteral("home/.codex")));
        // For "mcp install cursor" the third argument is cursor, so the script waits for
        // gate-cursor. The log line is written before the loop, which lets a test see a command
        // that is still held.
        const QString companion = root.write(
            QStringLiteral("cli/velmorandine"),
            "#!/bin/sh\necho \"$*\" >> '" + root.filePath(QStringLiteral("calls")).toUtf8() + "'\n" +
                "while [ ! -e '" + root.path().toUtf8() + "/gate-'\"$3\" ]; do\n" +
                // Gone with the test's folder: a stand-in still waiting must
                // not outlive the test.
                "  [ -d '" + root.path().toUtf8() + "' ] || exit 1\n  sleep 0.02\ndone\n");
        QFile::setPermissions(companion, QFile::ReadOwner | QFile::ExeOwner);
        AgentMCPManager::Options options;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        options.environment = environment;
        options.cliCandidates = {companion};
        options.hasDesktopEntry = [](const QString& id) { return id == u"cursor"; };
        manager = std::make_unique<AgentMCPManager>(defaults, installer, options);
        panel = std::make_unique<AgentPanelController>(*manager, defaults);
        panel->appeared();
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(waitUntil([&] { return manager->hasRefreshed(); }, 30000));
    }
    void open(const char* cliName) { root.write(QStringLiteral("gate-") + QLatin1String(cliName), ""); }
    QByteArray calls() const { return root.read(QStringLiteral("calls")); }
    // Both conditions are needed: with the manager alone checked, a flip that is still waiting for
    // its turn would count as finished.
    bool idle() const
    {
        return waitUntil([&] { return !manager->busy() && !panel->pendingToggle(); }, 30000);
    }
};

TEST(AgentPanelController, AFlipWhileAnotherClientConnectsWaitsAndIsReplayed)
{
    Panel p;
    EXPECT_EQ(p.panel->visibleClients(), (QList<Client>{Client::claudeDesktop, Client::codex, Client::cursor}));
    p.open("claude-desktop");
    // The gate for cursor is still closed, so this connect holds the manager busy, while a
    // claude-desktop call would end at once if it were started.
    p.panel->setToggle(Client::cursor, true);
    ASSERT_EQ(p.manager->busy(), Client::cursor);
    p.panel->setToggle(Client::claudeDesktop, true);
    EXPECT_TRUE(p.panel->isOn(Client::claudeDesktop)) << "the switch follows the user at once";
    EXPECT_FALSE(p.panel->isOn(Client::cursor)) << "the replaced flip shows the manager's state";
    // The script writes its log from another process, so the line has to be waited for. An exact
    // match also shows that no second command has started.
    EXPECT_TRUE(waitUntil([&] { return p.calls() == "mcp install cursor\n"; })) << p.calls().toStdString();
    EXPECT_EQ(p.manager->busy(), Client::cursor) << "Claude waits";

    p.open("cursor");
    ASSERT_TRUE(p.idle());
    EXPECT_EQ(p.manager->connected(), (QSet<Client>{Client::cursor, Client::claudeDesktop}));
    EXPECT_EQ(p.calls(), QByteArray("mcp install cursor\nmcp install claude-desktop\n"));
    // Claude wants a restart, and its row says so for a while.
    ASSERT_TRUE(p.panel->rowNotice());
    EXPECT_EQ(p.panel->rowNotice()->client, Client::claudeDesktop);
    EXPECT_EQ(p.panel->rowNotice()->text, QStringLiteral("Restart Claude to finish setup"));
    p.panel->setToggle(Client::claudeDesktop, false);
    EXPECT_FALSE(p.panel->rowNotice()) << "switching the row off removes its notice";
}

TEST(AgentPanelController, FlippingBackDuringItsOwnConnectDisconnectsAfterwards)
{
    Panel p;
    p.panel->setToggle(Client::codex, true);
    p.panel->setToggle(Client::codex, false);
    EXPECT_FALSE(p.panel->isOn(Client::codex));
    // The spinner shows once the connect has run for half a second.
    EXPECT_TRUE(waitUntil([&] { return p.panel->busyIndicator() == Client::codex; }));
    p.open("codex");
    ASSERT_TRUE(p.idle());
    // One open gate serves both commands, since the file is still there when the uninstall looks
    // for it.
    EXPECT_EQ(p.calls(), QByteArray("mcp install codex\nmcp uninstall codex\n"));
    EXPECT_FALSE(p.manager->connected().contains(Client::codex));
    EXPECT_FALSE(p.panel->busyIndicator());
    EXPECT_FALSE(p.panel->rowNotice()) << "a restart notice for a row that is off is not shown";
}

TEST(AgentPanelController, TheDefaultAgentIsTheStoredOneWhileItIsOn)
{
    Panel p;
    for (const char* gate : {"cursor", "codex", "claude-desktop"})
        p.open(gate);
    EXPECT_EQ(p.panel->effectiveDefaultAgent(), std::nullopt);
    p.panel->setToggle(Client::cursor, true);
    ASSERT_TRUE(p.idle());
    EXPECT_EQ(p.panel->effectiveDefaultAgent(), Client::cursor) << "one connected agent is the default unstored";
    // The default above is worked out from the connected agents; nothing has been stored yet.
    EXPECT_EQ(p.defaults.stringValue(QLatin1String(AgentPanelController::kPreferredAgentKey)), QString());
    p.panel->setToggle(Client::codex, true);
    ASSERT_TRUE(p.idle());
    EXPECT_EQ(p.panel->effectiveDefaultAgent(), Client::codex) << "first in the fixed order";
    p.panel->makeDefault(Client::cursor);
    EXPECT_EQ(p.panel->effectiveDefaultAgent(), Client::cursor);
    EXPECT_EQ(p.panel->starToolTip(Client::cursor), QStringLiteral("Default agent for meetings"));
    EXPECT_EQ(p.panel->starToolTip(Client::codex), QStringLiteral("Make ChatGPT the default agent for meetings"));
    p.panel->setToggle(Client::cursor, false);
    // Read before waiting for idle, so the switch-off alone must already move the default to
    // codex.
    EXPECT_EQ(p.panel->effectiveDefaultAgent(), Client::codex) << "a default pending off is not the default";
    ASSERT_TRUE(p.idle());
    EXPECT_EQ(p.defaults.stringValue(QLatin1String(AgentPanelController::kPreferredAgentKey)), QString())
        << "disconnecting the stored default forgets it";
}

TEST(AgentPanelController, AFailedConnectIsToldBelowTheRows)
{
    Panel p;
    p.manager->disconnectClient(Client::claudeDesktop); // never connected: runs uninstall, gate closed
    p.open("claude-desktop");
    ASSERT_TRUE(p.idle());
    EXPECT_EQ(p.panel->outcomeMessage(), QString());
    // A companion that fails.
    QFile::remove(p.root.filePath(QStringLiteral("cli/velmorandine")));
    p.root.write(QStringLiteral("cli/velmorandine"), "#!/bin/sh\necho 'no such client' >&2\nexit 4\n");
    QFile::setPermissions(p.root.filePath(QStringLiteral("cli/velmorandine")), QFile::ReadOwner | QFile::ExeOwner);
    p.panel->setToggle(Client::cursor, true);
    ASSERT_TRUE(p.idle());
    EXPECT_FALSE(p.panel->isOn(Client::cursor));
    // The part after the colon is what the script printed to standard error.
    EXPECT_EQ(p.panel->outcomeMessage(), QStringLiteral("Couldn't connect Cursor: no such client"));
}

} // namespace
} // namespace velm
