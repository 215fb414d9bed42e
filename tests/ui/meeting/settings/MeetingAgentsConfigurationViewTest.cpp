// The Agents card of the meeting settings sheet: the agent panel inside it,
// and the setup prompt its button puts on the clipboard, with the check
// mark timed on a manual clock.
#include "ui/meeting/settings/MeetingAgentsConfigurationView.h"
#include "agent/AgentCLIInstaller.h"
#include "agent/AgentMCPManager.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/settings/SettingsCard.h"
#include "ui/settings/general/MeetingAgentPanel.h"
#include "util/UserDefaults.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace velm {
namespace {

/// No agent application on a temporary home, and the card.
struct AgentsRig {
    // With no argument the key stays unset, which is not the same as storing a blank string; the
    // prompt test covers both.
    explicit AgentsRig(const std::optional<QString>& installCommand = std::nullopt)
    {
        // Stored before the view is built, so the view finds the command however early it reads
        // the key.
        if (installCommand)
            defaults.setValue(QString::fromLatin1(MeetingAgentsConfigurationView::kInstallCommandKey), *installCommand);
        AgentMCPManager::Options options;
        QProcessEnvironment environment;
        // The environment starts empty and gets just these two entries, so HOME and PATH of the
        // machine running the tests do not leak into the manager.
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        options.environment = environment;
        // The single candidate path lies in the temporary home, where the rig puts no program.
        options.cliCandidates = {home.filePath(QStringLiteral("bin/velmorandine"))};
        // Answers no for every name, so applications installed on the test machine cannot add rows
        // to the panel.
        options.hasDesktopEntry = [](const QString&) { return false; };
        manager = std::make_unique<AgentMCPManager>(defaults, installer, options);
        view = std::make_unique<MeetingAgentsConfigurationView>(
            MeetingAgentsConfigurationView::Dependencies{*manager, defaults, delays});
        view->resize(388, view->sizeHint().height());
        view->show();
    }

