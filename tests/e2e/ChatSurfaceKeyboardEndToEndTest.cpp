// The user copies from and moves through the agent panel with the mouse's
// other button and the keyboard, in both recording-window styles, while
// the terminal keeps every key the user did not send to the panel.
#include "ChatSurfaceEndToEnd.h"

#include <QProcess>
#include <QRect>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

constexpr unsigned kMenuItemRole = 35; // ATSPI_ROLE_MENU_ITEM

template <typename Base> class PanelKeyboard : public Base {
protected:
    /// A permission request to run `command`.
    std::unique_ptr<QProcess> startRequest(const QString& command)
    {
        return this->startHookWith(
            QStringLiteral("claude"),
            QStringLiteral(R"({"session_id":"c0ffee-2","cwd":"/srv/projects/demo","permission_mode":"default",)"
                           R"("hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":"%1"}})")
                .arg(command)
                .toUtf8());
    }

    /// Drags the pointer over `command` in the message, as a user selects it.
    ::testing::AssertionResult selectWithTheMouse(const AtspiNode& message, const QString& command)
    {
        const QString shown = this->accessibility->text(message);
        const int start = int(shown.indexOf(command));
        if (start < 0)
            return ::testing::AssertionFailure() << "the message does not show the command";
        const QRect first = this->accessibility->characterExtents(message, start);
        const QRect last = this->accessibility->characterExtents(message, start + int(command.size()) - 1);
        auto& keys = *this->run.keys;
        if (!keys.moveTo(QPoint(first.left() + 1, first.center().y())) || !keys.button(1, true) ||
            !keys.moveTo(first.center()) || !keys.moveTo(QPoint(last.right(), last.center().y())))
            return ::testing::AssertionFailure() << "the drag could not be sent";
        // The button goes up once the highlight covers the command, as the
        // user lets go once they see it.
        const std::pair<int, int> wanted(start, start + int(command.size()));
        std::optional<std::pair<int, int>> selected;
        const bool covered = waitUntil(
            [&] {
                selected = this->accessibility->selection(message);
                return selected == wanted;
            },
            10000);
        if (!keys.button(1, false))
            return ::testing::AssertionFailure() << "the drag could not be sent";
        if (!covered)
            return ::testing::AssertionFailure()
                   << "the drag selected " << (selected ? selected->first : -1) << " to "
                   << (selected ? selected->second : -1) << " instead of " << wanted.first << " to " << wanted.second;
        return ::testing::AssertionSuccess();
    }

    /// The showing menu item named `name` (a popup menu's entry).
    std::optional<AtspiNode> menuItem(const QString& name)
    {
        std::optional<AtspiNode> found;
        waitUntil(
            [&] {
                const auto root = this->accessibility->application(this->run.app->processId());
                found = root ? this->accessibility->find(*root,
                                                         [&](const AtspiNode& node) {
                                                             return this->accessibility->role(node) == kMenuItemRole &&
                                                                    this->accessibility->name(node) == name &&
                                                                    this->accessibility->hasState(
                                                                        node, AtspiClient::State::showing);
                                                         })
                             : std::nullopt;
                return found && !this->accessibility->screenExtents(*found).isEmpty();
            },
            10000);
        return found;
    }

    /// Right click at `point`, then Copy in the menu: the clipboard gets `expected`.
    ::testing::AssertionResult copyByMenu(const QPoint& point, const QString& expected)
    {
        auto& keys = *this->run.keys;
        if (!keys.moveTo(point) || !keys.button(3, true) || !keys.button(3, false))
            return ::testing::AssertionFailure() << "the right click could not be sent";
        const auto copy = menuItem(QStringLiteral("Copy"));
        if (!copy)
            return ::testing::AssertionFailure() << "a right click on the message shows no menu with Copy";
        if (!keys.click(this->accessibility->screenExtents(*copy).center()))
            return ::testing::AssertionFailure() << "the click could not be sent";
        std::optional<QString> copied;
        if (!waitUntil(
                [&] {
                    copied = this->run.field->readClipboard();
                    return copied && *copied == expected;
                },
                10000))
            return ::testing::AssertionFailure()
                   << "Copy put \"" << copied.value_or(QStringLiteral("(nothing)")).toStdString()
                   << "\" on the clipboard instead of \"" << expected.toStdString() << "\"";
        return ::testing::AssertionSuccess();
    }

    /// The panel's picture, kept as `fileName`.
    QImage panelPicture(const QString& fileName)
    {
        return WindowWatcher(this->run.desktop, QStringLiteral("Agent")).grabAndKeep(fileName);
    }

    /// The row named `name` shows a focus ring: the band just round it
    /// differs from `unfocused`, the panel's picture with no row focused.
    bool ringAround(const QString& name, const QImage& unfocused)
    {
        const auto node = this->option(name);
        const auto panel = windowFrame(this->run.desktop, QStringLiteral("Agent"));
        if (!node || !panel)
            return false;
        const QRect row = this->accessibility->screenExtents(*node).translated(-panel->topLeft());
        const QRect band = row.adjusted(-4, -4, 4, 4).intersected(unfocused.rect());
        return waitUntil(
            [&] {
                const QImage now = panelPicture(QStringLiteral("focus-ring.png"));
                if (now.size() != unfocused.size())
                    return false;
                int differing = 0;
                for (int y = band.top(); y <= band.bottom(); ++y)
                    for (int x = band.left(); x <= band.right(); ++x)
                        differing +=
                            !row.adjusted(1, 1, -1, -1).contains(x, y) && now.pixel(x, y) != unfocused.pixel(x, y);
                return differing > row.width() / 2;
            },
            5000);
    }

    /// An agent that stopped shows only its message, with no option rows:
    /// Tab from the reply field goes to the message, with a ring round it;
    /// Ctrl+A and Ctrl+C copy it, and Escape goes back to the reply field.
    /// The terminal gets none of these keys.
    void tabReachesAMessageWithoutOptions()
    {
        const QString message = QStringLiteral("Done: the tests pass.");
        ASSERT_TRUE(this->run.field->focus());
        ASSERT_TRUE(this->run.field->clear());
        ASSERT_TRUE(this->run.field->setClipboard(QStringLiteral("before")));
        auto hook = this->startHook(QStringLiteral("claude"), QStringLiteral("claude/stop.json"));
        ASSERT_TRUE(hook);
        ASSERT_TRUE(this->surfaceShown());
        ASSERT_TRUE(this->focusReplyField());
        const QImage unfocused = panelPicture(QStringLiteral("focus-none.png"));
        ASSERT_TRUE(this->run.keys->press({QStringLiteral("Tab")}));
        std::optional<AtspiNode> focused;
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto root = this->accessibility->application(this->run.app->processId());
                focused = root ? this->accessibility->focused(*root) : std::nullopt;
                return focused && this->accessibility->text(*focused).contains(message);
            },
            10000))
            << "Tab left the focus on \"" << this->focusedName().toStdString()
            << "\" (X focus: " << this->focusedWindowName().toStdString() << ")";
        const auto panel = windowFrame(this->run.desktop, QStringLiteral("Agent"));
        ASSERT_TRUE(panel);
        EXPECT_TRUE(ringWithin(this->accessibility->screenExtents(*focused).translated(-panel->topLeft()), unfocused))
            << "no focus ring round the message";

        ASSERT_TRUE(this->run.keys->press({QStringLiteral("Control_L"), QStringLiteral("a")}));
        ASSERT_TRUE(this->run.keys->press({QStringLiteral("Control_L"), QStringLiteral("c")}));
        std::optional<QString> copied;
        EXPECT_TRUE(waitUntil(
            [&] {
                copied = this->run.field->readClipboard();
                return copied && copied->contains(message);
            },
            10000))
            << "Ctrl+A and Ctrl+C put \"" << copied.value_or(QStringLiteral("(nothing)")).toStdString()
            << "\" on the clipboard";
        EXPECT_TRUE(this->pressAndFocus({QStringLiteral("Escape")}, kReplyField));
        EXPECT_EQ(this->run.field->text(), QString()) << "the terminal got the panel's keys";
        EXPECT_EQ(hook->state(), QProcess::Running)
            << "the keys answered the agent: " << hook->readAllStandardOutput().toStdString();
        hook->kill();
        hook->waitForFinished();
        EXPECT_EQ(this->run.app->stop(), 0) << this->run.diagnosis();
    }

    /// A ring shows just inside `area` (the panel's coordinates): its edge
    /// band differs from `unfocused`, the picture with nothing focused.
    bool ringWithin(const QRect& area, const QImage& unfocused)
    {
        return waitUntil(
            [&] {
                const QImage now = panelPicture(QStringLiteral("focus-message.png"));
                if (now.size() != unfocused.size())
                    return false;
                const QRect band = area.intersected(unfocused.rect());
                const QRect inside = area.adjusted(12, 12, -12, -12);
                int differing = 0;
                for (int y = band.top(); y <= band.bottom(); ++y)
                    for (int x = band.left(); x <= band.right(); ++x)
                        differing += !inside.contains(x, y) && now.pixel(x, y) != unfocused.pixel(x, y);
                return differing > area.width();
            },
            5000);
    }

    /// Presses Tab until `name` has the focus, within `most` presses.
    ::testing::AssertionResult tabTo(const QString& name, int most = 8)
    {
        for (int i = 0; i < most && this->focusedName() != name; ++i) {
            const QString before = this->focusedName();
            if (!this->run.keys->press({QStringLiteral("Tab")}))
                return ::testing::AssertionFailure() << "the key could not be sent";
            if (!waitUntil([&] { return this->focusedName() != before; }, 10000))
                return ::testing::AssertionFailure() << "Tab left the focus on \"" << before.toStdString() << "\"";
        }
        if (this->focusedName() != name)
            return ::testing::AssertionFailure() << "Tab never reached \"" << name.toStdString() << "\"";
        return ::testing::AssertionSuccess();
    }

    /// Tab from the reply field goes through the option rows, each with a
    /// ring, and round; Shift+Tab goes the other way. While the panel holds
    /// the keyboard, Ctrl+C copies the selected command; Space on Yes
    /// allows, and the keys go to the terminal again.
    void tabGoesRoundTheOptions()
    {
        const QString command = QStringLiteral("rm -rf build");
        ASSERT_TRUE(this->run.field->focus());
        ASSERT_TRUE(this->run.field->clear());
        auto hook = startRequest(command);
        ASSERT_TRUE(hook);
        ASSERT_TRUE(this->surfaceShown());
        ASSERT_TRUE(this->option(QStringLiteral("Yes")));
        const auto message = this->messageView(command);
        ASSERT_TRUE(message) << "no message view showing the command";
        ASSERT_TRUE(this->accessibility->waitUntilStill(*message));
        ASSERT_TRUE(this->run.field->setClipboard(QStringLiteral("before")));
        ASSERT_TRUE(selectWithTheMouse(*message, command));
        ASSERT_TRUE(this->focusReplyField());
        const QImage unfocused = panelPicture(QStringLiteral("focus-none.png"));

        QStringList rounds;
        // Round the rows once and on to the first again.
        for (int i = 0; i < 8 && (rounds.size() < 2 || rounds.last() != rounds.first()); ++i) {
            const QString before = this->focusedName();
            ASSERT_TRUE(this->run.keys->press({QStringLiteral("Tab")}));
            QString now;
            ASSERT_TRUE(waitUntil(
                [&] {
                    now = this->focusedName();
                    return !now.isEmpty() && now != before;
                },
                10000))
                << "Tab left the focus on \"" << before.toStdString()
                << "\" (X focus: " << this->focusedWindowName().toStdString() << ")";
            rounds.append(now);
            EXPECT_TRUE(ringAround(now, unfocused)) << "no focus ring round \"" << now.toStdString() << "\"";
        }
        const std::string order = rounds.join(QStringLiteral(" > ")).toStdString();
        ASSERT_GE(rounds.size(), 3) << order;
        EXPECT_EQ(rounds.first(), QStringLiteral("Yes")) << order;
        EXPECT_EQ(rounds.last(), QStringLiteral("Yes")) << order;
        const QString lastRow = rounds.at(rounds.size() - 2);
        EXPECT_EQ(lastRow, QStringLiteral("No")) << order;
        EXPECT_FALSE(rounds.contains(kReplyField)) << order;
        ASSERT_TRUE(this->pressAndFocus({QStringLiteral("Shift_L"), QStringLiteral("Tab")}, lastRow));
        ASSERT_TRUE(
            this->pressAndFocus({QStringLiteral("Shift_L"), QStringLiteral("Tab")}, rounds.at(rounds.size() - 3)));
        EXPECT_EQ(hook->state(), QProcess::Running)
            << "moving through the options answered the request: " << hook->readAllStandardOutput().toStdString();

        // Ctrl+C in the panel copies what the mouse selected; the terminal gets no ^C.
        ASSERT_TRUE(this->run.keys->press({QStringLiteral("Control_L"), QStringLiteral("c")}));
        std::optional<QString> copied;
        EXPECT_TRUE(waitUntil(
            [&] {
                copied = this->run.field->readClipboard();
                return copied && *copied == command;
            },
            10000))
            << "Ctrl+C in the panel put \"" << copied.value_or(QStringLiteral("(nothing)")).toStdString()
            << "\" on the clipboard";
        EXPECT_EQ(this->run.field->text(), QString()) << "the terminal got the panel's keys";

        // On round to Yes, and press it with Space.
        ASSERT_TRUE(tabTo(QStringLiteral("Yes")));
        ASSERT_TRUE(this->run.keys->press({QStringLiteral("space")}));
        EXPECT_TRUE(this->answered(*hook, kAllow)) << this->run.diagnosis();
        QString typed;
        EXPECT_TRUE(this->keysReachTheTerminal(typed));
        EXPECT_EQ(this->run.app->stop(), 0) << this->run.diagnosis();
    }

    /// The keys typed on after an answer all reached the terminal, and only they.
    void expectTheTerminalHolds(const QString& word)
    {
        EXPECT_TRUE(this->run.field->waitForText(word, 20000))
            << "the terminal got \"" << this->run.field->text().toStdString() << "\" instead of \""
            << word.toStdString() << "\"; the keyboard is with \"" << this->focusedWindowName().toStdString() << "\"";
    }

    /// The user answers on Yes with `answerKey` (Space or Return) and types
    /// on at once, without waiting to see the panel go: the answer is Yes
    /// and every key after it reaches the terminal, none the panel or the
    /// reply field.
    void typingOnRightAfterAnswering(const QString& answerKey)
    {
        const QString command = QStringLiteral("rm -rf build");
        const QString word = QStringLiteral("ls -la");
        ASSERT_TRUE(this->run.field->focus());
        ASSERT_TRUE(this->run.field->clear());
        auto hook = startRequest(command);
        ASSERT_TRUE(hook);
        ASSERT_TRUE(this->surfaceShown());
        ASSERT_TRUE(this->option(QStringLiteral("Yes")));
        ASSERT_TRUE(this->focusReplyField());
        ASSERT_TRUE(this->pressAndFocus({QStringLiteral("Tab")}, QStringLiteral("Yes")));
        ASSERT_TRUE(this->run.keys->press({answerKey}));
        ASSERT_TRUE(this->run.keys->type(word));
        EXPECT_TRUE(this->answered(*hook, kAllow)) << this->run.diagnosis();
        expectTheTerminalHolds(word);
        EXPECT_EQ(this->run.app->stop(), 0) << this->run.diagnosis();
    }

    /// Two questions answered from the keyboard: Space on the first one's
    /// choice only brings the second question, and the keyboard stays with
    /// the request (Tab from the reply field goes to its rows again); Space
    /// on the last choice sends both answers, and the keys typed on at once
    /// reach the terminal.
    void questionsAnsweredByKey()
    {
        const QString word = QStringLiteral("ls -la");
        ASSERT_TRUE(this->run.field->focus());
        ASSERT_TRUE(this->run.field->clear());
        auto hook = this->startHook(QStringLiteral("claude"), QStringLiteral("claude/question.json"));
        ASSERT_TRUE(hook);
        ASSERT_TRUE(this->surfaceShown());
        ASSERT_TRUE(this->option(QStringLiteral("Postgres")));
        ASSERT_TRUE(this->focusReplyField());
        ASSERT_TRUE(this->pressAndFocus({QStringLiteral("Tab")}, QStringLiteral("SQLite")));
        ASSERT_TRUE(this->run.keys->press({QStringLiteral("space")}));
        ASSERT_TRUE(this->option(QStringLiteral("No")));
        EXPECT_EQ(hook->state(), QProcess::Running)
            << "the first answer sent the reply: " << hook->readAllStandardOutput().toStdString();
        ASSERT_TRUE(this->focusReplyField());
        ASSERT_TRUE(this->pressAndFocus({QStringLiteral("Tab")}, QStringLiteral("Yes")));
        ASSERT_TRUE(tabTo(QStringLiteral("No")));
        ASSERT_TRUE(this->run.keys->press({QStringLiteral("space")}));
        ASSERT_TRUE(this->run.keys->type(word));
        EXPECT_TRUE(this->answered(
            *hook,
            R"({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"allow","updatedInput":{"answers":{"Add tests?":"No","Which database?":"SQLite"},"questions":[{"header":"DB","multiSelect":false,"options":[{"description":"A file","label":"SQLite"},{"label":"Postgres"}],"question":"Which database?"},{"options":[{"label":"Yes"},{"label":"No"}],"question":"Add tests?"}]}}})"))
            << this->run.diagnosis();
        expectTheTerminalHolds(word);
        EXPECT_EQ(this->run.app->stop(), 0) << this->run.diagnosis();
    }

    /// The menu's Copy takes what the mouse selected; the terminal keeps the
    /// keyboard and nothing answers the request until Yes is clicked.
    void copiesTheSelectionFromTheMenu()
    {
        const QString command = QStringLiteral("rm -rf build");
        auto hook = startRequest(command);
        ASSERT_TRUE(hook);
        ASSERT_TRUE(this->surfaceShown());
        ASSERT_TRUE(this->option(QStringLiteral("Yes")));
        const auto message = this->messageView(command);
        ASSERT_TRUE(message) << "no message view showing the command";
        ASSERT_TRUE(this->accessibility->waitUntilStill(*message));
        ASSERT_TRUE(this->run.field->focus());
        ASSERT_TRUE(this->run.field->clear());
        ASSERT_TRUE(this->run.field->setClipboard(QStringLiteral("before")));

        ASSERT_TRUE(selectWithTheMouse(*message, command));
        const QString shown = this->accessibility->text(*message);
        const QRect inCommand = this->accessibility->characterExtents(*message, int(shown.indexOf(command)) + 3);
        ASSERT_TRUE(copyByMenu(inCommand.center(), command));
        QString typed;
        EXPECT_TRUE(this->keysReachTheTerminal(typed));
        EXPECT_EQ(hook->state(), QProcess::Running)
            << "the menu or the keys answered the request: " << hook->readAllStandardOutput().toStdString();

        ASSERT_TRUE(this->clickOption(QStringLiteral("Yes")));
        EXPECT_TRUE(this->answered(*hook, kAllow)) << this->run.diagnosis();
        EXPECT_EQ(this->run.app->stop(), 0) << this->run.diagnosis();
    }

    /// Clicks into the terminal where none of our windows covers it, and
    /// waits until it has the keyboard.
    ::testing::AssertionResult clickTheTerminal()
    {
        const auto terminal = windowFrame(this->run.desktop, QStringLiteral("Dictation target"));
        const auto panel = windowFrame(this->run.desktop, QStringLiteral("Agent"));
        const auto recording = windowFrame(this->run.desktop, QStringLiteral("Recording"));
        if (!terminal || !panel || !recording)
            return ::testing::AssertionFailure() << "the windows could not be read";
        std::optional<QPoint> free;
        for (int y = terminal->top() + 20; !free && y < terminal->bottom(); y += 10)
            for (int x = terminal->left() + 20; !free && x < terminal->right(); x += 10)
                if (!panel->contains(x, y) && !recording->contains(x, y))
                    free = QPoint(x, y);
        if (!free || !this->run.keys->click(*free))
            return ::testing::AssertionFailure() << "no free place of the terminal to click";
        if (!waitUntil([&] { return this->focusedWindowName() == QStringLiteral("Dictation target"); }, 10000))
            return ::testing::AssertionFailure()
                   << "the click left the keyboard with \"" << this->focusedWindowName().toStdString() << "\"";
        return ::testing::AssertionSuccess();
    }

    /// The user tabs into the panel, then goes back to the terminal: the
    /// panel declines the focus again, so a click on its message leaves
    /// the keyboard with the terminal.
    void theTerminalKeepsTheKeyboardAfterTheUserLeftThePanel()
    {
        const QString command = QStringLiteral("rm -rf build");
        auto hook = startRequest(command);
        ASSERT_TRUE(hook);
        ASSERT_TRUE(this->surfaceShown());
        const auto message = this->messageView(command);
        ASSERT_TRUE(message) << "no message view showing the command";
        ASSERT_TRUE(this->accessibility->waitUntilStill(*message));
        ASSERT_TRUE(this->focusReplyField());
        ASSERT_TRUE(this->pressAndFocus({QStringLiteral("Tab")}, QStringLiteral("Yes")));
        ASSERT_TRUE(clickTheTerminal());
        ASSERT_TRUE(this->run.field->clear());
        const QString shown = this->accessibility->text(*message);
        const int inCommand = int(shown.indexOf(command)) + 3;
        ASSERT_TRUE(this->run.keys->click(this->accessibility->characterExtents(*message, inCommand).center()));
        ASSERT_TRUE(waitUntil([&] { return this->accessibility->caretOffset(*message) == inCommand; }, 10000))
            << "the click into the command never reached the message";
        QString typed;
        EXPECT_TRUE(this->keysReachTheTerminal(typed));
        EXPECT_EQ(hook->state(), QProcess::Running)
            << "keys meant for the terminal answered the request: " << hook->readAllStandardOutput().toStdString();
        ASSERT_TRUE(this->clickOption(QStringLiteral("Yes")));
        EXPECT_TRUE(this->answered(*hook, kAllow)) << this->run.diagnosis();
        EXPECT_EQ(this->run.app->stop(), 0) << this->run.diagnosis();
    }
};

