/*
 * Drives the toast controller and its window through whole lifetimes: reveal, time-out, hover,
 * replacement, the ended countdown, raising, joined calls, placement and masking. The tests work
 * on a Fixture whose manual clock fires the controller's delays, with fake calls and a compositor
 * that can be switched. A shown toast becomes visible a scheduler turn later, so tests call
 * advance(0) before they expect to see it. A dismissed toast first turns invisible and still
 * counts as presenting until its fade ends. One test wires two controllers to the shell's prompts,
 * and the accessibility and focus tests also wait on the real event loop.
 */
#include "ui/meetingtoasts/MeetingToastWindowController.h"
#include "ManualClock.h"
#include "shell/MeetingPromptToasts.h"
#include "support/AccessibilityAudit.h"
#include "support/ActiveWindow.h"
#include "support/EventLoop.h"
#include "ui/kit/CompositorStatus.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SettableCompositorWatch.h"
#include "ui/meetingtoasts/MeetingToastCloseButton.h"
#include "ui/meetingtoasts/MeetingToastModel.h"
#include "ui/meetingtoasts/MeetingToastPresenterView.h"
#include "ui/meetingtoasts/MeetingToastSplitButton.h"
#include "ui/meetingtoasts/MeetingToastSurface.h"
#include "ui/meetingtoasts/MeetingToastWindow.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Setting the value through set() tells listeners, while writing `call` directly changes it
// silently. The tests use the silent way for a call that is already there when tracking begins.
class FakeCalls final : public ConfirmedCallSource {
public:
    std::optional<ConfirmedCallSignal> call;
    std::optional<ConfirmedCallSignal> confirmedCall() const override { return call; }
    void set(std::optional<ConfirmedCallSignal> value)
    {
        call = std::move(value);
        emit confirmedCallChanged();
    }
};

struct Fixture {
    // Members are built in the order they are declared, so the raw pointer is set before
    // `compositing` takes ownership of the same object.
    explicit Fixture(bool composited = true)
        : compositor(new SettableCompositorWatch(composited)), compositing(std::unique_ptr<CompositorWatch>(compositor))
    {
    }

    SettableCompositorWatch* compositor; // owned by `compositing`
    CompositorStatus compositing;
    test::ManualClock clock;
    FakeCalls calls;
    // Declared after the clock, the calls and the compositor status, so it is destroyed before
    // them and its pointers to them stay valid for its whole life.
    MeetingToastWindowController controller{environment(), &calls, &compositing};
    int primaries = 0;

    MeetingToastEnvironment environment()
    {
        MeetingToastEnvironment environment;
        environment.scheduler = &clock;
        environment.now = [this] { return clock.now(); };
        return environment;
    }
    // Passing no seconds gives a toast that does not time out.
    void showDetected(std::optional<double> seconds = 10)
    {
        MeetingToastState state;
        state.source = QStringLiteral("Zoom");
        controller.showToast(state, seconds, {}, [this] { ++primaries; });
    }
    // This is false both with no toast and with one that is fading out; isPresenting() tells the
    // two apart.
    bool visible() const { return controller.model() && controller.model()->isVisible(); }
};

} // namespace

TEST(MeetingToastWindowController, FadesAtTenSecondsAndClosesAQuarterSecondLater)
{
    Fixture f;
    f.showDetected();
    EXPECT_TRUE(f.controller.isPresenting());
    EXPECT_FALSE(f.visible()); // revealed a turn later
    // Advancing by zero runs the work that is due right now, which includes the reveal.
    f.clock.advance(0);
    EXPECT_TRUE(f.visible());
    f.clock.advance(9.9);
    EXPECT_TRUE(f.visible());
    // 9.9 and 0.1 complete the 10 seconds, and the fade begins.
    f.clock.advance(0.1);
    EXPECT_FALSE(f.visible());
    EXPECT_TRUE(f.controller.isPresenting()); // fading out
    f.clock.advance(0.24);
    EXPECT_TRUE(f.controller.isPresenting());
    // 0.24 and 0.01 make the quarter second of the fade, after which the window is released as
    // well.
    f.clock.advance(0.01);
    EXPECT_FALSE(f.controller.isPresenting());
    EXPECT_FALSE(f.controller.window());
}

