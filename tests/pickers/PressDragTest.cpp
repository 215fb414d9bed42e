/*
 * Drives a picker button with real mouse events and checks what press, move and release do to its
 * panel, highlight and selection. A press opens the panel, moves update the highlighted option in
 * PickerDragState, and the release selects, closes or leaves the panel open. Row positions can be
 * looked up only after a press, because they come from the open panel. The later tests follow
 * WindowMovabilityFreezer, a shared object that counts holders per window, so each test has to
 * bring its counts back to zero.
 */
#include "PanelFixture.h"

#include "ui/kit/WindowMovabilityFreezer.h"
#include "ui/pickers/PickerDragState.h"
#include "ui/pickers/PickerPressDragTrigger.h"
#include "ui/pickers/VelmoPicker.h"

#include <QEnterEvent>
#include <QSignalSpy>

namespace velm::test {
namespace {

/// A picker of three options in the owner window; presses, moves and
/// releases go through the button's window, as under the implicit grab.
class PressDrag : public PanelFixture {
protected:
    PressDrag()
    {
        picker = new VelmoPicker(QStringLiteral("VelmoPickerPanel-test"), {"One", "Two", "Three"}, "One", &owner,
                                 environment);
        picker->setGeometry(150, 20, 120, 24);
        picker->show();
    }

    QWindow* window() const { return owner.windowHandle(); }
    // Test events take window coordinates, while the button and row helpers give global ones; the
    // fraction is rounded away first.
    QPoint inWindow(QPointF global) const { return window()->mapFromGlobal(global.toPoint()); }
    QPointF buttonCentre() const { return picker->buttonFrame().center(); }
    void pressButton() { QTest::mousePress(window(), Qt::LeftButton, {}, inWindow(buttonCentre())); }
    void moveTo(QPointF global) { QTest::mouseMove(window(), inWindow(global)); }
    void releaseAt(QPointF global) { QTest::mouseRelease(window(), Qt::LeftButton, {}, inWindow(global)); }
    /// The centre of an option's registered row, in global coordinates.
    QPointF rowCentre(const QString& option) const
    {
        // Registered frames are relative to the panel, so its top left corner is added: a row
        // centred at (100, 14) in a panel at (150, 50) gives (250, 64). The panel must be open, as
        // its pointer is used unchecked.
        for (const auto& [key, frame] : picker->dragState().rowFrames()) {
            if (key == option)
                return frame.center() + QPointF(picker->panel()->geometry().topLeft());
        }
        ADD_FAILURE() << "no row for " << option.toStdString();
        return {};
    }