using ChatSurfaceKeyboardEndToEnd = PanelKeyboard<ChatSurfaceEndToEnd>;
using ChatSurfaceKeyboardMiniEndToEnd = PanelKeyboard<ChatSurfaceWithMiniWindowEndToEnd>;

TEST_F(ChatSurfaceKeyboardEndToEnd, TheMessagesMenuCopiesTheMouseSelection)
{
    copiesTheSelectionFromTheMenu();
}

TEST_F(ChatSurfaceKeyboardMiniEndToEnd, TheMessagesMenuCopiesTheMouseSelection)
{
    copiesTheSelectionFromTheMenu();
}

TEST_F(ChatSurfaceKeyboardEndToEnd, TabFromTheReplyGoesRoundTheOptionsAndCtrlCCopiesThere)
{
    tabGoesRoundTheOptions();
}

TEST_F(ChatSurfaceKeyboardMiniEndToEnd, TabFromTheReplyGoesRoundTheOptionsAndCtrlCCopiesThere)
{
    tabGoesRoundTheOptions();
}

TEST_F(ChatSurfaceKeyboardEndToEnd, TabFromTheReplyReachesAMessageWithoutOptionsToCopyIt)
{
    tabReachesAMessageWithoutOptions();
}

TEST_F(ChatSurfaceKeyboardMiniEndToEnd, TabFromTheReplyReachesAMessageWithoutOptionsToCopyIt)
{
    tabReachesAMessageWithoutOptions();
}

