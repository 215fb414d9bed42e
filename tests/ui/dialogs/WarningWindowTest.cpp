/*
 * Drives the two ways a warning reaches the screen: a controller that opens a window of its own,
 * and overlays laid over host windows that follow one shared WarningState. Presenting stores a
 * config with its two actions; a button press runs the matching action and clears the warning,
 * while a backdrop click or dismissal clears it without one. Work that is posted or animated is
 * awaited by polling with a timeout. The drawing cases instead set the effect's or animation's
 * progress by hand, so that pixels can be compared at exact points of the motion.
 */
#include "DialogTestSupport.h"
#include "shell/AppearanceService.h"
#include "support/AccessibilityAudit.h"
#include "support/EventLoop.h"
#include "ui/dialogs/WarningCardButton.h"
#include "ui/dialogs/WarningCardEffect.h"
#include "ui/dialogs/WarningModalOverlay.h"
#include "ui/dialogs/WarningModalView.h"
#include "ui/dialogs/WarningState.h"
#include "ui/dialogs/WarningWindowController.h"
#include "ui/kit/CompositorStatus.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SettableCompositorWatch.h"

#include <QApplication>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QThread>
#include <QVariantAnimation>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Counts visible windows rather than existing ones, because a closed window may stay among the
// top-level widgets until it is deleted.
int visibleWarningWindows()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<WarningWindow*>(widget) && widget->isVisible())
            ++count;
    return count;
}

// With no width given, the card's width follows from the message's line count.
WarningConfig withWidth(std::optional<qreal> width, const QString& message)
{
    WarningConfig config = WarningConfig::noCompatibleModes();
    config.message = message;
    config.width = width;
    return config;
}

} // namespace

TEST(WarningWindow, WindowSidesFollowTheCardWidth)
{
    // The window is a square 80 larger than the card: 260 gives 340, the 300 of a six-line message
    // gives 380, and an explicit 400 gives 480.
    EXPECT_EQ(WarningWindowController::windowSide(withWidth(std::nullopt, QStringLiteral("short"))), 340);
    EXPECT_EQ(WarningWindowController::windowSide(withWidth(std::nullopt, QStringLiteral("1\n2\n3\n4\n5\n6"))), 380);
    EXPECT_EQ(WarningWindowController::windowSide(withWidth(400, QStringLiteral("short"))), 480);

    test::CountingAlertSound alert;
    WarningWindowController controller(alert, nullptr);
    controller.show(withWidth(400, QStringLiteral("short")), nullptr, {}, {});
    ASSERT_TRUE(controller.window());
    EXPECT_EQ(controller.window()->size(), QSize(480, 480));
    // The card sits in the middle of the window.
    EXPECT_EQ(controller.window()->card()->geometry().center(), controller.window()->rect().center());
    controller.close();
}

TEST(WarningWindow, ThePrimaryActionRunsBeforeTheWindowCloses)
{
    test::CountingAlertSound alert;
    WarningWindowController controller(alert, nullptr);
    bool windowOpenDuringAction = false;
    int secondaryRuns = 0;
    // The action asks the controller for its window while it runs, which records whether the
    // window was still there at that moment.
    controller.show(
        WarningConfig::lidClosed(), nullptr, [&] { windowOpenDuringAction = controller.window(); },
        [&] { ++secondaryRuns; });
    // A QPointer, because the window may be deleted once it closes. It turns null then, and the
    // wait below accepts either a deleted or a hidden window.
    QPointer<WarningWindow> window = controller.window();
    ASSERT_TRUE(window);
    window->card()->primaryButton()->click();
    EXPECT_TRUE(windowOpenDuringAction);
    // The controller lets go of the window within the click itself, even if the window takes a
    // while longer to leave the screen.
    EXPECT_FALSE(controller.window());
    EXPECT_EQ(secondaryRuns, 0);
    ASSERT_TRUE(test::waitUntil([&] { return !window || !window->isVisible(); }, 2000));
    // Closing again does nothing.
    controller.close();
}