TEST(MeetingToastWindowController, HoverAndAnOpenMenuHoldTheToast)
{
    Fixture f;
    f.showDetected();
    f.clock.advance(5);
    f.controller.model()->hoverChanged(true);
    // The clock now stands at 25 seconds, well past the 10 that the toast would have had without
    // the hover.
    f.clock.advance(20);
    EXPECT_TRUE(f.visible());
    // Leaving starts a fresh wait of 3 seconds; whatever was left of the first 10 no longer
    // counts.
    f.controller.model()->hoverChanged(false);
    f.clock.advance(2.9);
    f.controller.model()->hoverChanged(true); // back within the 3 seconds
    f.clock.advance(10);
    EXPECT_TRUE(f.visible());
    f.controller.model()->hoverChanged(false);
    // The wait starts again from its full length. The 2.9 seconds used up before the second hover
    // are not carried over.
    f.clock.advance(2.9);
    EXPECT_TRUE(f.visible());
    f.clock.advance(0.1);
    EXPECT_FALSE(f.visible());

    Fixture g;
    g.showDetected();
    g.clock.advance(1);
    // An open menu holds the toast as a hover does, and closing it gives the same 3 seconds.
    g.controller.model()->setMenuOpen(true);
    g.clock.advance(30);
    EXPECT_TRUE(g.visible());
    g.controller.model()->setMenuOpen(false);
    g.clock.advance(3);
    EXPECT_FALSE(g.visible());
}

TEST(MeetingToastWindowController, ANewToastReplacesTheOldAtOnceAndKeepsItsOwnTimers)
{
    Fixture f;
    f.showDetected();
    f.clock.advance(0);
    // A QPointer turns null if the model is deleted, so the comparison below never reads a
    // dangling address.
    QPointer<MeetingToastModel> first(f.controller.model());
    f.clock.advance(8);
    f.showDetected();
    EXPECT_NE(f.controller.model(), first.data());
    f.clock.advance(0);
    f.clock.advance(2.5); // the first toast's 10 seconds pass
    EXPECT_TRUE(f.visible());
    // The second toast came at 8 seconds, so it ends at 18: 8 + 2.5 + 7.5.
    f.clock.advance(7.5);
    EXPECT_FALSE(f.visible());

    // Without an auto-dismissal nothing closes it.
    f.showDetected(std::nullopt);
    f.clock.advance(60);
    EXPECT_TRUE(f.visible());
}

TEST(MeetingToastWindowController, DismissBeforeTheRevealClosesAtOnce)
{
    Fixture f;
    f.showDetected();
    // Nothing has been revealed yet, so there is nothing to fade and the toast closes without the
    // quarter second.
    f.controller.dismiss();
    EXPECT_FALSE(f.controller.isPresenting());
    // The reveal was still queued when the toast closed, and running the clock must not bring it
    // back.
    f.clock.advance(1);
    EXPECT_FALSE(f.controller.isPresenting());
    f.controller.dismiss(); // nothing shown: nothing happens
    f.controller.tearDown();
}

TEST(MeetingToastWindowController, OnlyTheCloseButtonRunsTheUserDismissAction)
{
    Fixture f;
    int userDismissals = 0;
    f.controller.setUserDismissAction([&] { ++userDismissals; });
    f.showDetected();
    f.clock.advance(0);
    // The action is copied out of the model, so that it can be called twice even though the first
    // call starts the dismissal.
    const MeetingToastModel::Action close = f.controller.model()->onClose();
    close();
    close();
    EXPECT_EQ(userDismissals, 1);
    EXPECT_FALSE(f.visible());

    // The action is set anew, so the count staying at 1 shows that neither the time-out nor the
    // caller's dismissal runs it.
    f.controller.setUserDismissAction([&] { ++userDismissals; });
    f.showDetected();
    // 11 seconds cover the 10 of the toast and the quarter second of its fade.
    f.clock.advance(11); // timed out
    f.showDetected();
    f.clock.advance(0);
    f.controller.dismiss(); // the caller's dismissal
    f.clock.advance(1);
    EXPECT_EQ(userDismissals, 1);
}

