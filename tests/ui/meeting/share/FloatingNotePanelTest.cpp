/*
 * Checks where the floating note window is placed and how it lives from show to dismissal. The
 * placement tests feed card and screen rectangles to pure functions, while the panel tests go
 * through a controller built on a fake screen, a manual clock and switches for compositing and
 * reduced motion. Tests drive it with direct calls or by emitting the signals of the drag source
 * and the application, then look at the panel the controller currently holds. Delays follow the
 * manual clock, but the fade and the destruction of a window need real turns of the event loop,
 * hence waitUntil. A window can outlive its place in the controller, so tests that wait for its
 * end hold it in a QPointer.
 */
#include "ui/meeting/share/FloatingNotePanel.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/meeting/share/FloatingNotePanelController.h"
#include "ui/meeting/share/FloatingNotePlacement.h"
#include "ui/meeting/share/NoteCardBitmapCache.h"
#include "ui/meeting/share/NoteCardView.h"

#include "platform/WindowCompositing.h"
#include "shell/AppearanceService.h"
#include "support/AccessibilityAudit.h"
#include "ui/kit/KitAccessibility.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::waitUntil;

using Placement = FloatingNotePlacement::Screen;

TEST(FloatingNotePlacementTest, OriginFollowsTheCardOrTheScreensRightEdge)
{
    // y grows upwards here.
    EXPECT_EQ(FloatingNotePlacement::originYUp(QRectF(450.5, 300.2, 100, 80), std::nullopt), QPoint(388, 288));
    // With no card the window sits at 1440 - 24 - 224 = 1192, and 25 + 437.5 - 120 = 342.5 becomes
    // 342.
    EXPECT_EQ(FloatingNotePlacement::originYUp(std::nullopt, QRectF(0, 25, 1440, 875)), QPoint(1192, 342));
    EXPECT_EQ(FloatingNotePlacement::originYUp(std::nullopt, std::nullopt), std::nullopt);
}

TEST(FloatingNotePlacementTest, FramesOnFakeScreensInQtCoordinates)
{
    // A 1440 x 900 main screen with a 25-point bar at the top, a second
    // screen to its right.
    const QList<Placement> screens{{QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 875)},
                                   {QRect(1440, 0, 1920, 1080), QRect(1440, 0, 1920, 1080)}};
    // Here y grows downwards, so each expected top is the wanted bottom less the height of 240.
    // For "card" the bottom is 300 + 177 + 12 = 489 and the top 249. For "off" and "across" the
    // integer centre of the pixels 0 to 1439 is 719 and of 0 to 899 is 449, which gives (607,
    // 329). That is the centre of the full screen; the usable area would give 462 instead of 449.
    const struct {
        const char* name;
        std::optional<QRectF> anchor;
        QRect expected;
    } cases[] = {
        // The window's bottom 12 points below the card's, centred on it.
        {"card", QRectF(400, 300, 131, 177), QRect(353, 489 - 240, 224, 240)},
        // No card: 24 in from the right edge of the usable area, centred
        // on it vertically (25 + 875 / 2 - 120, rounded up by the truncation in y-up).
        {"none", std::nullopt, QRect(1192, 343, 224, 240)},
        // On the second screen.
        {"second", QRectF(2000, 500, 131, 177), QRect(1953, 689 - 240, 224, 240)},
        // Off every screen: centred on the main one.
        {"off", QRectF(-900, 300, 131, 177), QRect(720 - 1 - 112, 450 - 1 - 120, 224, 240)},
        // Across two screens: centred too.
        {"across", QRectF(1380, 300, 131, 177), QRect(720 - 1 - 112, 450 - 1 - 120, 224, 240)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatingNotePlacement::frame(c.anchor, screens), c.expected) << c.name;
    // With no screens at all there is no frame, rather than a made-up one.
    EXPECT_EQ(FloatingNotePlacement::frame(std::nullopt, {}), std::nullopt);
}

class Compositing final : public WindowCompositing {
public:
    // Tests that need the other answer set this before show(), because the panel is created there.
    bool composited = true;
    bool isComposited() const override { return composited; }
};