TEST(WarningWindow, AnActionThatPresentsAnotherWarningKeepsIt)
{
    test::CountingAlertSound alert;
    WarningWindowController controller(alert, nullptr);
    // The action calls show() again from inside the first warning's button press. Closing whatever
    // window is current once the action returns would take the new warning down, so the close must
    // apply to the warning that was pressed.
    controller.show(WarningConfig::lidClosed(), nullptr,
                    [&] { controller.show(WarningConfig::noCompatibleModes(), nullptr, {}, {}); }, {});
    controller.window()->card()->primaryButton()->click();
    ASSERT_TRUE(controller.window());
    EXPECT_EQ(controller.window()->card()->config(), WarningConfig::noCompatibleModes());
    controller.close();
}

TEST(WarningWindow, TwoPresentsBeepTwiceAndLeaveOneWindow)
{
    test::CountingAlertSound alert;
    WarningWindowController controller(alert, nullptr);
    int firstRuns = 0;
    // Both actions raise the same counter, so a zero at the end shows that being replaced runs
    // neither of them.
    controller.presentWithBeep(
        WarningConfig::lidClosed(), [&] { ++firstRuns; }, [&] { ++firstRuns; });
    controller.presentWithBeep(WarningConfig::accessibilityRequired(), {}, {});
    // Nothing happens before the caller returns to the event loop.
    EXPECT_EQ(alert.plays, 0);
    EXPECT_FALSE(controller.window());
    // Each call beeps, including the one whose warning is replaced straight away by the next.
    ASSERT_TRUE(test::waitUntil([&] { return alert.plays == 2; }, 2000));
    ASSERT_TRUE(test::waitUntil([&] { return visibleWarningWindows() == 1; }, 2000));
    EXPECT_EQ(controller.window()->card()->config(), WarningConfig::accessibilityRequired());
    EXPECT_EQ(firstRuns, 0);
    controller.close();
    ASSERT_TRUE(test::waitUntil([&] { return visibleWarningWindows() == 0; }, 2000));
}

TEST(WarningWindow, APresentFromAnotherThreadArrivesOnTheMainThread)
{
    test::CountingAlertSound alert;
    WarningWindowController controller(alert, nullptr);
    WarningState state(&alert);
    QThread* shownOn = nullptr;
    QThread* stateChangedOn = nullptr;
    // A direct connection runs the lambda on the thread that emits. The default connection would
    // queue a signal from the worker over to the main thread, and the check would pass even if the
    // signal came from the wrong thread.
    QObject::connect(
        &controller, &WarningWindowController::shown, &controller, [&] { shownOn = QThread::currentThread(); },
        Qt::DirectConnection);
    QObject::connect(
        &state, &WarningState::configChanged, &state, [&] { stateChangedOn = QThread::currentThread(); },
        Qt::DirectConnection);
    QThread* worker = QThread::create([&] {
        controller.presentWithBeep(WarningConfig::accessibilityRequired(), {}, {});
        state.present(WarningConfig::noCompatibleModes(), true, {}, {});
    });
    worker->start();
    // The main thread blocks here and handles no events, so both calls must hand their work over
    // and return. A call that waited for the main thread would run into the timeout.
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    ASSERT_TRUE(test::waitUntil([&] { return shownOn && stateChangedOn; }, 3000));
    EXPECT_EQ(shownOn, QThread::currentThread());
    EXPECT_EQ(stateChangedOn, QThread::currentThread());
    // One beep comes from the controller and one from the state, which was given the same sound
    // and asked to play it.
    EXPECT_EQ(alert.plays, 2);
    controller.close();
}

