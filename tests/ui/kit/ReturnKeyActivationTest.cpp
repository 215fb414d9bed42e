/*
 * Checks what Return and Enter do while a button has the focus, in plain windows, in a dialog,
 * beside a window-wide shortcut and on a button with a menu. focusedIn() builds and activates the
 * window; the test then waits for the focus, sends the key and counts clicks with a QSignalSpy. In
 * a plain window the click follows the press after a moment, so an expected click is waited for.
 * An unwanted one is looked for at once through isDown(), as a count of zero alone could simply be
 * too early.
 */
#include "ui/kit/ReturnKeyActivation.h"

#include "support/EventLoop.h"
#include "support/ActiveWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace velm {
namespace {

/// One window holding one focused button; the key goes to the focus.
struct FocusedButton {
    // Owns the button as well, which becomes its child through the layout; the raw pointer below
    // is valid only as long as this window lives.
    std::unique_ptr<QWidget> window;
    QAbstractButton* button = nullptr;
};

// Takes over the window and, through the layout, the button, which must therefore be on the heap.
// The focus is asked for last, once the window is shown and active, and may arrive later: callers
// wait for hasFocus() before they send a key.
FocusedButton focusedIn(std::unique_ptr<QWidget> window, QAbstractButton* button)
{
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(button);
    window->show();
    // Not an ASSERT, which can't be used in a function that returns a value.
    EXPECT_TRUE(test::activateWindow(*window));
    button->setFocus(Qt::TabFocusReason);
    return {std::move(window), button};
}

class ReturnKeyActivationTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so install() is called repeatedly on the same
    // application.
    void SetUp() override { ReturnKeyActivation::install(qApp); }
};

TEST_F(ReturnKeyActivationTest, ReturnAndEnterPressTheFocusedButtonOutsideDialogs)
{
    struct Case {
        const char* what;
        // A factory rather than a button, so that each case creates its own only when its window
        // is there to own it.
        std::function<QAbstractButton*()> make;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int clicks;
    };
    const Case cases[] = {
        {"push button, Return", [] { return new QPushButton(QStringLiteral("Save")); }, Qt::Key_Return, {}, 1},
        {"push button, keypad Enter", [] { return new QPushButton(QStringLiteral("Save")); }, Qt::Key_Enter,
         Qt::KeypadModifier, 1},
        {"push button, Space as before", [] { return new QPushButton(QStringLiteral("Save")); }, Qt::Key_Space, {}, 1},
        {"tool button, Return", [] { return new QToolButton; }, Qt::Key_Return, {}, 1},
        {"check box, Return", [] { return new QCheckBox(QStringLiteral("Allowed")); }, Qt::Key_Return, {}, 1},
        {"Control+Return is a shortcut, not a press", [] { return new QPushButton(QStringLiteral("Save")); },
         Qt::Key_Return, Qt::ControlModifier, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FocusedButton focused = focusedIn(std::make_unique<QWidget>(), c.make());
        ASSERT_TRUE(test::waitUntil([&] { return focused.button->hasFocus(); }));
        QSignalSpy clicks(focused.button, &QAbstractButton::clicked);
        QTest::keyClick(focused.button, c.key, c.modifiers);
        if (c.clicks > 0) {
            EXPECT_TRUE(test::waitUntil([&] { return clicks.size() == c.clicks; }));
        } else {
            // A press shows the button down at once and clicks a moment later.
            EXPECT_FALSE(focused.button->isDown()) << "a press began";
            EXPECT_EQ(clicks.size(), 0);
        }
    }
}

TEST_F(ReturnKeyActivationTest, DisabledButtonsAndHeldKeysPressNothingMore)
{
    FocusedButton focused = focusedIn(std::make_unique<QWidget>(), new QPushButton(QStringLiteral("Save")));
    ASSERT_TRUE(test::waitUntil([&] { return focused.button->hasFocus(); }));
    QSignalSpy clicks(focused.button, &QAbstractButton::clicked);
    // The last argument marks the event as an auto-repeat. It is built by hand because keyClick
    // sends a fresh press and release.
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(focused.button, &held);
    EXPECT_FALSE(focused.button->isDown()) << "a repeat of a held key began a press";
    QTest::keyClick(focused.button, Qt::Key_Return);
    // Waits for the button to come up too; otherwise the isDown() check after disabling could
    // still see this press.
    EXPECT_TRUE(test::waitUntil([&] { return clicks.size() == 1 && !focused.button->isDown(); }));
    focused.button->setEnabled(false);
    QTest::keyClick(focused.button, Qt::Key_Return);
    EXPECT_FALSE(focused.button->isDown());
    // The one click is from before the button was disabled.
    EXPECT_EQ(clicks.size(), 1);
}

TEST_F(ReturnKeyActivationTest, TheFocusedButtonComesBeforeTheWindowsReturnShortcut)
{
    auto window = std::make_unique<QWidget>();
    auto* field = new QLineEdit(window.get());
    int primary = 0;
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Return), window.get());
    QObject::connect(shortcut, &QShortcut::activated, [&primary] { ++primary; });
    // Moving the pointer leaves the window itself where it is, so field and shortcut stay valid.
    FocusedButton focused = focusedIn(std::move(window), new QPushButton(QStringLiteral("Cancel")));
    // The field could not join the layout earlier, because focusedIn() creates it.
    focused.window->layout()->addWidget(field);
    ASSERT_TRUE(test::waitUntil([&] { return focused.button->hasFocus(); }));
    QSignalSpy clicks(focused.button, &QAbstractButton::clicked);
    QTest::keyClick(focused.button, Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&] { return clicks.size() == 1; }));
    EXPECT_EQ(primary, 0) << "the window's shortcut acted instead of the focused button";
    // Elsewhere the window's shortcut keeps the key.
    field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return field->hasFocus(); }));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(primary, 1);
    EXPECT_EQ(clicks.size(), 1);
}

