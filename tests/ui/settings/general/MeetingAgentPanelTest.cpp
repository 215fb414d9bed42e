// The meeting agent panel off screen over the real manager, with stand-in
// companion programs on a temporary home.
#include "ui/settings/general/MeetingAgentPanel.h"

#include "agent/AgentCLIInstaller.h"
#include "agent/AgentPanelController.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "ui/kit/FavoriteStarButton.h"
#include "ui/settings/ConfigurationToggle.h"
#include "util/UserDefaults.h"

#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

namespace velm {
namespace {

using Client = AgentMCPClient;
using test::waitUntil;

// Runs the meeting agent panel over a real manager and controller whose surroundings are made up:
// a temporary home, a list of desktop entries and an optional shell script as the companion
// program. The constructor lays out the files first, then builds manager, controller and view,
// each on the one before, and returns once the first refresh is done. Tests flip a row's switch
// and wait for the outcome, since connecting finishes later. Members are destroyed in reverse
// order, so the view goes before the controller and the manager it depends on.
struct PanelOnHome {
    test::TempDir root;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    AgentCLIInstaller installer;
    std::unique_ptr<AgentMCPManager> manager;
    std::unique_ptr<AgentPanelController> controller;
    std::unique_ptr<MeetingAgentPanel> view;

    /// `companion`: the stand-in's body; empty: there is none.
    PanelOnHome(QStringList desktopEntries, QStringList folders, const QByteArray& companion)
    {
        for (const QString& folder : folders)
            QDir().mkpath(root.filePath(QStringLiteral("home/") + folder));
        AgentMCPManager::Options options;
        QProcessEnvironment environment;
        // Points the manager at the temporary home, so the folders created above are the ones it
        // finds and not those of the person running the tests.
        environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        options.environment = environment;
        // The path is listed even when no script is written, which is how a missing companion is
        // set up.
        options.cliCandidates = {root.filePath(QStringLiteral("cli/velmorandine"))};
        if (!companion.isEmpty()) {
            root.write(QStringLiteral("cli/velmorandine"), "#!/bin/sh\n" + companion + "\n");
            // The kernel needs the execute permission to start the script, and the shell needs the
            // read permission to open it.
            QFile::setPermissions(options.cliCandidates.first(), QFile::ReadOwner | QFile::ExeOwner);
        }
        // The list is captured by copy because the manager keeps this function after the
        // constructor's parameters are gone.
        options.hasDesktopEntry = [desktopEntries](const QString& id) { return desktopEntries.contains(id); };
        manager = std::make_unique<AgentMCPManager>(defaults, installer, options);
        controller = std::make_unique<AgentPanelController>(*manager, defaults);
        view = std::make_unique<MeetingAgentPanel>(*controller);
        view->resize(420, 200);
        view->show();
        // Rows depend on which agents the refresh finds, so a test that looked earlier could see
        // an empty panel.
        EXPECT_TRUE(waitUntil([&] { return manager->hasRefreshed(); }, 30000));
    }
    // Gives nullptr when the client has no row, so tests assert on the result before using a row
    // they are not sure of.
    MeetingAgentRow* row(Client client) const
    {
        for (MeetingAgentRow* row : view->rows())
            if (row->client() == client)
                return row;
        return nullptr;
    }
};

TEST(MeetingAgentPanel, WithoutAgentsItSaysSo)
{
    PanelOnHome panel({}, {}, {});
    EXPECT_TRUE(panel.view->rows().isEmpty());
    EXPECT_TRUE(panel.view->emptyLabel()->isVisible());
    EXPECT_EQ(panel.view->emptyLabel()->text(), QStringLiteral("No supported agents found on this computer."));
    EXPECT_FALSE(panel.view->footerLabel()->isVisible());
}

TEST(MeetingAgentPanel, ConnectingWithoutACompanionSaysItIsNotAvailableOnLinux)
{
    // The two agents are found in different ways: Cursor by its desktop entry, Claude by its
    // folder in the home.
    PanelOnHome panel({QStringLiteral("cursor")}, {QStringLiteral(".config/Claude")}, {});
    ASSERT_EQ(panel.view->rows().size(), 2);
    EXPECT_EQ(panel.view->rows().first()->client(), Client::claudeDesktop) << "the fixed order";
    MeetingAgentRow* cursor = panel.row(Client::cursor);
    ASSERT_TRUE(cursor);
    cursor->toggle()->setValue(true);
    // The footer appears only when the attempt has failed, so waiting for it also means the switch
    // has had its answer.
    ASSERT_TRUE(waitUntil([&] { return panel.view->footerLabel()->isVisible(); }, 30000));
    EXPECT_EQ(panel.view->footerLabel()->text(),
              QStringLiteral("Couldn't connect Cursor: CLI setup failed: The Velmorandine command-line "
                             "program is not available for Linux"));
    EXPECT_FALSE(cursor->toggle()->value()) << "the switch goes back to what the manager has";
    EXPECT_FALSE(cursor->star()->isVisible());
}

TEST(MeetingAgentPanel, AConnectedAgentIsTheDefaultAndShowsItsStar)
{
    // The script succeeds whatever arguments it is given, so every companion call the manager
    // makes counts as done.
    PanelOnHome panel({QStringLiteral("cursor")}, {QStringLiteral(".config/Claude")}, "exit 0");
    MeetingAgentRow* cursor = panel.row(Client::cursor);
    ASSERT_TRUE(cursor);
    cursor->toggle()->setValue(true);
    // Waits for both conditions, so the checks below see the state after the manager has finished
    // its work.
    ASSERT_TRUE(waitUntil([&] { return panel.manager->connected().contains(Client::cursor) && !panel.manager->busy(); }));
    EXPECT_TRUE(cursor->toggle()->value());
    EXPECT_TRUE(cursor->star()->isVisible());
    // The test never picks a default: the only connected agent becomes it by itself.
    EXPECT_TRUE(cursor->star()->isFavorite());
    EXPECT_EQ(cursor->star()->toolTip(), QStringLiteral("Default agent for meetings"));
    EXPECT_FALSE(panel.row(Client::claudeDesktop)->star()->isVisible()) << "a row that is off has no star";

    panel.row(Client::claudeDesktop)->toggle()->setValue(true);
    ASSERT_TRUE(waitUntil([&] { return panel.row(Client::claudeDesktop)->noticeLabel()->isVisible(); }));
    EXPECT_EQ(panel.row(Client::claudeDesktop)->noticeLabel()->text(), QStringLiteral("Restart Claude to finish setup"));
    // Cursor was connected first, yet Claude takes over as default: with no choice made, the fixed
    // order decides and not the order of connecting.
    EXPECT_EQ(panel.controller->effectiveDefaultAgent(), Client::claudeDesktop) << "first in the fixed order";
}

} // namespace
} // namespace velm