TEST(WarningWindow, WithoutACompositorTheCardIsOpaqueAndTheWindowCutToItLive)
{
    test::CountingAlertSound alert;
    auto watch = std::make_unique<SettableCompositorWatch>(false);
    // Taken before the move. Moving the unique_ptr passes on ownership but leaves the object where
    // it is, so the reference holds for as long as the status lives.
    SettableCompositorWatch& fake = *watch;
    CompositorStatus status(std::move(watch));
    WarningWindowController controller(alert, &status);
    controller.show(WarningConfig::accessibilityRequired(), nullptr, {}, {});
    WarningWindow* window = controller.window();
    ASSERT_TRUE(window);
    // The expected mask is the card's rounded outline in window coordinates, rounded to whole
    // pixels and then clipped to the window.
    const QRegion cardShape(continuousRoundedRect(QRectF(window->card()->geometry()), WarningModalView::kBorderRadius)
                                .toFillPolygon()
                                .toPolygon());
    EXPECT_TRUE(window->drawsOpaque());
    EXPECT_EQ(window->mask(), cardShape & QRegion(window->rect()));
    // Two points that must be cut away: one in the margin around the card, and the corner of the
    // card's bounding box, which lies outside the rounded outline.
    EXPECT_FALSE(window->mask().contains(QPoint(2, 2)));
    EXPECT_FALSE(window->mask().contains(window->card()->geometry().topLeft()));
    // Samples the card's own background near the middle of its top edge. Alpha 255 means nothing
    // behind the card can show through.
    EXPECT_EQ(test::render(*window->card()).pixelColor(window->card()->width() / 2, 8).alpha(), 255);

    // A compositor starting while the warning shows: see-through again.
    fake.setComposited(true);
    EXPECT_FALSE(window->drawsOpaque());
    // An empty mask is Qt's way of saying the window is not cut at all.
    EXPECT_TRUE(window->mask().isEmpty());
    EXPECT_LT(test::render(*window->card()).pixelColor(window->card()->width() / 2, 8).alpha(), 255);

    fake.setComposited(false);
    EXPECT_TRUE(window->drawsOpaque());
    EXPECT_EQ(window->mask(), cardShape & QRegion(window->rect()));
    controller.close();
}

// Two host windows and one state for them to share. The alert is declared before the state, which
// keeps a pointer to it, so it is built first and destroyed last. Overlays are locals of each test
// and are gone before the hosts and the state.
class WarningOverlayTest : public ::testing::Test {
protected:
    WarningOverlayTest() : state(&alert)
    {
        // The hosts must be on screen, as a child overlay does not count as visible while its
        // window is hidden.
        for (QWidget* window : {&first, &second}) {
            window->resize(750, 500);
            window->show();
        }
    }
    test::CountingAlertSound alert;
    WarningState state;
    QWidget first;
    QWidget second;
};

TEST_F(WarningOverlayTest, BothWindowsShowTheWarningAndOnePressClearsBoth)
{
    WarningModalOverlay a(&first, state);
    WarningModalOverlay b(&second, state);
    int primaryRuns = 0;
    state.present(WarningConfig::deleteModelConfirmation(QStringLiteral("Base")), false, [&] { ++primaryRuns; }, {});
    // The shown amount runs from 0 to 1, and 1 means the entrance has finished.
    ASSERT_TRUE(test::waitUntil([&] { return a.shownAmount() == 1 && b.shownAmount() == 1; }, 2000));
    EXPECT_EQ(a.geometry(), first.rect());
    ASSERT_TRUE(b.card());
    // Pressed on one card only. The action belongs to the shared state, so it runs once, and
    // clearing the state sends the other overlay away too.
    b.card()->primaryButton()->click();
    EXPECT_EQ(primaryRuns, 1);
    EXPECT_FALSE(state.config());
    // The state is cleared at once, but an overlay keeps its displayed warning until its exit has
    // run.
    ASSERT_TRUE(test::waitUntil([&] { return !a.displayed() && !b.displayed(); }, 2000));
    EXPECT_FALSE(a.isVisible());
    EXPECT_EQ(alert.plays, 0);
}