TEST_F(ReturnKeyActivationTest, ADialogKeepsItsOwnReturnAndAMenuButtonOpensItsMenu)
{
    // In a dialog Qt's own rule stays: the focused push button presses once.
    FocusedButton inDialog = focusedIn(std::make_unique<QDialog>(), new QPushButton(QStringLiteral("OK")));
    ASSERT_TRUE(test::waitUntil([&] { return inDialog.button->hasFocus(); }));
    QSignalSpy dialogClicks(inDialog.button, &QAbstractButton::clicked);
    QTest::keyClick(inDialog.button, Qt::Key_Return);
    // Counted without waiting: Qt's own handling in a dialog clicks before keyClick returns.
    EXPECT_EQ(dialogClicks.size(), 1);
    EXPECT_FALSE(inDialog.button->isDown()) << "a second press began";
    inDialog.window->hide();

    auto* withMenu = new QPushButton(QStringLiteral("Language"));
    // setMenu() doesn't take ownership. Declared before the window that holds the button, the menu
    // is destroyed after it.
    QMenu menu;
    menu.addAction(QStringLiteral("English"));
    withMenu->setMenu(&menu);
    FocusedButton focused = focusedIn(std::make_unique<QWidget>(), withMenu);
    ASSERT_TRUE(test::waitUntil([&] { return focused.button->hasFocus(); }));
    // Queued before the key is sent, because keyClick doesn't return until the menu is closed.
    QTimer::singleShot(0, &menu, [&menu] {
        // showMenu runs the menu's own loop: close it once it is up.
        EXPECT_TRUE(test::waitUntil([&] { return menu.isVisible(); })) << "the menu never showed";
        menu.close();
    });
    // Remembers the opening, since the menu is already closed again when keyClick returns.
    bool opened = false;
    QObject::connect(&menu, &QMenu::aboutToShow, [&opened] { opened = true; });
    QTest::keyClick(focused.button, Qt::Key_Return);
    EXPECT_TRUE(opened);
}

} // namespace
} // namespace velm