TEST(MeetingToastWindowController, EndedCountdownEndsTheMeetingOnce)
{
    // Keeps a fixture together with the answers its closures give. The closures hold the Run's
    // address, so it must not be moved once show() was called.
    struct Run {
        Fixture f;
        bool recording = true;
        bool busy = false;
        int ends = 0;
        void show(std::optional<QString> title = QStringLiteral(" Standup \n"))
        {
            // The busy test comes before the recording test here, while scheduleEndedToast() takes
            // them the other way round. Both return bool, so swapping them still compiles.
            f.controller.showEnded(
                title, [this] { return busy; }, [this] { return recording; }, [this] { ++ends; });
        }
    };

    Run run;
    run.show();
    // The spaces and the line break around the title are gone.
    EXPECT_EQ(run.f.controller.model()->state().title, QStringLiteral("Standup"));
    run.f.clock.advance(0);
    run.f.clock.advance(14.9);
    EXPECT_EQ(run.ends, 0);
    run.f.clock.advance(0.1);
    run.f.clock.advance(0.25);
    EXPECT_EQ(run.ends, 1); // no later than a quarter second after the deadline
    EXPECT_FALSE(run.f.visible());
    // Nothing may fire a second time after the meeting was ended.
    run.f.clock.advance(30);
    EXPECT_EQ(run.ends, 1);

    Run kept;
    // A title of nothing but white space falls back to "Meeting".
    kept.show(QStringLiteral(" \n "));
    EXPECT_EQ(kept.f.controller.model()->state().title, QStringLiteral("Meeting"));
    kept.f.clock.advance(3);
    const MeetingToastModel::Action keep = kept.f.controller.model()->onKeepRecording();
    keep();
    // At 33 seconds the deadline is long past, and having chosen to keep recording must still
    // prevent the end.
    kept.f.clock.advance(30);
    EXPECT_EQ(kept.ends, 0);

    Run stopped;
    stopped.show(std::nullopt);
    stopped.f.clock.advance(5);
    // The recording stops from outside at 5 seconds, and the toast must notice within a quarter
    // second without any call from the test.
    stopped.recording = false;
    stopped.f.clock.advance(0.25);
    EXPECT_FALSE(stopped.f.visible());
    // "End meeting" once the recording stopped elsewhere only closes the toast.
    Run late;
    late.show();
    late.f.clock.advance(1);
    late.recording = false;
    // For an ended toast the primary action is "End meeting". It asks again whether the recording
    // still runs before it ends anything.
    const MeetingToastModel::Action end = late.f.controller.model()->onPrimary();
    end();
    EXPECT_FALSE(late.f.visible());
    // Both clocks go past their 15 seconds, to show that no deadline was left behind by the closed
    // toasts.
    stopped.f.clock.advance(30);
    late.f.clock.advance(30);
    EXPECT_EQ(stopped.ends + late.ends, 0);

    Run busy;
    busy.show();
    busy.f.clock.advance(2);
    // Turning busy while the toast is shown withdraws it and drops its deadline.
    busy.busy = true;
    busy.f.clock.advance(0.25);
    EXPECT_FALSE(busy.f.visible());
    busy.f.clock.advance(30);
    EXPECT_EQ(busy.ends, 0);
}