// A card that asks takes the keyboard from the content under it, keeps Tab
// among its own buttons, and Escape answers the card only (Cancel): the
// window's own Escape (closing a sheet) does not run. The keyboard then goes
// back where it was.
TEST_F(WarningOverlayTest, TheCardTakesTheKeyboardKeepsTabAndAnswersEscape)
{
    auto* before = new QPushButton(QStringLiteral("New template"), &first);
    auto* deleteButton = new QPushButton(QStringLiteral("Delete this template"), &first);
    before->move(10, 10);
    deleteButton->move(10, 60);
    before->show();
    deleteButton->show();
    int sheetClosings = 0;
    // A shortcut covers its whole window by default, so this one would fire on Escape with the
    // focus anywhere in the host unless the card claims the key first.
    auto* closeSheet = new QShortcut(QKeySequence(Qt::Key_Escape), &first);
    QObject::connect(closeSheet, &QShortcut::activated, [&] { ++sheetClosings; });
    WarningModalOverlay overlay(&first, state);
    // Focus and shortcuts work only in the active window, and activation may arrive late.
    first.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return first.isActiveWindow(); }, 5000));
    // The place the keyboard has to return to once the card is answered.
    deleteButton->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), deleteButton);

    int deletions = 0;
    int cancels = 0;
    state.present(WarningConfig::deleteModelConfirmation(QStringLiteral("Standup")), false, [&] { ++deletions; },
                  [&] { ++cancels; });
    ASSERT_TRUE(test::waitUntil([&] { return overlay.card() && overlay.card()->isVisible(); }, 2000));
    WarningModalView* card = overlay.card();
    // The secondary button, Cancel in this warning, gets the focus first, not the one that
    // deletes.
    EXPECT_EQ(QApplication::focusWidget(), card->secondaryButton()) << "the card did not take the keyboard";
    // Even presses go forward and odd ones back: Tab, Shift+Tab, Tab, Shift+Tab, Tab. The focus
    // widget is read anew each time because the press before has moved it.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), i % 2 ? Qt::Key_Backtab : Qt::Key_Tab,
                        i % 2 ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && card->isAncestorOf(focus)) << "Tab left the card at press " << i + 1;
        const KitFocusRing* ring = KitFocusRing::of(focus);
        EXPECT_TRUE(ring && ring->isShown()) << "no ring at press " << i + 1;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(sheetClosings, 0) << "Escape reached the window under the card";
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(state.config());
    EXPECT_EQ(QApplication::focusWidget(), deleteButton) << "the keyboard did not come back";

    // Once the card is gone, the window's Escape is its own again.
    ASSERT_TRUE(test::waitUntil([&] { return !overlay.isVisible(); }, 2000));
    // The same key that the card swallowed before now reaches the shortcut.
    QTest::keyClick(deleteButton, Qt::Key_Escape);
    EXPECT_EQ(sheetClosings, 1);
}

TEST_F(WarningOverlayTest, TheBackdropDismissesWithoutAnAction)
{
    WarningModalOverlay overlay(&first, state);
    int runs = 0;
    // Both actions share a counter, since a dismissal through the backdrop must run neither.
    state.present(
        WarningConfig::lidClosed(), true, [&] { ++runs; }, [&] { ++runs; });
    ASSERT_TRUE(test::waitUntil([&] { return overlay.shownAmount() == 1; }, 2000));
    EXPECT_EQ(alert.plays, 1);
    // A click on the card itself is not a backdrop click.
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, overlay.card()->geometry().center() + QPoint(0, -20));
    EXPECT_TRUE(state.config());
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(state.config());
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(test::waitUntil([&] { return !overlay.displayed(); }, 2000));
}

TEST_F(WarningOverlayTest, PresentingDuringTheExitBringsTheCardBack)
{
    WarningModalOverlay overlay(&first, state);
    state.present(WarningConfig::lidClosed(), false, {}, {});
    ASSERT_TRUE(test::waitUntil([&] { return overlay.shownAmount() == 1; }, 2000));
    state.dismiss();
    // Long enough for the exit to begin, short enough that the old card is still displayed.
    test::spinFor(30);
    EXPECT_TRUE(overlay.displayed());
    state.present(WarningConfig::noCompatibleModes(), false, {}, {});
    ASSERT_TRUE(test::waitUntil([&] { return overlay.shownAmount() == 1; }, 2000));
    // Waits longer than a whole exit. If the interrupted exit could still finish, it would clear
    // the new card within this time.
    test::spinFor(WarningModalOverlay::kExitMs + 50);
    ASSERT_TRUE(overlay.displayed());
    EXPECT_EQ(*overlay.displayed(), WarningConfig::noCompatibleModes());
    EXPECT_TRUE(overlay.isVisible());
}