struct Fixture {
    Fixture()
    {
        // This application is in front before the panel shows, as it is
        // when the user opens a destination; the off-screen platform would
        // otherwise report it becoming active at the first event pass.
        host.resize(100, 100);
        host.show();
        host.activateWindow();
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_TRUE(waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }))
            << "the application never became active";
        FloatingNotePanelController::Services services;
        services.bitmaps = &bitmaps;
        services.compositing = &compositing;
        services.scheduler = &clock;
        // The same main screen as in the placement tests, so the card at (400, 300) must again
        // give (353, 249).
        services.screens = [] { return QList<Placement>{{QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 875)}}; };
        // Reads the member at each call, so a test can still change reduceMotion after the fixture
        // is built.
        services.reduceMotion = [this] { return reduceMotion; };
        controller = std::make_unique<FloatingNotePanelController>(std::move(services));
    }
    void show(const QString& name, bool onlyIfHidden, std::optional<QRectF> anchor = std::nullopt)
    {
        // The callback only counts, which lets a test see that a drop was reported and how often.
        controller->show(
            note, name, anchor, [this] { ++drops; }, onlyIfHidden, MeetingNoteTransferStyle::file);
    }

    QWidget host;
    MeetingNoteExport note{QStringLiteral("Weekly sync"), QStringLiteral("## Decisions\n- Ship it"), std::nullopt};
    NoteCardBitmapCache bitmaps;
    Compositing compositing;
    test::ManualScheduler clock;
    bool reduceMotion = false;
    int drops = 0;
    // Declared last and so destroyed first, while the cache, compositing and clock it has pointers
    // to still exist.
    std::unique_ptr<FloatingNotePanelController> controller;
};

TEST(FloatingNotePanelTest, TheWindowFloatsWithoutTakingFocusWhereItWasPut)
{
    Fixture f;
    f.show(QStringLiteral("Slack"), false, QRectF(400, 300, 131, 177));
    FloatingNotePanel* panel = f.controller->panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    const Qt::WindowFlags flags = panel->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Tool));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // This flag keeps the window system from giving the panel focus; the attribute below keeps Qt
    // from activating it when it is shown. The panel must have both to leave the user's
    // destination in front.
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(panel->geometry(), QRect(353, 249, 224, 240));
    EXPECT_EQ(panel->captionText(), QStringLiteral("Drag into Slack"));
    EXPECT_EQ(panel->card()->toolTip(), QStringLiteral("Drag this note into Slack"));
    EXPECT_EQ(panel->card()->accessibleName(), QStringLiteral("Weekly sync, draggable note"));
    EXPECT_NE(QApplication::activeWindow(), panel);
}

TEST(FloatingNotePanelTest, WithoutACompositorTheWindowIsOpaqueAndCutToItsOutline)
{
    Fixture f;
    f.compositing.composited = false;
    f.show(QStringLiteral("Slack"), false);
    FloatingNotePanel* panel = f.controller->panel();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->testAttribute(Qt::WA_TranslucentBackground));
    // In Qt an empty mask means no mask at all, so this must hold before the two points say
    // anything. (0, 0) is a corner the outline cuts away, (112, 120) the middle of the 224 x 240
    // window.
    EXPECT_FALSE(panel->mask().isEmpty());
    EXPECT_FALSE(panel->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(panel->mask().contains(QPoint(112, 120)));
}

TEST(FloatingNotePanelTest, OnlyIfHiddenKeepsAVisiblePanelElseItIsReplaced)
{
    Fixture f;
    f.show(QStringLiteral("Slack"), false);
    QPointer<FloatingNotePanel> first = f.controller->panel();
    // Revealing without moving the clock holds the opacity at 0.55. A fresh panel starts at 0, so
    // a replaced window would show up in the checks that follow.
    f.controller->reveal();
    const QRect place = first->geometry();
    // The new name and anchor must both be ignored, because the visible panel is kept as it is.
    f.show(QStringLiteral("any app"), true, QRectF(0, 0, 131, 177));
    EXPECT_EQ(f.controller->panel(), first.data());
    EXPECT_EQ(first->geometry(), place);
    EXPECT_EQ(first->chromeOpacity(), 0.55);
    EXPECT_EQ(first->destinationName(), QStringLiteral("Slack"));

    f.show(QStringLiteral("Obsidian"), false);
    ASSERT_TRUE(f.controller->panel());
    EXPECT_NE(f.controller->panel(), first.data());
    // Zero again shows that the new window has its own reveal still to come.
    EXPECT_EQ(f.controller->panel()->chromeOpacity(), 0);
    ASSERT_TRUE(waitUntil([&] { return !first; })); // the earlier window is gone
    EXPECT_TRUE(f.controller->panel()); // and its late close left the new one
}

