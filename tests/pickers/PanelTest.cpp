/*
 * Checks the life of a panel: shown, armed after a delay, then dismissed by a click, Escape or a
 * workspace change, at once or through an animated exit. Time moves only when a test advances the
 * manual scheduler, and desktop events come from scripted watchers. Counters on the owner window
 * and its button show whether an event was passed on or consumed. Each showPanel() call replaces
 * the fixture's panel and deletes the previous one, so an earlier pointer must not be used after
 * it.
 */
#include "PanelFixture.h"

#include <QSignalSpy>

namespace velm::test {
namespace {

using PanelLife = PanelFixture;

TEST_F(PanelLife, NothingDismissesBeforeTheArmingStep)
{
    Panel* shown = showPanel();
    press(button, {10, 10});
    key(button, Qt::Key_Escape);
    clicks.click({5, 700});
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(button->presses, 1);
    EXPECT_FALSE(clicks.running) << "not subscribed before arming";
    // The two steps add up to 0.101, which pins the arming delay between 0.09 and 0.101.
    scheduler.advance(0.09);
    EXPECT_FALSE(shown->isArmed());
    scheduler.advance(0.011);
    EXPECT_TRUE(shown->isArmed());
    EXPECT_TRUE(clicks.running);
    press(button, {10, 10});
    EXPECT_TRUE(shown->isClosed());
    EXPECT_FALSE(clicks.running) << "unsubscribed once no panel is armed";
}

// Each row is a press on the button or, for the margin, on the panel's own window. In the exclude
// row swallowing is also on, which shows that the exclude frame wins: the panel stays and the
// button gets its press.
TEST_F(PanelLife, ClickTargets)
{
    struct Case {
        const char* name;
        bool right;
        bool inMargin;
        bool excluded;
        bool swallows;
        bool dismissed;
        int pressesReachingButton;
    } const cases[] = {
        {"left click outside", false, false, false, false, true, 1},
        {"right click outside", true, false, false, false, true, 1},
        {"swallowed", false, false, false, true, true, 0},
        {"exclude frame", false, false, true, true, false, 1},
        {"margin", false, true, false, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        button->presses = 0;
        // A new panel for each case, so the swallow setting and exclude frame of one row do not
        // leak into the next.
        Panel* shown = showPanel();
        shown->setSwallowsDismissalClicks(c.swallows);
        if (c.excluded)
            shown->setExcludeFrame(QRectF(QPointF(button->mapToGlobal(QPoint())), QSizeF(button->size())));
        arm();
        const Qt::MouseButton mouse = c.right ? Qt::RightButton : Qt::LeftButton;
        if (c.inMargin)
            press(shown, {5, 5}, mouse);
        else
            press(button, {10, 10}, mouse);
        EXPECT_EQ(shown->isClosed(), c.dismissed);
        EXPECT_EQ(button->presses, c.pressesReachingButton);
    }
}

TEST_F(PanelLife, ClicksOnTheVisibleContentAndExcludedFramesKeepItOpen)
{
    Panel* shown = showPanel();
    // These frames come from a callback, a separate route from setExcludeFrame(). It captures the
    // fixture, which outlives the panel.
    shown->setAdditionalExcludedScreenFrames(
        [this] { return QList<QRectF>{QRectF(QPointF(button->mapToGlobal(QPoint())), QSizeF(button->size()))}; });
    arm();
    press(shown, {100, 60});
    press(button, {10, 10});
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(shown->isClosed());
}

TEST_F(PanelLife, EscapeIsTakenOnlyWhileArmed)
{
    Panel* shown = showPanel();
    key(button, Qt::Key_Escape);
    // The key goes to whichever widget has focus, so both counters are summed. Both widgets accept
    // the event, which stops it from travelling on to the parent and being counted twice.
    EXPECT_EQ(owner.keys + button->keys, 1) << "passed on before arming";
    arm();
    key(button, Qt::Key_A);
    EXPECT_EQ(owner.keys + button->keys, 2) << "other keys pass";
    key(button, Qt::Key_Escape);
    EXPECT_EQ(owner.keys + button->keys, 2) << "consumed";
    EXPECT_TRUE(shown->isClosed());
}

TEST_F(PanelLife, DesktopClicksAndWorkspaceChanges)
{
    Panel* shown = showPanel();
    arm();
    // A press on the visible content in another application's place: kept.
    clicks.click(shown->visibleFrame().center().toPoint() + QPoint(0, 0));
    EXPECT_FALSE(shown->isClosed());
    // Far below the panel, so this counts as an outside click.
    clicks.click({5, 2000});
    EXPECT_TRUE(shown->isClosed());

    Panel* second = showPanel();
    arm();
    workspaces.switchWorkspace();
    EXPECT_TRUE(second->isClosed());
    // With its last panel closed, the environment stops the workspace watcher too.
    EXPECT_FALSE(workspaces.running);
}

TEST_F(PanelLife, AnimatedExitAndReducedMotion)
{
    Panel* shown = showPanel(true);
    arm();
    QSignalSpy closed(shown, &Panel::closed);
    key(button, Qt::Key_Escape);
    // While the exit plays, the panel is still visible but already disarmed and transparent to the
    // mouse, so it can neither take another Escape nor block clicks beneath it.
    EXPECT_TRUE(shown->isClosing());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(shown->isArmed());
    EXPECT_TRUE(shown->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(shown->exitEdge(), Qt::TopEdge);
    // The closed signal comes a little after the exit duration, within the further 0.031, and just
    // once.
    scheduler.advance(Panel::kExitDuration);
    EXPECT_EQ(closed.count(), 0);
    scheduler.advance(0.031);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(shown->isClosed());

    // With animations off, the same Escape closes the panel without a closing phase, so the
    // scheduler need not be advanced.
    motion.setAnimationsEnabled(false);
    Panel* reduced = showPanel(true);
    arm();
    key(button, Qt::Key_Escape);
    EXPECT_FALSE(reduced->isClosing());
    EXPECT_TRUE(reduced->isClosed());
}

TEST_F(PanelLife, APanelClosedBeforeArmingArmsNothing)
{
    Panel* shown = showPanel();
    shown->close();
    // The delay runs out after the panel has closed. If the step still subscribed it, the next
    // Escape or click would be consumed by a panel nobody can see.
    arm();
    EXPECT_FALSE(shown->isArmed());
    EXPECT_EQ(environment.subscribers(), 0);
    EXPECT_FALSE(clicks.running);
    key(button, Qt::Key_Escape);
    EXPECT_EQ(owner.keys + button->keys, 1) << "the next Escape is the user's";
    button->presses = 0;
    shown->setSwallowsDismissalClicks(true);
    press(button, {10, 10});
    EXPECT_EQ(button->presses, 1) << "the next click is the user's";

    // Hidden (not closed) before the step: likewise.
    Panel* hidden = showPanel();
    hidden->hide();
    arm();
    EXPECT_FALSE(hidden->isArmed());
}

TEST_F(PanelLife, SizeOwnerAndPlacement)
{
    auto* small = new QWidget;
    small->setFixedSize(40, 20);
    Panel tiny(std::nullopt, false, small, environment);
    // The 40 × 20 content is raised to the minimum panel size in both directions.
    EXPECT_EQ(tiny.size(), QSize(100, 50));
    EXPECT_FALSE(tiny.isVisible()) << "invisible until shown";
    EXPECT_EQ(tiny.ownerWindow(), &owner) << "no identifier: the main window";

    QWidget first, second;
    first.setObjectName(QStringLiteral("Named"));
    second.setObjectName(QStringLiteral("Named"));
    // winId() creates the native window without showing the widget, so both candidates exist while
    // hidden.
    first.winId();
    second.winId();
    Panel named(QStringLiteral("Named"), false, new QWidget, environment);
    EXPECT_EQ(named.ownerWindow(), &first) << "none visible: the first";
    second.show();
    // The same panel gives a different answer once the second window is shown, so the owner is
    // looked up at the time of the call.
    EXPECT_EQ(named.ownerWindow(), &second) << "the visible one";
    Panel missing(QStringLiteral("Nowhere"), false, new QWidget, environment);
    EXPECT_EQ(missing.ownerWindow(), &owner);

    // Anchors are in the owner's coordinates.
    auto* content = new QWidget;
    content->setFixedSize(200, 100);
    Panel above(std::nullopt, false, content, environment);
    above.showAbove(QRectF(20, 200, 60, 20), 5);
    const QPoint ownerOrigin = owner.mapToGlobal(QPoint());
    // The anchor's top is 200 and the gap 5, so the visible bottom lies 195 below the owner's
    // origin. Its centre is 20 + 60 / 2 = 50 across.
    EXPECT_EQ(above.visibleFrame().bottom(), ownerOrigin.y() + 200 - 5);
    EXPECT_EQ(above.visibleFrame().center().x(), ownerOrigin.x() + 50);
}

TEST_F(PanelLife, NoOwnerWindowNothingShows)
{
    owner.hide();
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    // On these Qt versions the fixture sets the active window by hand, so it is cleared by hand as
    // well.
    QApplication::setActiveWindow(nullptr);
#endif
    // The test means nothing while some window is still active, so it stops here in that case.
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    auto* content = new QWidget;
    content->setFixedSize(200, 100);
    Panel lonely(std::nullopt, false, content, environment);
    lonely.showAbove(QRectF(0, 0, 10, 10), 5);
    lonely.showRightOf(QRectF(0, 0, 10, 10), 5, 0);
    EXPECT_FALSE(lonely.originBeside(true, QRectF(0, 0, 10, 10), 5).has_value());
    EXPECT_FALSE(lonely.isVisible());
}

} // namespace
} // namespace velm::test