// Presenting a config equal to the current one emits no change and keeps the card, but the new
// actions replace the old ones.
TEST_F(WarningOverlayTest, AnEqualWarningChangesNothingButTheActions)
{
    WarningModalOverlay overlay(&first, state);
    int firstRuns = 0;
    int secondRuns = 0;
    state.present(WarningConfig::lidClosed(), false, [&] { ++firstRuns; }, {});
    ASSERT_TRUE(test::waitUntil([&] { return overlay.shownAmount() == 1; }, 2000));
    int changes = 0;
    // Connected after the first warning is up, so it counts changes from the second present alone.
    QObject::connect(&state, &WarningState::configChanged, [&] { ++changes; });
    WarningModalView* card = overlay.card();
    state.present(WarningConfig::lidClosed(), false, [&] { ++secondRuns; }, {});
    // Gives a posted change the chance to arrive before its absence is checked.
    test::spinFor(50);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(overlay.card(), card);
    EXPECT_EQ(overlay.shownAmount(), 1);
    card->primaryButton()->click();
    EXPECT_EQ(firstRuns, 0);
    EXPECT_EQ(secondRuns, 1);
}

namespace {

/// The host as the window shows it at `shown` of each entrance frame, the
/// card's motion drawn by its effect.
QList<QImage> entranceFrames(QWidget& host, WarningModalOverlay& overlay)
{
    QList<QImage> frames;
    auto* effect = static_cast<WarningCardEffect*>(overlay.card()->graphicsEffect());
    // The effect is switched on by hand and stepped through fixed amounts, so frames from two
    // overlays match in progress whatever the animation's timing was.
    effect->setEnabled(true);
    for (const qreal shown : {0.1, 0.3, 0.7, 0.9}) {
        effect->setShown(shown);
        frames << host.grab().toImage();
    }
    // Puts the effect back as it is for a resting card: fully shown and switched off.
    effect->setShown(1);
    effect->setEnabled(false);
    return frames;
}

} // namespace

// An overlay that has shown a card before paints the next entrance as a new
// overlay does, whatever changed while it was at rest or hidden.
TEST_F(WarningOverlayTest, AnEntranceShowsTheCardAsItIsNowAfterEachChange)
{
    // "Base" and "Tiny" have the same number of letters, so that pair tests a change of text; the
    // long name tests a change of size.
    const WarningConfig shortWarning = WarningConfig::deleteModelConfirmation(QStringLiteral("Base"));
    const WarningConfig otherWarning = WarningConfig::deleteModelConfirmation(QStringLiteral("Tiny"));
    const WarningConfig longWarning =
        WarningConfig::deleteModelConfirmation(QStringLiteral("A model with a name long enough to need a wider card"));
    const auto lightTheme = [](QWidget& host) { host.setPalette(AppearanceService::lightPalette()); };
    const auto darkTheme = [](QWidget& host) { host.setPalette(AppearanceService::darkPalette()); };
    const struct {
        const char* change;
        WarningConfig next;
        std::function<void(QWidget&)> theme;
    } changes[] = {
        {"nothing", shortWarning, lightTheme},
        {"another warning", otherWarning, lightTheme},
        {"a larger card", longWarning, lightTheme},
        {"the theme", shortWarning, darkTheme},
    };
    // Waits for the config as well as the amount, so that a card still resting from before cannot
    // pass for the new one.
    const auto presentAndRest = [&](WarningModalOverlay& overlay, const WarningConfig& config) {
        state.present(config, false, {}, {});
        return test::waitUntil([&] { return overlay.displayed() == config && overlay.shownAmount() == 1; }, 2000);
    };
    const auto dismiss = [&](WarningModalOverlay& overlay) {
        state.dismiss();
        return test::waitUntil([&] { return !overlay.displayed(); }, 2000);
    };
    for (const auto& row : changes) {
        SCOPED_TRACE(row.change);
        QList<QImage> again;
        {
            lightTheme(first);
            WarningModalOverlay overlay(&first, state);
            ASSERT_TRUE(presentAndRest(overlay, shortWarning));
            // These frames are thrown away. Drawing them fills whatever the overlay and effect
            // keep between entrances, so anything stale would show in the later frames.
            entranceFrames(first, overlay);
            ASSERT_TRUE(dismiss(overlay));
            // The theme changes while the overlay is hidden, between the two entrances.
            row.theme(first);
            ASSERT_TRUE(presentAndRest(overlay, row.next));
            again = entranceFrames(first, overlay);
            // The state must be empty before the next overlay is made. An overlay ignores a
            // warning already held when it is created, and presenting an equal one signals no
            // change, so in the "nothing" row the second overlay would otherwise wait in vain.
            ASSERT_TRUE(dismiss(overlay));
        }
        QList<QImage> fresh;
        {
            // The reference comes from an overlay that has never shown a card, in a host of the
            // same size and theme.
            row.theme(second);
            WarningModalOverlay overlay(&second, state);
            ASSERT_TRUE(presentAndRest(overlay, row.next));
            fresh = entranceFrames(second, overlay);
            ASSERT_TRUE(dismiss(overlay));
        }
        // Stops on a mismatch, since the loop below indexes both lists by the length of one.
        ASSERT_EQ(again.size(), fresh.size());
        for (int i = 0; i < fresh.size(); ++i)
            EXPECT_TRUE(again[i] == fresh[i]) << "frame " << i;
    }
}