TEST(MeetingToastWindowController, TheBusyTestDelaysTheEndedToast)
{
    Fixture f;
    bool recording = true;
    bool busy = true;
    int ends = 0;
    f.controller.scheduleEndedToast(
        QStringLiteral("Review"), [&] { return recording; }, [&] { return busy; }, [&] { ++ends; });
    // However long the wait lasts, no toast appears while the test answers busy.
    f.clock.advance(5);
    EXPECT_FALSE(f.controller.isPresenting());
    busy = false;
    // The busy test is asked again within a quarter second, after which the toast shows by itself.
    f.clock.advance(0.25);
    ASSERT_TRUE(f.controller.isPresenting());
    EXPECT_EQ(f.controller.model()->state().kind, MeetingToastState::Kind::ended);

    // Stopping during the wait shows nothing; a dismissal cancels the wait.
    f.controller.tearDown();
    busy = true;
    f.controller.scheduleEndedToast(
        std::nullopt, [&] { return recording; }, [&] { return busy; }, [&] { ++ends; });
    // Both answers change before the clock moves, so the next look finds the way free but no
    // recording left to end.
    recording = false;
    busy = false;
    f.clock.advance(1);
    EXPECT_FALSE(f.controller.isPresenting());
    recording = true;
    busy = true;
    f.controller.scheduleEndedToast(
        std::nullopt, [&] { return recording; }, [&] { return busy; }, [&] { ++ends; });
    // No toast is on screen yet, so this call has just the pending wait to cancel.
    f.controller.dismiss();
    busy = false;
    f.clock.advance(1);
    EXPECT_FALSE(f.controller.isPresenting());
    // None of the three rounds reached a deadline: the first toast was torn down and the other two
    // never showed.
    EXPECT_EQ(ends, 0);
}

TEST(MeetingToastWindowController, RaisesAgainThreeTimesButNotWithTheMenuOpen)
{
    Fixture f;
    f.showDetected(std::nullopt);
    f.clock.advance(0);
    // The raises come 0.25, 1 and 2.5 seconds after the toast is shown; the steps here add up to
    // these times.
    f.clock.advance(0.25);
    EXPECT_EQ(f.controller.raiseCount(), 1);
    f.clock.advance(0.75);
    EXPECT_EQ(f.controller.raiseCount(), 2);
    f.clock.advance(1.5);
    EXPECT_EQ(f.controller.raiseCount(), 3);
    // There is no fourth raise, even though the toast stays on screen.
    f.clock.advance(10);
    EXPECT_EQ(f.controller.raiseCount(), 3);

    // The count belongs to the controller and runs on across toasts, so staying at 3 means that
    // this toast was not raised at all.
    f.showDetected(std::nullopt);
    f.clock.advance(0);
    f.controller.model()->setMenuOpen(true);
    f.clock.advance(5);
    EXPECT_EQ(f.controller.raiseCount(), 3);

    f.showDetected(std::nullopt);
    f.clock.advance(0.1);
    // Dismissed at 0.1 seconds, before the first raise is due at 0.25.
    f.controller.dismiss();
    f.clock.advance(5);
    EXPECT_EQ(f.controller.raiseCount(), 3);
}

TEST(MeetingToastWindowController, JoinedTrackingFollowsTheConfirmedCall)
{
    Fixture f;
    MeetingToastState state;
    state.kind = MeetingToastState::Kind::scheduled;
    f.controller.showToast(
        state, 10, [] {}, [] {});
    // Written without a signal, so trackJoinedCall() has to read the current call by itself. A
    // Zoom call does not match a Meet link.
    f.calls.call = ConfirmedCallSignal{QStringLiteral("us.zoom.xos"), std::nullopt};
    f.controller.trackJoinedCall(QUrl(QStringLiteral("https://meet.google.com/abc-defg-hij")));
    MeetingToastModel* model = f.controller.model();
    EXPECT_FALSE(model->isJoined());
    // A browser call counts when its meeting code is the one in the link.
    f.calls.set(ConfirmedCallSignal{QStringLiteral("org.mozilla.firefox"), QStringLiteral("abc-defg-hij")});
    EXPECT_TRUE(model->isJoined());
    // The joined state goes back when the call ends; it does not stick.
    f.calls.set(std::nullopt);
    EXPECT_FALSE(model->isJoined());

    // Already in the call when the toast shows; links of no platform are not followed.
    f.controller.showToast(
        state, 10, [] {}, [] {});
    f.calls.set(ConfirmedCallSignal{QStringLiteral("us.zoom.xos"), std::nullopt});
    // The word "zoom" in the path is not enough; the link's host decides whether there is a
    // platform to follow.
    f.controller.trackJoinedCall(QUrl(QStringLiteral("https://example.org/zoom")));
    EXPECT_FALSE(f.controller.model()->isJoined());
    // The call has not changed since it was set, so this match comes from reading it when tracking
    // starts.
    f.controller.trackJoinedCall(QUrl(QStringLiteral("https://zoom.us/j/123")));
    EXPECT_TRUE(f.controller.model()->isJoined());
    // A call in another app replaces the Zoom call, and the toast counts as not joined.
    f.calls.set(ConfirmedCallSignal{QStringLiteral("com.tinyspeck.slackmacgap"), std::nullopt});
    EXPECT_FALSE(f.controller.model()->isJoined());
}