TEST(FloatingNotePanelTest, RevealShowsTheControlsAtOnceThenRisesToFull)
{
    Fixture f;
    f.show(QStringLiteral("Slack"), false);
    FloatingNotePanel* panel = f.controller->panel();
    EXPECT_EQ(panel->chromeOpacity(), 0);
    f.controller->reveal();
    EXPECT_EQ(panel->chromeOpacity(), 0.55);
    f.clock.advance(0.01);
    EXPECT_EQ(panel->chromeOpacity(), 0.55);
    // The second step brings the clock to 0.02 and starts the rise; between 0.01 and 0.02 lies the
    // delay. The rise itself runs on real time, so it is waited for.
    f.clock.advance(0.01);
    ASSERT_TRUE(waitUntil([&] { return qFuzzyCompare(panel->chromeOpacity(), 1.0); })) << panel->chromeOpacity();
    // Once per window.
    panel->setChromeOpacity(0.3);
    // A repeated reveal would put the opacity back to 0.55 or on to 1, so the odd value 0.3 shows
    // that neither step ran.
    f.controller->reveal();
    f.clock.advance(1);
    EXPECT_EQ(panel->chromeOpacity(), 0.3);
}

TEST(FloatingNotePanelTest, ComingBackToTheApplicationClosesItUnlessTheNoteIsDragged)
{
    Fixture f;
    f.show(QStringLiteral("Slack"), false);
    FloatingNotePanel* panel = f.controller->panel();
    panel->setDraggingNote(true);
    EXPECT_FALSE(panel->card()->isVisible());
    // Becoming active would normally close the panel, but a drag in progress protects it.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(f.controller->panel(), panel);
    panel->setDraggingNote(false);
    EXPECT_TRUE(panel->card()->isVisible());
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(f.controller->panel(), panel);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    // The controller lets go of the panel within the signal, so no wait is needed. The raw pointer
    // must not be used after this.
    EXPECT_EQ(f.controller->panel(), nullptr);
}

TEST(FloatingNotePanelTest, EscapeClosesOnlyTheActiveWindow)
{
    Fixture f;
    // Keeps the closing free of the shrinking animation that the dismissal test below measures.
    f.reduceMotion = true;
    f.show(QStringLiteral("Slack"), false);
    QPointer<FloatingNotePanel> panel = f.controller->panel();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent() delivers the key straight to the panel although it is not active, so the refusal
    // has to come from the panel's or controller's own check.
    QCoreApplication::sendEvent(panel, &escape);
    EXPECT_FALSE(f.controller->isDismissing());

    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(panel); // a click the window manager honoured
    QT_WARNING_POP
    ASSERT_TRUE(panel->isActiveWindow());
    // A second event object, because the first has been delivered and carries its accepted state.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &again);
    EXPECT_TRUE(f.controller->isDismissing());
    // While it is closing the window still exists but lets clicks through to whatever lies
    // beneath.
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QRect before = panel->geometry();
    f.controller->dismiss(); // a second dismissal does nothing
    ASSERT_TRUE(waitUntil([&] { return !panel; }));
    EXPECT_EQ(f.controller->panel(), nullptr);
    // Taken just after the dismissal began, this shows that the window was still at full size
    // then.
    EXPECT_EQ(before.size(), QSize(224, 240));
}

TEST(FloatingNotePanelTest, ADroppedNoteDismissesThePanelAndTellsTheCaller)
{
    Fixture f;
    f.show(QStringLiteral("Slack"), false);
    QPointer<FloatingNotePanel> panel = f.controller->panel();
    emit panel->dragSource()->dropAccepted();
    // The caller is told within the signal, before the window is gone.
    EXPECT_EQ(f.drops, 1);
    EXPECT_TRUE(f.controller->isDismissing());
    ASSERT_TRUE(waitUntil([&] { return !panel; }));
}