// A warning that comes while the card moves is drawn from its next frame on,
// not the picture the motion started with.
TEST_F(WarningOverlayTest, AWarningThatComesWhileTheCardMovesIsDrawnAtOnce)
{
    const WarningConfig next = WarningConfig::deleteModelConfirmation(QStringLiteral("Tiny"));
    QImage fresh;
    {
        WarningModalOverlay overlay(&second, state);
        state.present(next, false, {}, {});
        ASSERT_TRUE(test::waitUntil([&] { return overlay.shownAmount() == 1; }, 2000));
        // Index 1 is the frame drawn at 0.3, the amount the moving card is set to below.
        fresh = entranceFrames(second, overlay).value(1);
        state.dismiss();
        ASSERT_TRUE(test::waitUntil([&] { return !overlay.displayed(); }, 2000));
    }
    WarningModalOverlay overlay(&first, state);
    state.present(WarningConfig::deleteModelConfirmation(QStringLiteral("Base")), false, {}, {});
    ASSERT_TRUE(test::waitUntil([&] { return overlay.shownAmount() == 1; }, 2000));
    auto* effect = static_cast<WarningCardEffect*>(overlay.card()->graphicsEffect());
    effect->setEnabled(true);
    effect->setShown(0.1);
    // The grab is there to make the effect draw once with the old warning, so that any picture it
    // keeps is of "Base".
    first.grab();
    state.present(next, false, {}, {});
    // Waits for the config alone; the amount is set by hand right after.
    ASSERT_TRUE(test::waitUntil([&] { return overlay.displayed() == next; }, 2000));
    effect->setShown(0.3);
    EXPECT_TRUE(first.grab().toImage() == fresh);
}

TEST_F(WarningOverlayTest, AWarningHeldBeforeTheOverlayExistsIsNotShown)
{
    // Sets the config before any overlay is listening. An overlay reacts to changes and does not
    // pick up what the state already holds.
    state.setConfig(WarningConfig::lidClosed());
    WarningModalOverlay overlay(&first, state);
    test::spinFor(50);
    EXPECT_FALSE(overlay.displayed());
    EXPECT_FALSE(overlay.isVisible());
}

// Each kind of warning as a screen reader and a reader of low contrast meet
// it, light and dark: a window named for people, its buttons named and
// acting, its texts readable on the card.
TEST(WarningWindow, EveryKindPassesTheAccessibilityAuditInBothThemes)
{
    const WarningConfig kinds[] = {WarningConfig::lidClosed(), WarningConfig::accessibilityRequired(),
                                   WarningConfig::noCompatibleModes(), WarningConfig::agentPluginInstalled(),
                                   WarningConfig::deleteModelConfirmation(QStringLiteral("Large v3"))};
    // Installed before the first window exists, so the audits below meet it in place for every
    // warning.
    KitAccessibility::install();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? AppearanceService::darkPalette() : AppearanceService::lightPalette());
        for (const WarningConfig& kind : kinds) {
            SCOPED_TRACE(kind.title.toStdString() + (dark ? ", dark" : ", light"));
            test::CountingAlertSound alert;
            WarningWindowController controller(alert, nullptr);
            controller.show(
                kind, nullptr, [] {}, [] {});
            QWidget* window = controller.window();
            ASSERT_TRUE(window);
            ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));
            QStringList findings = test::auditTopLevelWindow(window);
            // The results of all three audits go into one list, so a failure reports everything
            // found for that warning and theme.
            findings << test::auditAccessibleTree(window) << test::auditLabelContrast(window);
            EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
            controller.close();
        }
    }
    // The palette belongs to the whole application, so the light one is put back for the tests
    // that follow.
    QApplication::setPalette(AppearanceService::lightPalette());
}