namespace {

/// The first node under `node` with `role` and `name`, as a screen reader finds it.
QAccessibleInterface* findNode(QAccessibleInterface* node, QAccessible::Role role, const QString& name, int depth = 0)
{
    // Invisible nodes are skipped together with what lies below them, and the depth limit ends the
    // search if the tree should loop.
    if (!node || !node->isValid() || node->state().invisible || depth > 64)
        return nullptr;
    if (node->role() == role && node->text(QAccessible::Name) == name)
        return node;
    // The search goes depth first in child order, so of several matches the earliest one is
    // returned.
    for (int i = 0; i < node->childCount(); ++i)
        if (QAccessibleInterface* found = findNode(node->child(i), role, name, depth + 1))
            return found;
    return nullptr;
}

} // namespace

TEST(MeetingToastWindow, AScreenReaderPressesRecordAndOpensItsMenuWhileTheUsersFieldKeepsTheFocus)
{
    QLineEdit field;
    field.show();
    ASSERT_TRUE(test::activateWindow(field));
    field.setFocus();
    // Activation and focus arrive through the event loop, so the test waits for them. Without a
    // focused field the later focus checks would prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return field.hasFocus(); }));

    Fixture f;
    f.showDetected();
    f.clock.advance(0);
    MeetingToastWindow* window = f.controller.window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));
    EXPECT_TRUE(field.hasFocus()) << "the toast took the focus from the user's field";

    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->text(QAccessible::Name), QStringLiteral("Meeting detected"));
    EXPECT_EQ(root->text(QAccessible::Description), QStringLiteral("Zoom"));
    // Both audits return lists of findings, which are joined so that a failure prints them
    // together.
    const QStringList findings = test::auditTopLevelWindow(window) + test::auditAccessibleTree(window);
    EXPECT_TRUE(findings.isEmpty()) << findings.join('\n').toStdString();

    QAccessibleInterface* record = findNode(root, QAccessible::Button, QStringLiteral("Record"));
    ASSERT_TRUE(record) << "no Record button on the bus";
    ASSERT_TRUE(record->actionInterface());
    EXPECT_TRUE(record->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The press goes through the accessibility interface and not through a mouse event, and the
    // test waits because its effect may come later.
    record->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(test::waitUntil([&] { return f.primaries == 1; }));
    EXPECT_TRUE(field.hasFocus());

    f.showDetected();
    f.clock.advance(0);
    // The second toast has its own window, so the window and the accessible root are fetched
    // again; the old pointers must not be used.
    window = f.controller.window();
    ASSERT_TRUE(window);
    root = QAccessible::queryAccessibleInterface(window);
    QAccessibleInterface* chevron = findNode(root, QAccessible::Button, QStringLiteral("Choose summary template"));
    ASSERT_TRUE(chevron) << "no menu button on the bus";
    ASSERT_TRUE(chevron->actionInterface());
    EXPECT_TRUE(chevron->state().hasPopup);
    // The menu is opened through its accessible action, and the chevron must then report itself as
    // expanded.
    chevron->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    auto* button = window->findChild<MeetingToastSplitButton*>();
    ASSERT_TRUE(button);
    EXPECT_TRUE(test::waitUntil([&] { return button->isMenuOpen(); }));
    EXPECT_TRUE(chevron->state().expanded);
    // Closes the popup so that it does not stay open into the next test.
    if (QMenu* menu = button->openMenuWidget())
        menu->close();
}

