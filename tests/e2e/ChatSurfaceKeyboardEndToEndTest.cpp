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
            !keys.moveTo(first.center()) || !keys.moveTo(QPoint(last.right(), last.center().y())) ||
            !keys.button(1, false))
            return ::testing::AssertionFailure() << "the drag could not be sent";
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

} // namespace