// The backdrop's fade paints a picture of the host taken as it starts: the
// host's widgets are not painted again for each frame, yet show beneath it
// as they are, and live again once the card is at rest.
TEST_F(WarningOverlayTest, TheEntranceDoesNotRepaintTheHostAndTheHostShowsLiveAtRest)
{
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Adds one for a paint event and zero for any other. Returning false lets the event go
            // on to the widget.
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    auto* patch = new QWidget(&first);
    // The patch spans 40 to 140 across and 300 to 360 down, so the pixel sampled below at (90,
    // 330) is its centre.
    patch->setGeometry(40, 300, 100, 60);
    patch->setAutoFillBackground(true);
    QPalette palette = patch->palette();
    palette.setColor(QPalette::Window, QColor(255, 0, 0));
    patch->setPalette(palette);
    patch->show();
    patch->installEventFilter(&counter);
    // Qt paints a window only once it is exposed.
    ASSERT_TRUE(test::waitUntil([&] { return first.windowHandle() && first.windowHandle()->isExposed(); }));
    WarningModalOverlay overlay(&first, state);
    state.present(WarningConfig::deleteModelConfirmation(QStringLiteral("Base")), false, {}, {});
    // Delivers the state's posted change at once. Running the event loop instead would let the
    // animation advance before it is paused.
    QCoreApplication::sendPostedEvents(&state);
    // Direct children only, so that an animation deeper down, such as one inside the card, is not
    // picked up.
    auto* animation = overlay.findChild<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(animation);
    ASSERT_EQ(animation->state(), QAbstractAnimation::Running);
    // With the animation's clock stopped, progress moves only through setCurrentTime().
    animation->pause();
    // As the window's update request paints it.
    const auto paintWindow = [&] {
        // Handling this event repaints just the parts of the window marked as needing it, which
        // makes the count tell whether a step touched the patch.
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&first, &request);
    };
    const auto patchRed = [&] { return qRed(first.grab().toImage().pixel(90, 330)); };
    // The first frame is painted before counting starts, because taking the host's picture may
    // itself paint the patch.
    animation->setCurrentTime(20);
    paintWindow();
    for (const int time : {50, 80, 110, 140, 170}) {
        animation->setCurrentTime(time);
        // Read right before the paint and compared right after it. patchRed() comes later, as its
        // grab() may paint the patch on its own account.
        const int before = counter.paints;
        paintWindow();
        EXPECT_EQ(counter.paints, before) << time << " ms";
        ASSERT_GT(overlay.shownAmount(), 0);
        ASSERT_LT(overlay.shownAmount(), 1);
        // The backdrop darkens by up to half: at an amount of 0.5 the red is 255 * 0.75, about
        // 191. The tolerance of 2 absorbs rounding.
        EXPECT_NEAR(patchRed(), 255 * (1 - 0.5 * overlay.shownAmount()), 2) << time << " ms";
    }
    animation->setCurrentTime(WarningModalOverlay::kEntranceMs);
    ASSERT_EQ(overlay.shownAmount(), 1);
    paintWindow();
    // Recoloured once the card is at rest. A picture still standing in for the host would keep a
    // red of about 127; the live patch gives no red and half of 255 in blue.
    palette.setColor(QPalette::Window, QColor(0, 0, 255));
    patch->setPalette(palette);
    paintWindow();
    const QRgb atRest = first.grab().toImage().pixel(90, 330);
    EXPECT_NEAR(qRed(atRest), 0, 2);
    EXPECT_NEAR(qBlue(atRest), 127, 2);
}