    VelmoPicker* picker;
};

// The limit itself counts as a drag: travel of 3 leaves the panel open, travel of 4 closes it
// without a selection because the pointer is over no row. The panel is already visible after the
// press, before any release.
TEST_F(PressDrag, ClickTravelBelowFourPointsKeepsTheOpenedPanel)
{
    for (const qreal travel : {3.0, 4.0}) {
        SCOPED_TRACE(travel);
        pressButton();
        ASSERT_TRUE(picker->panel());
        EXPECT_TRUE(picker->panel()->isVisible());
        moveTo(buttonCentre() + QPointF(travel, 0));
        releaseAt(buttonCentre() + QPointF(travel, 0));
        EXPECT_EQ(picker->isOpen(), travel < 4);
        EXPECT_EQ(picker->selection(), "One");
        // The run with travel 3 leaves the panel open, and the next press would then close it
        // instead of opening it.
        picker->closePanel();
    }
}

// The release of the second click must not open the panel again after its press or release has
// closed it.
TEST_F(PressDrag, AClickOnTheButtonOfAnOpenPanelClosesIt)
{
    pressButton();
    releaseAt(buttonCentre());
    ASSERT_TRUE(picker->isOpen());
    pressButton();
    releaseAt(buttonCentre());
    EXPECT_FALSE(picker->isOpen());
}

TEST_F(PressDrag, ReleaseOverARowSelectsIt)
{
    pressButton();
    const QPointF two = rowCentre("Two");
    moveTo(two);
    EXPECT_EQ(picker->dragState().highlightedOption(), "Two");
    releaseAt(two);
    EXPECT_EQ(picker->selection(), "Two");
    EXPECT_FALSE(picker->isOpen());
    EXPECT_FALSE(picker->dragState().highlightedOption().isValid());
}

TEST_F(PressDrag, ReleaseOverTheMarginOrNoRowSelectsNothing)
{
    pressButton();
    Panel* panel = picker->panel();
    // This point lies inside the panel's geometry but outside the row frames, so being over the
    // panel is not enough to select.
    const QPointF margin = QPointF(panel->geometry().topLeft()) + QPointF(5, 5);
    moveTo(margin);
    releaseAt(margin);
    EXPECT_EQ(picker->selection(), "One");
    EXPECT_FALSE(picker->isOpen());

    // Rows that vanished mid-drag are no target either.
    pressButton();
    // Read before the frames are emptied, since rowCentre reports a failure when it finds no row.
    const QPointF two = rowCentre("Two");
    picker->dragState().setRowFrames({});
    moveTo(two);
    releaseAt(two);
    EXPECT_EQ(picker->selection(), "One");
}

TEST_F(PressDrag, TheHighlightChangesOnlyWithTheRowUnderThePointer)
{
    pressButton();
    // Attached after the press, so only changes caused by the moves below are counted: 1 on
    // entering the first row, still 1 after a small move within it, 2 on the third row, and 3 when
    // the margin clears the highlight.
    QSignalSpy changes(&picker->dragState(), &PickerDragState::highlightedOptionChanged);
    const QPointF one = rowCentre("One");
    moveTo(one);
    moveTo(one + QPointF(3, 1));
    EXPECT_EQ(changes.count(), 1);
    moveTo(rowCentre("Three"));
    EXPECT_EQ(changes.count(), 2);
    moveTo(QPointF(picker->panel()->geometry().topLeft()) + QPointF(2, 2));
    EXPECT_EQ(changes.count(), 3);
    EXPECT_FALSE(picker->dragState().highlightedOption().isValid());
    releaseAt(buttonCentre() + QPointF(40, 40));
}

// Hover on one trigger and a press on another hold the same window at once, so the count goes 1,
// 2, 1, 0. The window must stay frozen until the last holder lets go, and then get back the
// movability it had before the first, not simply become movable.
TEST_F(PressDrag, HoverAndPressFreezeTheWindowTogether)
{
    auto& freezer = WindowMovabilityFreezer::shared();
    WindowMovabilityFreezer::setMovable(&owner, false); // not movable to begin with
    auto* second = new CountingWidget(&owner);
    second->setGeometry(300, 20, 40, 24);
    // Declared before the trigger that is given it, so it is destroyed after it.
    PickerDragState otherState;
    PickerPressDragTrigger other(second, otherState);

    const QPointF local(5, 5);
    // Sent straight to the widget, which gives a hover without moving the pointer away from the
    // picker.
    QEnterEvent enter(local, local, QPointF(second->mapToGlobal(local.toPoint())));
    QApplication::sendEvent(second, &enter);
    EXPECT_EQ(freezer.holders(&owner), 1);
    pressButton();
    EXPECT_EQ(freezer.holders(&owner), 2);
    releaseAt(buttonCentre());
    EXPECT_EQ(freezer.holders(&owner), 1);
    EXPECT_FALSE(WindowMovabilityFreezer::isMovable(&owner));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(second, &leave);
    EXPECT_EQ(freezer.holders(&owner), 0);
    EXPECT_FALSE(WindowMovabilityFreezer::isMovable(&owner)) << "the earlier movability comes back";

    WindowMovabilityFreezer::setMovable(&owner, true);
    pressButton();
    EXPECT_FALSE(WindowMovabilityFreezer::isMovable(&owner));
    releaseAt(buttonCentre());
    EXPECT_TRUE(WindowMovabilityFreezer::isMovable(&owner));
}

// The trigger has to release the window it froze at the press, not the one its view is in at the
// release. Otherwise the first window would stay frozen for good, and the second would be thawed
// without having been frozen.
TEST_F(PressDrag, AViewLeavingItsWindowMidPressThawsTheWindowItFroze)
{
    auto& freezer = WindowMovabilityFreezer::shared();
    QWidget elsewhere;
    elsewhere.setGeometry(600, 400, 200, 100);
    elsewhere.show();
    auto* view = new QWidget(&owner);
    view->setGeometry(300, 60, 40, 24);
    view->show();
    PickerDragState state;
    PickerPressDragTrigger trigger(view, state);
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(freezer.holders(&owner), 1);
    view->setParent(&elsewhere);
    view->show();
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(freezer.holders(&owner), 0);
    EXPECT_EQ(freezer.holders(&elsewhere), 0);
    EXPECT_TRUE(WindowMovabilityFreezer::isMovable(&owner));
    EXPECT_TRUE(WindowMovabilityFreezer::isMovable(&elsewhere));
}

// Disabling the trigger stops only the open callback. Freezing and thawing still run as a pair, so
// a press on a disabled button does not drag the window.
TEST_F(PressDrag, DisabledTriggerStillFreezes)
{
    auto* view = new QWidget(&owner);
    view->setGeometry(300, 60, 40, 24);
    view->show();
    PickerDragState state;
    PickerPressDragTrigger trigger(view, state);
    int opened = 0;
    trigger.open = [&] { ++opened; };
    trigger.enabled = false;
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(WindowMovabilityFreezer::shared().holders(&owner), 1);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(WindowMovabilityFreezer::shared().holders(&owner), 0);
}

} // namespace
} // namespace velm::test