TEST(MeetingToastSplitButton, SpaceAndReturnPressAndDownOpensTheMenuWithARing)
{
    QWidget host;
    host.resize(300, 100);
    MeetingToastSplitButton button(&host);
    button.move(20, 20);
    button.setTitle(QStringLiteral("Record"));
    // The menu has no options but is enabled, which is enough for the Down key to open it.
    button.setMenu(MeetingToastSplitButton::Menu{{}, true, QStringLiteral("Choose summary template")});
    button.resize(button.sizeHint());
    int presses = 0;
    QObject::connect(&button, &MeetingToastSplitButton::triggered, [&] { ++presses; });
    host.show();
    ASSERT_TRUE(test::activateWindow(host));
    button.clearFocus(); // the window's activation may have given it already
    // The focus is given as if by the Tab key, and the ring is expected to show for it.
    button.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return button.hasFocus(); }));
    const KitFocusRing* ring = KitFocusRing::of(&button);
    ASSERT_TRUE(ring);
    EXPECT_TRUE(test::waitUntil([&] { return ring->isShown(); }));
    QTest::keyClick(&button, Qt::Key_Space);
    QTest::keyClick(&button, Qt::Key_Return);
    EXPECT_EQ(presses, 2);
    // Disabling the main segment stops Space, but the menu can still be opened with Down.
    button.setMainDisabled(true);
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(presses, 2);
    QTest::keyClick(&button, Qt::Key_Down);
    EXPECT_TRUE(test::waitUntil([&] { return button.isMenuOpen(); }));
    if (QMenu* menu = button.openMenuWidget())
        menu->close();
}

TEST(MeetingToastWindow, SizeAndPlacement)
{
    // A width or height that is not a number, infinite or zero gives the whole fallback size, even
    // if the other value is usable.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(MeetingToastWindow::fittingSize(std::nan(""), 100), QSize(420, 168));
    EXPECT_EQ(MeetingToastWindow::fittingSize(300, inf), QSize(420, 168));
    EXPECT_EQ(MeetingToastWindow::fittingSize(0, 100), QSize(420, 168));
    // Fractions are rounded up, so the content is never cut by part of a point.
    EXPECT_EQ(MeetingToastWindow::fittingSize(300.2, 100), QSize(301, 100));
    // The card's top-right corner 8 points inside the available area's, and
    // the window (its clear margin cut where it meets an edge) inside the area.
    const QRect areas[] = {QRect(0, 0, 1280, 720), QRect(0, 30, 1280, 690), QRect(0, 0, 1600, 1000),
                           QRect(48, 28, 1552, 972), QRect(1280, 40, 1600, 960)};
    // The areas cover a plain screen, panels at the top and the left, and a screen that begins at
    // x = 1280, so offsets that are not zero are tested as well.
    const QSize size(500, 170);
    for (const QRect& available : areas) {
        const MeetingToastWindow::Placement placed = MeetingToastWindow::placement(available, size);
        EXPECT_TRUE(available.contains(placed.frame)) << available.x() << "," << available.y();
        // The content's origin may lie outside the frame. For the first area it is (824, -44), so
        // 44 rows of the clear margin are cut off at the top.
        const QPoint origin = placed.frame.topLeft() + placed.contentOrigin;
        // The card sits 52 points inside the content, so taking 52 away leaves its right edge, 8
        // points from the area's. For the first area that is 824 + 500 - 52 = 1272 = 1280 - 8.
        EXPECT_EQ(origin.x() + size.width() - 52, available.right() + 1 - 8);
        EXPECT_EQ(origin.y() + 52, available.top() + 8);
        // Only the margins on the top and right are cut.
        EXPECT_EQ(placed.frame.left(), origin.x());
        EXPECT_EQ(placed.frame.bottom(), origin.y() + size.height() - 1);
    }
}

