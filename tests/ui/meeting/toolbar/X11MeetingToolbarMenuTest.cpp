/*
 * Drives the actions menu of the meeting toolbar by keyboard alone, through a second connection to
 * the X server beside Qt's own. Key events go to the server, which hands them to whichever window
 * holds the input focus, so the window must be active and the button focused before the first key.
 * Nothing here learns directly when a key has arrived, so each step polls for its effect before
 * the next key is sent. A picked row is seen through the recording clipboard that the toolbar gets
 * in its ports.
 */
#include "input/PasteClipboard.h"
#include "ui/kit/CompositorStatus.h"
#include "ui/meeting/toolbar/MeetingActionsButton.h"
#include "ui/meeting/toolbar/MeetingMenuContent.h"
#include "ui/meeting/toolbar/MeetingToolbar.h"
#include "ui/meeting/toolbar/MeetingToolbarMenu.h"
#include "ui/panel/Panel.h"

#include "../MeetingViewModelFixture.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace velm {
namespace {

// Records each string written and reports success, so a test can check both what was copied and
// how often. It has no earlier contents to hand back, hence the empty backup and restore.
class X11CopyClipboard final : public PasteClipboard {
public:
    std::optional<std::vector<PasteboardItem>> backupItems() override { return std::nullopt; }
    bool setString(const QString& text, bool) override
    {
        writes.append(text);
        return true;
    }
    bool isOwnChange() const override { return false; }
    void restoreItems(const std::vector<PasteboardItem>&) override {}
    QStringList writes;
};

/// The review window of a saved meeting on a real X server with a window
/// manager and, unless a test starts one, no compositing manager; keys come
/// from the server's test extension, as a keyboard's would.
class X11MeetingToolbarMenu : public test::MeetingViewModelFixture {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp at once, before the base fixture is set up and with display still
        // null.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        test::MeetingViewModelFixture::SetUp();
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp; a null display then means there is no window
        // and no connection to undo.
        if (!display)
            return;
        toolbar = nullptr;
        // The host owns the toolbar as its Qt child, so this deletes both. It comes before the
        // base TearDown because the toolbar was built on the fixture's model.
        host.reset();
        XCloseDisplay(display);
        test::MeetingViewModelFixture::TearDown();
    }
    // Asks the server rather than Qt, since the server's focus decides where the faked keys land.
    Window focusedXWindow() const
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus;
    }
    // Sends a press and a release. Only the key's code is sent, no modifier, so it suits symbols
    // that need no Shift, such as those used here. The flush pushes the buffered requests out but
    // doesn't wait for them to be handled.
    void key(KeySym sym)
    {
        const KeyCode code = XKeysymToKeycode(display, sym);
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        XFlush(display);
    }

    Display* display = nullptr;
    X11CopyClipboard clipboard;
    std::unique_ptr<QWidget> host;
    MeetingToolbar* toolbar = nullptr;
};

TEST_F(X11MeetingToolbarMenu, TheKeyboardOpensTheActionsMenuAndPicksARow)
{
    auto& model = reviewModel();
    MeetingToolbarPorts ports;
    ports.hasSummaryMode = [] { return true; };
    ports.clipboard = &clipboard;
    host = std::make_unique<QWidget>();
    host->setWindowTitle(QStringLiteral("Meeting under test"));
    host->resize(900, 400);
    toolbar = new MeetingToolbar(model, ports, nullptr, nullptr, host.get());
    toolbar->setGeometry(0, 0, 900, 47);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    host->activateWindow();
    // Both sides have to agree: the server would deliver keys to this window, and Qt has already
    // processed the activation.
    ASSERT_TRUE(test::waitUntil([&] { return focusedXWindow() == host->winId() && host->isActiveWindow(); }));
    MeetingActionsButton* button = toolbar->actionsButton();
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return button->hasFocus(); }));
    MeetingToolbarMenu* menu = toolbar->actionsMenu();

    key(XK_space);
    // The panel can be null until the menu opens, so it is tested before its visibility.
    ASSERT_TRUE(test::waitUntil([&] { return menu->panel() && menu->panel()->isVisible(); }));
    // A guarded pointer, because closing may delete the panel; the later waits accept either a
    // deleted or a hidden one.
    QPointer<Panel> panel = menu->panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.data()));
    // The panel never takes the focus: the meeting window keeps it.
    EXPECT_TRUE(host->isActiveWindow());
    EXPECT_EQ(menu->content()->focusedRow(), 0);
    // Without a compositor the see-through margin is cut away.
    if (!CompositorStatus::shared().isComposited()) {
        EXPECT_TRUE(panel->drawsOpaque());
        EXPECT_FALSE(panel->mask().isEmpty());
        EXPECT_LT(panel->mask().boundingRect().width(), panel->width());
    }
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu->content());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::PopupMenu);
    // Fatal on a mismatch, so that child(2) below is known to exist.
    ASSERT_EQ(face->childCount(), 5);
    EXPECT_EQ(face->child(2)->text(QAccessible::Name), QStringLiteral("Copy summary"));

    // The menu opened on row 0, so two presses go 0, 1, 2 and end on "Copy summary", the child at
    // index 2.
    key(XK_Down);
    key(XK_Down);
    ASSERT_TRUE(test::waitUntil([&] { return menu->content() && menu->content()->focusedRow() == 2; }));
    EXPECT_TRUE(face->child(2)->state().focused);
    key(XK_Return);
    ASSERT_TRUE(test::waitUntil([&] { return !menu->isOpen() && (!panel || !panel->isVisible()); }));
    // Compares the whole list, so a second write would fail as surely as a wrong text.
    EXPECT_EQ(clipboard.writes, QStringList{model.session().summaryText()});

    // Escape closes a menu the keyboard opened, choosing nothing.
    ASSERT_TRUE(test::waitUntil([&] { return button->hasFocus(); }));
    // Space reaches the button only once the focus is back on it, hence the wait above.
    key(XK_space);
    ASSERT_TRUE(test::waitUntil([&] { return menu->panel() && menu->panel()->isVisible(); }));
    panel = menu->panel();
    key(XK_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !menu->isOpen() && (!panel || !panel->isVisible()); }));
    // Still the one write from the first opening.
    EXPECT_EQ(clipboard.writes.size(), 1);
}

} // namespace
} // namespace velm