    // Members are destroyed in reverse order: the view goes first, while the scheduler, the
    // manager and the defaults it was handed still exist. Keep the view last and the manager after
    // the defaults and the installer.
    test::TempDir home;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    AgentCLIInstaller installer;
    std::unique_ptr<AgentMCPManager> manager;
    test::ManualScheduler delays;
    std::unique_ptr<MeetingAgentsConfigurationView> view;
};

TEST(MeetingAgentsConfigurationView, CopiesThePlainTextSetupPrompt)
{
    struct Case {
        const char* name;
        std::optional<QString> installCommand;
        // Whether the prompt must say that there is no Linux install command; true for a blank
        // command as well as for an unset one.
        bool saysUnavailable;
    };
    const Case cases[] = {
        {"no install command set", std::nullopt, true},
        {"a blank one", QStringLiteral("   "), true},
        {"an install command set", QStringLiteral("curl -fsSL https://downloads.example.org/install.sh | sh"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AgentsRig rig(c.installCommand);
        // The clipboard is shared by the whole process. Putting other text there first means that
        // a prompt found afterwards comes from this click and not from the case before.
        QGuiApplication::clipboard()->setText(QStringLiteral("something the user copied"));
        QTest::mouseClick(rig.view->copyButton(), Qt::LeftButton);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_FALSE(data->hasHtml()) << "plain text only";
        const QString prompt = QGuiApplication::clipboard()->text();
        EXPECT_EQ(prompt, rig.view->setupPrompt());
        // A lower bound rather than an exact size, so the wording can change but a prompt cut
        // short still fails.
        EXPECT_GT(prompt.size(), 3000);
        EXPECT_TRUE(prompt.startsWith(QStringLiteral("Help me set up Velmorandine meetings with you")));
        for (const char* fixed :
             {"\"Velmorandine Meetings\"",
              "First, choose the access method you can actually use:", "CLI setup (only for access to my computer):",
              "Save reusable instructions for the access method you chose:", "Meeting guidance to save:",
              "`velmorandine --help`", "`velmorandine meetings --help`",
              "`velmorandine meetings search \"<query>\" --json`", "`velmorandine meetings read <meeting-id> --json`",
              "`--transcript`", "`mcp`", "~/.local/bin", "/usr/local/bin"})
            EXPECT_TRUE(prompt.contains(QLatin1String(fixed))) << fixed;
        // The macOS places are not where a Linux program is.
        EXPECT_FALSE(prompt.contains(QStringLiteral("/opt/homebrew")));
        EXPECT_FALSE(prompt.contains(QStringLiteral("Mac")));
        EXPECT_EQ(prompt.contains(QStringLiteral("not available for Linux")), c.saysUnavailable);
        // The blank case has a command too, but three spaces could match by accident and prove
        // nothing, so the text is looked for just when it is usable.
        if (c.installCommand && !c.saysUnavailable) {
            EXPECT_TRUE(prompt.contains(*c.installCommand));
        }
        EXPECT_TRUE(rig.view->copiedSetupPrompt());
    }
}

TEST(MeetingAgentsConfigurationView, TheCheckMarkLastsTwoSecondsFromTheFirstPress)
{
    AgentsRig rig;
    QAbstractButton* copy = rig.view->copyButton();
    EXPECT_FALSE(rig.view->copiedSetupPrompt());

    copy->click();
    // 1.9 s and then 2.1 s in total bracket the two-second limit without testing the exact
    // instant.
    rig.delays.advance(1.9);
    EXPECT_TRUE(rig.view->copiedSetupPrompt());
    rig.delays.advance(0.2);
    EXPECT_FALSE(rig.view->copiedSetupPrompt());

    // Two presses a second apart copy twice; the mark goes two seconds after
    // the first, one after the second, and does not come back.
    int copies = 0;
    // The view is the connection's context, so the connection ends with it. Changes that leave the
    // clipboard without text are not counted, and the press above came too early to count.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, rig.view.get(), [&] {
        if (!QGuiApplication::clipboard()->text().isEmpty())
            ++copies;
    });
    copy->click();
    rig.delays.advance(1.0);
    copy->click();
    EXPECT_EQ(copies, 2);
    // Now 1.9 s after the first press and 0.9 s after the second. The next step makes it 2.1 s and
    // 1.1 s: had the second press restarted the time, the mark would still be on.
    rig.delays.advance(0.9);
    EXPECT_TRUE(rig.view->copiedSetupPrompt());
    rig.delays.advance(0.2);
    EXPECT_FALSE(rig.view->copiedSetupPrompt());
    // 4.1 s after the first press, which is also past the 3.0 s at which a reset belonging to the
    // second press would fall due.
    rig.delays.advance(2.0);
    EXPECT_FALSE(rig.view->copiedSetupPrompt());

    // A reset due after the card has gone does nothing.
    copy->click();
    // The view goes while its reset is pending and the scheduler lives on. Advancing past the due
    // time would run into a destroyed view if the callback were not tied to the view's life.
    rig.view.reset();
    rig.delays.advance(3.0);
}

TEST(MeetingAgentsConfigurationView, HostsTheAgentPanelAndNamesTheCopyButton)
{
    AgentsRig rig;
    ASSERT_NE(rig.view->panel(), nullptr);
    EXPECT_TRUE(rig.view->group()->isAncestorOf(rig.view->panel()));
    // An empty panel means something only after the first refresh has finished, so the test stops
    // here if it does not.
    ASSERT_TRUE(test::waitUntil([&] { return rig.manager->hasRefreshed(); }, 20000));
    QApplication::processEvents();
    EXPECT_TRUE(rig.view->panel()->rows().isEmpty());
    // isHidden() reads the label's own flag, so the result does not depend on whether its parents
    // are on screen.
    EXPECT_FALSE(rig.view->panel()->emptyLabel()->isHidden());
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(rig.view->copyButton());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Copy setup prompt"));
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_TRUE(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

} // namespace
} // namespace velm