TEST(MeetingToastWindow, APlacedWindowKeepsTheCardWhereItWasMeant)
{
    Fixture f;
    f.showDetected();
    MeetingToastWindow* window = f.controller.window();
    ASSERT_TRUE(window);
    const QRect available(0, 30, 1280, 690);
    const QSize size = window->presenter().sizeHint();
    window->place(available, size);
    EXPECT_TRUE(available.contains(window->geometry()));
    // The card's frame is in presenter coordinates, and adding the presenter's position turns it
    // into window coordinates.
    const QRect card = window->presenter().cardFrame().translated(window->presenter().pos());
    EXPECT_EQ(window->width() - 1 - card.right(), 8);
    EXPECT_EQ(card.top(), 8);
    EXPECT_TRUE(window->visibleShape().boundingRect().toAlignedRect().contains(card));
}

TEST(MeetingToastWindowController, IdleHoldsNoWindow)
{
    Fixture f;
    EXPECT_FALSE(f.controller.window());
    EXPECT_FALSE(f.controller.hasToastModel());
    f.showDetected();
    f.controller.tearDown();
    // No event loop is running here, so deletions that were put off are delivered by hand before
    // the window is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(f.controller.window());
}

namespace {

class FakeDetection final : public MeetingSuggestionSource {
public:
    int starts = 0;
    int dismissals = 0;
    void startSuggestedMeeting(const MeetingSuggestion&, bool, bool) override { ++starts; }
    void dismissSuggestion() override { ++dismissals; }
    bool isDetectionOff() const override { return false; }
};

// Stopping also turns `recording` off, so whoever asks afterwards sees that the meeting is over.
// The start time lies one hour before the manual clock's.
class FakeMeeting final : public MeetingRecordingState {
public:
    bool recording = true;
    QDateTime startedAt = QDateTime(QDate(2026, 12, 17), QTime(9, 0), QTimeZone::utc());
    int stops = 0;
    bool isRecording() const override { return recording; }
    std::optional<QDateTime> recordingStartedAt() const override { return startedAt; }
    std::optional<QString> sessionTitle() const override { return QStringLiteral("Planning"); }
    void stopMeeting() override
    {
        ++stops;
        recording = false;
    }
};

} // namespace

TEST(MeetingToastWindowController, DrivenThroughTheShellPrompts)
{
    test::ManualClock clock;
    MeetingToastEnvironment environment;
    environment.scheduler = &clock;
    environment.now = [&] { return clock.now(); };
    FakeCalls calls;
    CompositorStatus compositing(std::make_unique<SettableCompositorWatch>(true));
    // Suggestions and the end reminder have a controller each, with the same clock, calls and
    // compositor status.
    MeetingToastWindowController prompt(environment, &calls, &compositing);
    MeetingToastWindowController reminder(environment, &calls, &compositing);
    FakeDetection detection;
    FakeMeeting meeting;
    MeetingPromptToasts toasts({prompt, reminder, detection, meeting, [] { return false; },
                                [](const QUrl& url) -> std::optional<QString> {
                                    // The real link check decides whether there is a platform, and
                                    // the host stands for its name.
                                    return meetingLinkPlatform(url) ? std::optional<QString>(url.host()) : std::nullopt;
                                },
                                [](const QUrl&) { return true; }, [] { return false; }, [&] { return clock.now(); }});

    MeetingSuggestion suggestion;
    suggestion.appName = QStringLiteral("Zoom");
    toasts.showMeetingSuggestion(suggestion);
    ASSERT_TRUE(prompt.model());
    EXPECT_EQ(prompt.model()->state().source, QStringLiteral("Zoom"));
    clock.advance(0);
    const MeetingToastModel::Action close = prompt.model()->onClose();
    close();
    // Closing the suggestion by its button reaches the detection as a dismissal, through the
    // shell's own wiring.
    EXPECT_EQ(detection.dismissals, 1);
    clock.advance(1);
    EXPECT_FALSE(prompt.isPresenting());

    suggestion.startingSoon = true;
    suggestion.eventTitle = QStringLiteral("Sync");
    suggestion.meetingLink = QUrl(QStringLiteral("https://zoom.us/j/42"));
    toasts.showMeetingSuggestion(suggestion);
    clock.advance(0);
    ASSERT_TRUE(prompt.model());
    // A suggestion that starts soon and has a link offers to join as well as to record.
    EXPECT_TRUE(prompt.model()->onJoinAndRecord());
    // The shell must have asked the controller to follow the suggestion's link, or this call would
    // not mark the toast as joined.
    calls.set(ConfirmedCallSignal{QStringLiteral("us.zoom.xos"), std::nullopt});
    EXPECT_TRUE(prompt.model()->isJoined());
    const MeetingToastModel::Action record = prompt.model()->onPrimary();
    record();
    // The primary action starts the suggested meeting and hides the toast at once, with no clock
    // step in between.
    EXPECT_EQ(detection.starts, 1);
    EXPECT_FALSE(prompt.model()->isVisible());

    toasts.remindMeetingSeemsOver();
    // Delivers anything queued on Qt's own event loop, which the manual clock does not drive.
    QCoreApplication::processEvents();
    ASSERT_TRUE(reminder.model());
    EXPECT_EQ(reminder.model()->state().title, QStringLiteral("Planning"));
    clock.advance(0);
    // 15 seconds of countdown and a quarter second in which the end must have been carried out.
    clock.advance(15.25);
    EXPECT_EQ(meeting.stops, 1);
    // The model may already be gone or may still be fading; either is accepted.
    EXPECT_FALSE(reminder.model() && reminder.model()->isVisible());
}