TEST(FloatingNotePanelTest, ANoteThatCannotBeDraggedSaysSoInItsCaption)
{
    Fixture f;
    f.show(QStringLiteral("Slack"), false);
    FloatingNotePanel* panel = f.controller->panel();
    ASSERT_TRUE(panel);
    emit panel->dragSource()->exportFailed(QStringLiteral("The note could not be prepared for dragging."));
    EXPECT_EQ(panel->captionText(), QStringLiteral("The note could not be prepared for dragging."));
    // Neither reveal() nor the clock was used: a failure skips the 0.55 step and the delay.
    EXPECT_EQ(panel->chromeOpacity(), 1.0) << "shown at once";
    EXPECT_EQ(panel->card()->accessibleDescription(), panel->captionText());
}

TEST(FloatingNotePanelTest, ThePaperBitmapIsSharedAndKeyedWithTheInset)
{
    Fixture f;
    f.show(QStringLiteral("Slack"), false);
    FloatingNotePanel* panel = f.controller->panel();
    const QImage first = panel->paperImage(2);
    // The paper measures 131 x 177 points, so a scale of 2 gives 262 x 354 pixels.
    EXPECT_EQ(first.size(), QSize(262, 354));
    panel->paperImage(2);
    // The repeated call at scale 2 comes from the cache; only the new scale below causes a second
    // rendering.
    EXPECT_EQ(f.bitmaps.renderCount(), 1);
    panel->paperImage(1);
    EXPECT_EQ(f.bitmaps.renderCount(), 2);
}

TEST(FloatingNotePanelTest, LongAndRightToLeftNamesAreElidedInTheCaption)
{
    Fixture f;
    // 200 Hebrew letters are far wider than the card, so this covers eliding and right-to-left
    // text together.
    f.show(QString(200, u'\u05D0'), false);
    FloatingNotePanel* panel = f.controller->panel();
    EXPECT_LE(panel->captionFrame().width(), panel->cardFrame().width() - 16);
    EXPECT_GE(panel->captionFrame().left(), panel->cardFrame().left());
}

} // namespace
} // namespace velm

namespace velm {
namespace {

using test::waitUntil;

/// Counts the resizes a window gets until it is gone.
class ResizeCounter : public QObject {
public:
    int resizes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            ++resizes;
        // Returning false lets the event go on to the window; the filter only watches.
        return false;
    }
};

TEST(FloatingNotePanelTest, DismissalShrinksTheWindowUnlessMotionIsReduced)
{
    for (const bool reduced : {false, true}) {
        Fixture f;
        f.reduceMotion = reduced;
        f.show(QStringLiteral("Slack"), false);
        QPointer<FloatingNotePanel> panel = f.controller->panel();
        ResizeCounter counter;
        // Installed after show(), so the resizes of the first layout are not counted. With motion,
        // the number depends on how many animation steps run, so the test asks only for more than
        // none.
        panel->installEventFilter(&counter);
        f.controller->dismiss();
        ASSERT_TRUE(waitUntil([&] { return !panel; }));
        if (reduced)
            EXPECT_EQ(counter.resizes, 0);
        else
            EXPECT_GT(counter.resizes, 0);
    }
}

// The floating note as a screen reader and a reader of low contrast meet it,
// light and dark: a window named for people, its card and its close button
// named and acting, its caption readable.
TEST(FloatingNotePanelTest, ThePanelPassesTheAccessibilityAuditInBothThemes)
{
    KitAccessibility::install();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Set before the fixture, so the panel is built under the theme being audited.
        QApplication::setPalette(dark ? AppearanceService::darkPalette() : AppearanceService::lightPalette());
        QApplication::processEvents(); // the widgets take the palette on a later turn
        Fixture f;
        f.show(QStringLiteral("Slack"), false, QRectF(400, 300, 131, 177));
        FloatingNotePanel* panel = f.controller->panel();
        ASSERT_TRUE(panel);
        // Lets the steps scheduled within this time run, and the pass over the events lets the
        // widgets settle before they are measured.
        f.clock.advance(2);
        QApplication::processEvents();
        // The findings of all three audits are gathered first, so one failure message lists
        // everything wrong in a theme.
        QStringList findings = test::auditTopLevelWindow(panel);
        findings << test::auditAccessibleTree(panel) << test::auditLabelContrast(panel);
        EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
    }
    // The palette belongs to the whole application and the last round leaves it dark, which later
    // tests in the same process would inherit.
    QApplication::setPalette(AppearanceService::lightPalette());
    QApplication::processEvents();
}

} // namespace
} // namespace velm