TEST_F(ChatSurfaceKeyboardEndToEnd, AfterTheUserLeftThePanelAClickThereLeavesTheKeyboardWithTheTerminal)
{
    theTerminalKeepsTheKeyboardAfterTheUserLeftThePanel();
}

TEST_F(ChatSurfaceKeyboardMiniEndToEnd, AfterTheUserLeftThePanelAClickThereLeavesTheKeyboardWithTheTerminal)
{
    theTerminalKeepsTheKeyboardAfterTheUserLeftThePanel();
}

TEST_F(ChatSurfaceKeyboardEndToEnd, KeysTypedRightAfterAnsweringBySpaceReachTheTerminal)
{
    typingOnRightAfterAnswering(QStringLiteral("space"));
}

TEST_F(ChatSurfaceKeyboardMiniEndToEnd, KeysTypedRightAfterAnsweringBySpaceReachTheTerminal)
{
    typingOnRightAfterAnswering(QStringLiteral("space"));
}

TEST_F(ChatSurfaceKeyboardEndToEnd, QuestionsAnsweredByKeyKeepTheKeyboardUntilTheLastAnswer)
{
    questionsAnsweredByKey();
}

TEST_F(ChatSurfaceKeyboardEndToEnd, KeysTypedRightAfterAnsweringByReturnReachTheTerminal)
{
    typingOnRightAfterAnswering(QStringLiteral("Return"));
}

TEST_F(ChatSurfaceKeyboardMiniEndToEnd, KeysTypedRightAfterAnsweringByReturnReachTheTerminal)
{
    typingOnRightAfterAnswering(QStringLiteral("Return"));
}

} // namespace