TEST(MeetingToastWindowController, WithoutACompositorTheWindowIsCutToTheCardLive)
{
    Fixture f(false);
    f.showDetected();
    f.clock.advance(0);
    MeetingToastWindow* window = f.controller.window();
    ASSERT_TRUE(window);
    // Works out the expected mask from the shape at the moment of the call, clipped to the window.
    // It has to be called again after each change, since the shape follows hovering.
    const auto cut = [window] {
        return QRegion(window->visibleShape().toFillPolygon().toPolygon()) & QRegion(window->rect());
    };
    const QRect card = window->presenter().cardFrame().translated(window->presenter().pos());
    ASSERT_FALSE(card.isEmpty());
    // The translucent attribute is set even without a compositor; drawsOpaque() is what tells the
    // two modes apart.
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(window->drawsOpaque());
    EXPECT_EQ(window->mask(), cut());
    EXPECT_TRUE(window->mask().contains(card.center()));
    EXPECT_FALSE(window->mask().contains(QPoint(1, 1)));
    // The corner pixel of the card's rectangle lies outside its rounded corner, so it must not be
    // in the mask.
    EXPECT_FALSE(window->mask().contains(card.bottomRight()));

    // While hovered the close button's circle over the top-left corner is kept too.
    const QPoint closeCentre =
        card.topLeft() - QPoint(4, 4) +
        QPoint(MeetingToastCloseButton::kDrawnDiameter, MeetingToastCloseButton::kDrawnDiameter) / 2;
    // This point is inside the close button's circle but outside the card's rounded corner, so it
    // shows whether the circle is part of the mask.
    EXPECT_FALSE(window->mask().contains(closeCentre - QPoint(3, 3)));
    f.controller.model()->hoverChanged(true);
    EXPECT_EQ(window->mask(), cut());
    EXPECT_TRUE(window->mask().contains(closeCentre - QPoint(3, 3)));
    f.controller.model()->hoverChanged(false);

    // The same window follows the compositor while it is shown: an empty mask means that it is no
    // longer cut, and switching back restores the cut without a new toast.
    f.compositor->setComposited(true);
    EXPECT_FALSE(window->drawsOpaque());
    EXPECT_TRUE(window->mask().isEmpty());
    f.compositor->setComposited(false);
    EXPECT_TRUE(window->drawsOpaque());
    EXPECT_EQ(window->mask(), cut());
}
