/*
 * Checks where the chat panel stands, how large it is, which part of it takes clicks, when it
 * fades in and how it treats focus. The geometry cases call pure functions with fixed rectangles.
 * The others drive a real panel beside a plain window through a fixture: a fake source supplies
 * the content, a hand-advanced scheduler supplies the delays, and Qt events carry window moves. A
 * height report is the main input: it sets the clickable part, lets the panel fade in and starts a
 * pending width change. Width animations run in real time, so those tests wait instead of
 * advancing the scheduler.
 */
#include "ui/agent/ChatSurfacePanel.h"
#include "FakeChatSurfaceSource.h"
#include "FakeHtmlView.h"
#include "shell/AppearanceService.h"
#include "support/AccessibilityAudit.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/CompositorStatus.h"
#include "ui/kit/SettableCompositorWatch.h"
#include "ui/agent/ChatSurfaceGeometry.h"
#include "ui/agent/ChatSurfaceWindowView.h"
#include "ui/content/RichTextView.h"
#include "ui/kit/ManualScheduler.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace velm {
namespace {

using test::FakeChatSurfaceSource;

/// No compositor, unless a test starts one.
struct FixedCompositing {
    // Must stay declared before status, whose initializer reads it. Ownership passes to status
    // through the unique_ptr; this raw pointer remains so that a test can switch compositing on
    // and off while status lives.
    SettableCompositorWatch* watch = new SettableCompositorWatch(false);
    CompositorStatus status{std::unique_ptr<CompositorWatch>(watch)};
};

// Holds one panel and everything it is built from. Members are destroyed in reverse order, so the
// panel goes before the window, compositing status, scheduler and source it was given; moving it
// up in the list would leave it with dead references during teardown.
class ChatSurfacePanelTest : public ::testing::Test {
protected:
    ChatSurfacePanelTest()
    {
        // Without a window frame the position and the geometry agree, so the tests can compare the
        // panel with recording.x() and recording.y() directly.
        recording.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        recording.setGeometry(100, 900, 429, 120);
        recording.show();
        // The factory puts a fake in place of the real message view and keeps a pointer to it, so
        // that a test can report body heights itself.
        panel = std::make_unique<ChatSurfacePanel>(source, scheduler, &compositing.status,
                                                   [this](const HtmlViewOptions&, QWidget* parent) {
                                                       html = new test::FakeHtmlView(parent);
                                                       return html;
                                                   });
        // Two screens side by side with their usable areas, given explicitly so that expected
        // positions don't depend on the machine's displays. The first loses 40 points at the
        // bottom (1160 of 1200); the second is usable in full.
        panel->setScreenAreas({QRectF(0, 0, 1920, 1200), QRectF(1920, 0, 1280, 1024)},
                              {QRectF(0, 0, 1920, 1160), QRectF(1920, 0, 1280, 1024)});
    }

    void showAttached()
    {
        // Attaching comes before showing, so the panel has its place by the window when it
        // appears. The event pass then delivers what showing has queued, before a test looks at
        // the result.
        panel->attach(recording);
        panel->show();
        QCoreApplication::processEvents();
    }

    FakeChatSurfaceSource source;
    test::ManualScheduler scheduler;
    FixedCompositing compositing;
    QWidget recording;
    std::unique_ptr<ChatSurfacePanel> panel;
    // Null until the panel calls the factory, hence the check before use. The initializer runs
    // before the constructor body, so it can't wipe a pointer stored there.
    test::FakeHtmlView* html = nullptr;
};

TEST(ChatSurfaceGeometry, ThePanelStandsEightPointsAboveTheTrackedWindow)
{
    // The y axis points down, so standing above means subtracting: top = tracked top - 8 - 680.
    // For the third case 700 - 688 = 12. This step knows no screens, which is why -688 is a valid
    // result.
    struct Case {
        QRectF tracked;
        QRectF expected;
    };
    const Case cases[] = {
        // The bottom-up (100, 200) of a 429 × 120 window is its top edge at 200 here.
        {QRectF(100, 200, 429, 120), QRectF(100, 200 - 8 - 680, 429, 680)},
        {QRectF(0, 0, 429, 120), QRectF(0, -688, 429, 680)}, // may reach above the screen
        {QRectF(2300, 700, 560, 90), QRectF(2300, 12, 429, 680)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChatSurfaceGeometry::targetFrame(c.tracked, QRectF(0, 0, 429, 680), 429), c.expected);
    // A coordinate or size that isn't finite yields no origin, so that it can't reach a window's
    // geometry.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(ChatSurfaceGeometry::targetOrigin(QRectF(nan, 0, 429, 120), QRectF(0, 0, 429, 680)));
    EXPECT_FALSE(ChatSurfaceGeometry::targetOrigin(QRectF(0, 0, 429, 120),
                                                   QRectF(0, 0, std::numeric_limits<double>::infinity(), 680)));
    // Small differences count as none: an offset of 0.25 is still the same frame, 0.3 is not, and
    // widths 0.4 apart are equal. Without this tolerance rounding alone would look like a move or
    // a resize.
    EXPECT_FALSE(ChatSurfaceGeometry::framesDiffer(QRectF(0, 0, 10, 10), QRectF(0.2, 0.25, 10.1, 10)));
    EXPECT_TRUE(ChatSurfaceGeometry::framesDiffer(QRectF(0, 0, 10, 10), QRectF(0.3, 0, 10, 10)));
    EXPECT_FALSE(ChatSurfaceGeometry::widthsDiffer(429, 429.4));
}

TEST(ChatSurfaceGeometry, AWiderWindowStaysInsideTheScreenItMostlyCovers)
{
    const QList<QRectF> screens{QRectF(0, 0, 1920, 1200), QRectF(1920, 0, 1280, 1024)};
    const QList<QRectF> visible{QRectF(0, 25, 1920, 1175), QRectF(1920, 0, 1280, 1000)};
    struct Case {
        QRectF frame;
        double width;
        QRectF expected;
    };
    // Only x and the width change; y is kept even when it lies off the screens (9000). Past the
    // right edge x becomes the area's right minus the width: 1920 - 560 = 1360, or 3200 - 560 =
    // 2640 on the second screen. The last argument is the index of the screen used when the frame
    // touches none.
    const Case cases[] = {
        {QRectF(1600, 900, 429, 120), 560, QRectF(1360, 900, 560, 120)},   // pushed left of the right edge
        {QRectF(100, 900, 429, 120), 560, QRectF(100, 900, 560, 120)},     // room enough
        {QRectF(2900, 500, 429, 120), 560, QRectF(2640, 500, 560, 120)},   // on the second screen
        {QRectF(-50, 500, 429, 120), 429, QRectF(0, 500, 429, 120)},       // back from the left edge
        {QRectF(9000, 9000, 429, 120), 560, QRectF(1360, 9000, 560, 120)}, // on no screen: the fallback
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChatSurfaceGeometry::widthKeepingOnScreen(c.frame, c.width, screens, visible, 0), c.expected)
            << c.frame.x();
}

TEST(ChatSurfaceGeometry, ATallPanelLiesWithinTheVisibleAreaOfTheTrackedWindowsScreen)
{
    const QList<QRectF> screens{QRectF(0, 0, 1920, 1200), QRectF(1920, 0, 1280, 1024)};
    const QList<QRectF> visible{QRectF(0, 25, 1920, 1175), QRectF(1920, 0, 1280, 1000)};
    struct Case {
        const char* name;
        QRectF tracked;
        QRectF expected;
        int screen;
    };
    // The panel of a large plan: 560 wide, 680 tall.
    const Case cases[] = {
        {"near the top: its upper part given up", QRectF(100, 436, 560, 120), QRectF(100, 25, 560, 403), 0},
        {"room enough", QRectF(100, 900, 560, 120), QRectF(100, 212, 560, 680), 0},
        {"near the bottom, past the right edge", QRectF(1500, 1100, 560, 120), QRectF(1360, 412, 560, 680), 0},
        {"below the screen: the fallback's bottom", QRectF(100, 1500, 560, 120), QRectF(100, 520, 560, 680), 0},
        {"on the second screen, near its top", QRectF(2000, 300, 560, 120), QRectF(2000, 0, 560, 292), 1},
        {"at the second screen's very top: moved down", QRectF(2000, 30, 560, 120), QRectF(2000, 0, 560, 128), 1},
        {"near the second screen's bottom", QRectF(2600, 950, 560, 120), QRectF(2600, 262, 560, 680), 1},
    };
    for (const Case& c : cases) {
        const auto frame = ChatSurfaceGeometry::placedFrame(c.tracked, 560, screens, visible, 0);
        ASSERT_TRUE(frame) << c.name;
        EXPECT_EQ(*frame, c.expected) << c.name;
        const QRectF area = visible.at(c.screen);
        EXPECT_TRUE(frame->left() >= area.left() && frame->right() <= area.right() && frame->top() >= area.top() &&
                    frame->bottom() <= area.bottom())
            << c.name << ": outside the visible area";
    }
    // A tracked frame that isn't finite gives no placement, while an empty screen list still gives
    // one: the unfitted target at 436 - 688 = -252.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(ChatSurfaceGeometry::placedFrame(QRectF(nan, 0, 560, 120), 560, screens, visible, 0));
    EXPECT_EQ(ChatSurfaceGeometry::placedFrame(QRectF(100, 436, 560, 120), 560, {}, {}, 0),
              QRectF(100, -252, 560, 680))
        << "no screens known: the target itself";
    // A visible area shorter than the panel: no taller than it.
    EXPECT_EQ(ChatSurfaceGeometry::fittedInto(QRectF(0, -300, 560, 680), QRectF(0, 0, 800, 500)),
              QRectF(0, 0, 560, 380));
    EXPECT_EQ(ChatSurfaceGeometry::fittedInto(QRectF(0, 100, 560, 680), QRectF(0, 0, 800, 500)),
              QRectF(0, 0, 560, 500));
}

TEST(ChatSurfaceGeometry, ThePanelLeavesTheRecorderPillAboveTheWindowUncovered)
{
    const QList<QRectF> screens{QRectF(0, 0, 1280, 1024)};
    const QRectF tracked(426, 448, 560, 130);
    struct Case {
        const char* name;
        std::optional<QRectF> pill;
        QRectF expected;
    };
    // Without a pill the panel spans 0 to 440, as the tracked top is 448. A pill ending at 160
    // pushes the panel's top to 160 + 8 = 168 and leaves 272. One that starts at x 1000 clears the
    // panel's right edge at 986. One ending at 490 lies below the panel's bottom, so no height
    // would remain and the pill is ignored.
    const Case cases[] = {
        {"no pill", std::nullopt, QRectF(426, 0, 560, 440)},
        {"a pill at the top above the panel", QRectF(520, 0, 240, 160), QRectF(426, 168, 560, 272)},
        {"a pill beside the panel", QRectF(1000, 0, 240, 160), QRectF(426, 0, 560, 440)},
        {"a pill below the window", QRectF(520, 900, 240, 160), QRectF(426, 0, 560, 440)},
        {"a pill too low to leave room", QRectF(520, 330, 240, 160), QRectF(426, 0, 560, 440)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChatSurfaceGeometry::placedFrame(tracked, 560, screens, screens, 0, c.pill), c.expected);
    }
}

TEST(ChatSurfaceGeometry, TheTopBarIsTheUpperBandOfTheVisibleContent)
{
    // The first argument counts upwards from the panel's bottom, unlike the y of the frames above.
    // With 200 points of content its upper edge is at 200: 120 lies 80 below that and is in the
    // bar, 110 lies 90 below and is not, and 300 is above the content.
    EXPECT_TRUE(ChatSurfaceGeometry::isInTopBar(120, 680, 200));
    EXPECT_TRUE(ChatSurfaceGeometry::isInTopBar(200, 680, 200));
    EXPECT_FALSE(ChatSurfaceGeometry::isInTopBar(110, 680, 200));
    EXPECT_FALSE(ChatSurfaceGeometry::isInTopBar(300, 680, 200));
    EXPECT_FALSE(ChatSurfaceGeometry::isInTopBar(50, 680, 0)) << "nothing measured: no top bar";
}

TEST_F(ChatSurfacePanelTest, AttachingPlacesThePanelAndItFollowsTheWindow)
{
    showAttached();
    EXPECT_EQ(panel->geometry(), QRect(100, 900 - 8 - 680, 429, 680));
    recording.move(2100, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->pos(), QPoint(2100, 800 - 688)) << "the panel did not follow to the second screen";
    // Detaching with true also hides the panel and ends the following, so the later move of the
    // window must leave it at y 112, which is 800 - 688.
    panel->detach(true);
    recording.move(300, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->pos(), QPoint(2100, 112)) << "a detached panel still followed";
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(ChatSurfacePanelTest, MeasuredHeightsSetTheInputMask)
{
    showAttached();
    // Content of 40 is raised to the minimum of 128, and 900 is cut to 410, the limit of the small
    // size. An infinite height is dropped and the last good value stays. The mask covers the
    // bottom of the panel, so 128 points begin at y 552.
    panel->updateContentHeight(40);
    EXPECT_EQ(panel->interactiveHeight(), 128);
    EXPECT_EQ(panel->mask().boundingRect(), QRect(0, 680 - 128, 429, 128));
    panel->updateContentHeight(900);
    EXPECT_EQ(panel->interactiveHeight(), 410);
    panel->updateContentHeight(std::numeric_limits<double>::infinity());
    EXPECT_EQ(panel->interactiveHeight(), 410);
    // A click above the drawn content is not the panel's.
    EXPECT_FALSE(panel->mask().contains(QPoint(200, 680 - 300 - 200)));
    EXPECT_TRUE(panel->mask().contains(QPoint(200, 679)));
    EXPECT_TRUE(panel->isInTopBar(400));
    EXPECT_FALSE(panel->isInTopBar(300));
}

TEST_F(ChatSurfacePanelTest, WithACompositorTheMaskIsTheContentElseTheBubblesRoundedShape)
{
    compositing.watch->setComposited(true);
    showAttached();
    panel->updateContentHeight(40);
    // With compositing the mask is a plain rectangle, since the transparent corners can be
    // blended. The whole regions are compared here, as an equal bounding box would also fit a
    // rounded shape.
    EXPECT_EQ(panel->mask(), QRegion(0, 680 - 128, 429, 128));
    // The compositor stops: the bubble's corners are cut away, not drawn black.
    compositing.watch->setComposited(false);
    // The content covers y 552 to 679. The point at 616 is in its middle, the next two are
    // opposite corners, and 540 lies above it. The mask has to change on the watch's signal alone,
    // as no new height is reported in between.
    EXPECT_TRUE(panel->mask().contains(QPoint(200, 680 - 64)));
    EXPECT_FALSE(panel->mask().contains(QPoint(0, 680 - 128)));
    EXPECT_FALSE(panel->mask().contains(QPoint(428, 679)));
    EXPECT_FALSE(panel->mask().contains(QPoint(200, 680 - 140)));
    compositing.watch->setComposited(true);
    EXPECT_EQ(panel->mask(), QRegion(0, 680 - 128, 429, 128));
}

TEST_F(ChatSurfacePanelTest, TheFadeInWaitsForTheHeightsToSettle)
{
    recording.setWindowOpacity(0); // hidden for the measurement
    showAttached();
    EXPECT_TRUE(panel->needsMeasurement());
    EXPECT_EQ(panel->windowOpacity(), 0);
    // The first report is the fallback's own, 0.1 s after showing.
    scheduler.advance(0.1);
    EXPECT_TRUE(panel->needsMeasurement());
    // Each report restarts the settling delay, so 0.03 s after any of them the panel still waits.
    // The further 0.011 s makes 0.041 s since the last report, and by then it is shown. A delay
    // counted from the first report would end inside this loop.
    for (int i = 0; i < 4; ++i) {
        panel->updateContentHeight(200 + i);
        scheduler.advance(0.03);
        EXPECT_TRUE(panel->needsMeasurement()) << "faded in while heights still came, report " << i;
        EXPECT_EQ(panel->windowOpacity(), 0);
    }
    scheduler.advance(0.011);
    EXPECT_FALSE(panel->needsMeasurement());
    EXPECT_EQ(panel->windowOpacity(), 1);
    // Both windows become visible in the same step, as the recording window was hidden for the
    // same measurement.
    EXPECT_EQ(recording.windowOpacity(), 1) << "the recording window stayed transparent";
    panel->resetFadeIn();
    EXPECT_TRUE(panel->needsMeasurement());
    EXPECT_EQ(panel->windowOpacity(), 0);
}

TEST_F(ChatSurfacePanelTest, AContentThatNeverReportsStillFadesIn)
{
    showAttached();
    // The view may report its first height by itself; the fallback must
    // bring the panel in when it does not.
    scheduler.advance(0.1);
    scheduler.advance(0.05);
    EXPECT_FALSE(panel->needsMeasurement());
    EXPECT_GE(panel->interactiveHeight(), 128);
}

TEST_F(ChatSurfacePanelTest, EachShownRequestIsAsLargeAsItsOwnMessage)
{
    // A long message first, then a short one the agent sends once it stops:
    // the second is laid out while the panel is hidden between the two.
    source.state.permission = test::permission("Bash", "Run command?", QString(900, u'x'));
    showAttached();
    ASSERT_TRUE(html);
    html->report(500);
    scheduler.advance(0.2);
    ASSERT_FALSE(panel->needsMeasurement());
    ASSERT_EQ(panel->contentWidth(), ChatSurfaceSizing::kLargeWidth);
    ASSERT_GT(panel->interactiveHeight(), 400);

    // Answered: the panel goes, as the recording window's controller takes it away.
    panel->detach(true);
    panel->resetFadeIn();
    source.awaiting = false;
    source.announce();
    source.state = {};
    source.summary = QStringLiteral("Done.");
    source.awaiting = true;
    source.announce();
    html->report(20);
    scheduler.advance(0.2);

    showAttached();
    scheduler.advance(0.2);
    EXPECT_FALSE(panel->needsMeasurement());
    // The expected height comes from the view's own target. The separate limit of 200 is needed
    // because a stale tall target would agree with itself and pass.
    const double shortHeight =
        std::max(ChatSurfacePanel::kMinimumInteractiveHeight,
                 panel->view().sizing().targetSummaryHeight() + ChatSurfaceSizing::kSpaceAboveBubble);
    EXPECT_LT(shortHeight, 200);
    EXPECT_EQ(panel->interactiveHeight(), shortHeight);
    // A mask has whole pixels, so a fractional height is rounded up; rounding down would cut off
    // the top row of the content.
    EXPECT_EQ(panel->mask().boundingRect().height(), int(std::ceil(shortHeight)));
    EXPECT_EQ(panel->contentWidth(), ChatSurfaceSizing::kSmallWidth);
    EXPECT_EQ(panel->width(), int(ChatSurfaceSizing::kSmallWidth));
    EXPECT_EQ(source.contentWidth, ChatSurfaceSizing::kSmallWidth);
}

TEST_F(ChatSurfacePanelTest, AWiderContentWidensBothWindowsOnceAndTheLayoutReportIsKept)
{
    showAttached();
    panel->updateContentHeight(200);
    scheduler.advance(0.05);
    ASSERT_FALSE(panel->needsMeasurement());
    // The layout is passed to the source and kept at once, while the windows widen with the height
    // report that follows. The second report arrives during the animation and must not disturb it;
    // both windows still end at 449.
    panel->applyLayout(600, 449);
    EXPECT_EQ(source.contentWidth, 449);
    EXPECT_EQ(panel->maxContentHeight(), 600);
    panel->updateContentHeight(300);
    EXPECT_TRUE(panel->isWidthAnimating());
    panel->updateContentHeight(310);
    // The width animation runs on the real clock, so the manual scheduler can't finish it. The
    // extra 150 ms leave room for a late last frame.
    QTest::qWait(ChatSurfacePanel::kWidthAnimationMs + 150);
    EXPECT_FALSE(panel->isWidthAnimating());
    EXPECT_EQ(recording.width(), 449);
    EXPECT_EQ(panel->geometry(), QRect(recording.x(), recording.y() - 688, 449, 680));
    // A width within half a point animates nothing.
    panel->applyLayout(600, 449.4);
    panel->updateContentHeight(320);
    EXPECT_FALSE(panel->isWidthAnimating());
}

TEST_F(ChatSurfacePanelTest, NearTheTopOfTheScreenThePanelShrinksAboveTheWindowAndItsContentFollows)
{
    // With the window at 436 the panel's bottom is at 428, so 428 of its 680 points fit under the
    // screen's top. The view must be given that smaller height too, or it would lay itself out for
    // space that isn't there.
    recording.setGeometry(100, 436, 429, 120);
    showAttached();
    const QRect visible(0, 0, 1920, 1160);
    EXPECT_EQ(panel->geometry(), QRect(100, 0, 429, 436 - 8)) << "the panel reaches above the screen";
    EXPECT_TRUE(visible.contains(panel->geometry()));
    EXPECT_EQ(panel->view().geometry(), panel->rect()) << "the content was not offered the smaller height";
    panel->updateContentHeight(300);
    scheduler.advance(0.05);
    ASSERT_FALSE(panel->needsMeasurement());
    panel->applyLayout(600, 560);
    panel->updateContentHeight(600);
    QTest::qWait(ChatSurfacePanel::kWidthAnimationMs + 150);
    ASSERT_FALSE(panel->isWidthAnimating());
    EXPECT_EQ(panel->geometry(), QRect(100, 0, 560, 428));
    EXPECT_TRUE(visible.contains(panel->geometry()));
    // 427 is the last row of the 428 high panel. The mask is measured from the current bottom
    // edge; placed for the full 680 it would fall outside the window.
    EXPECT_TRUE(panel->mask().contains(QPoint(200, 427))) << "the clickable part left the bottom edge";
    // Moved down, it has room for its whole height again.
    recording.move(100, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->geometry(), QRect(100, 212, 560, 680));
    EXPECT_EQ(panel->view().geometry(), panel->rect());
}

TEST_F(ChatSurfacePanelTest, AContentTallerThanTheRoomAboveTheWindowKeepsItsRoundedTopOnScreen)
{
    recording.setGeometry(100, 436, 429, 120);
    showAttached();
    // A limit of 600 lets the content ask for more than the 428 points of the panel. The mask's
    // shape must be cut to the panel first and rounded afterwards; rounding a 600 high shape would
    // put its upper corners at y -172.
    panel->applyLayout(600, 429);
    panel->updateContentHeight(600);
    scheduler.advance(0.05);
    ASSERT_FALSE(panel->needsMeasurement());
    ASSERT_EQ(panel->geometry(), QRect(100, 0, 429, 428));
    EXPECT_EQ(panel->mask().boundingRect(), panel->rect());
    // Without a compositor the mask is the bubble's shape: rounded at the top too.
    EXPECT_FALSE(panel->mask().contains(QPoint(1, 1))) << "the rounded top lies above the screen";
    EXPECT_FALSE(panel->mask().contains(QPoint(427, 1)));
    EXPECT_TRUE(panel->mask().contains(QPoint(200, 1)));
}

TEST_F(ChatSurfacePanelTest, AContentSwitchFadesTheTextOnlyWhileShown)
{
    int runs = 0;
    // Hidden, the panel has nothing to fade: the change runs before the call returns, and neither
    // the hint nor the opacity is touched.
    panel->transitionContent(AgentLayoutHint{100, 410, 429, false}, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(source.opacity, 1);
    EXPECT_FALSE(source.hint) << "a hidden panel took the hint";

    showAttached();
    panel->updateContentHeight(200);
    scheduler.advance(0.05);
    const AgentLayoutHint hint{120, 410, 429, false};
    // Shown, the hint and the zero opacity come at once, but the change itself waits until the old
    // text has had time to vanish: not yet at 0.15 s, done at 0.16 s. By 0.43 s the new text is
    // fully visible.
    panel->transitionContent(hint, [&] { ++runs; });
    EXPECT_EQ(source.hint, hint);
    EXPECT_EQ(source.opacity, 0);
    scheduler.advance(0.15);
    EXPECT_EQ(runs, 1);
    scheduler.advance(0.01);
    EXPECT_EQ(runs, 2);
    scheduler.advance(0.27);
    EXPECT_EQ(source.opacity, 1);
}

TEST_F(ChatSurfacePanelTest, ThePanelTakesTheFocusOnlyWhileTheButtonIsHeld)
{
    source.state.permission = test::permission("Bash", "Run command?", "ls");
    showAttached();
    panel->updateContentHeight(200);
    scheduler.advance(0.05);
    // A point 10 above the bottom edge is inside the 200 points of content. The event goes to the
    // child found there, so the position is converted to that child's own coordinates.
    QWidget* target = panel->childAt(200, 670);
    ASSERT_TRUE(target);
    QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(panel.get(), QPoint(200, 670)));
    EXPECT_TRUE(panel->allowsFocus());
    QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(panel.get(), QPoint(200, 670)));
    EXPECT_FALSE(panel->allowsFocus());
}

TEST_F(ChatSurfacePanelTest, AClickOnThePanelLeavesTheKeyboardWithTheApplicationThatHadIt)
{
    source.state.permission = test::permission("Bash", "Run command?", "ls");
    showAttached();
    panel->updateContentHeight(200);
    scheduler.advance(0.05);
    // Another window has to be active before the click, otherwise there would be no focus to lose
    // and the test would pass without proving anything.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    QWidget* target = panel->childAt(200, 670);
    ASSERT_TRUE(target);
    const QPoint at = target->mapFrom(panel.get(), QPoint(200, 670));
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    // Two passes, so that activation work queued while the first one runs also gets its turn
    // before the active windows are compared.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(recording.isActiveWindow()) << "the click handed the keyboard to the recording window";
    EXPECT_FALSE(panel->isActiveWindow());
    EXPECT_TRUE(elsewhere.isActiveWindow());
}

/// Whether the web engine's library is mapped into this process, or one
/// of its helper processes runs below it.
bool webEngineInUse()
{
    // The mapped library is looked for first, as it settles the question without walking the
    // process list. Whatever can't be opened here or below counts as not in use.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly) && maps.readAll().contains("WebEngineCore"))
        return true;
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // Not every directory under /proc belongs to a process, and a process may end between the
        // listing and the opening; both are passed over.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The program name stands in parentheses and may itself hold spaces or parentheses, so
        // splitting starts after the last one. From "812 (a b) S 640 ..." this leaves "S 640 ...",
        // which makes fields[1] the parent's process id. Direct children of this process match.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (fields.size() > 1 && fields[1] == self && command.open(QIODevice::ReadOnly) &&
            command.readAll().contains("QtWebEngineProcess"))
            return true;
    }
    return false;
}

// The agent panel's message needs no script: opening and closing the
// panel, message, code block and all, loads no web engine and starts no
// renderer, so nothing of one is left to end.
TEST(ChatSurfacePanelEngine, OpenedAndClosedThePanelLeavesNoRendererBehind)
{
    // A library once mapped counts for the whole process, so this must hold before the panel
    // exists. If an earlier test had loaded the engine, the later checks would say nothing about
    // this panel.
    ASSERT_FALSE(webEngineInUse());
    FakeChatSurfaceSource source;
    source.state.permission = test::permission("Bash", "Run command?", "npm test -- --watch=false");
    test::ManualScheduler scheduler;
    FixedCompositing compositing;
    QWidget recording(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    recording.setGeometry(100, 900, 429, 120);
    recording.show();
    // No factory is passed, so the panel builds its own message view instead of the fixture's
    // fake. The cast below proves which kind it is.
    ChatSurfacePanel panel(source, scheduler, &compositing.status);
    panel.attach(recording);
    panel.show();
    auto* view = dynamic_cast<RichTextView*>(panel.view().htmlView());
    ASSERT_NE(view, nullptr);
    // The real view lays out in its own time, so the wait is for a positive height, at most 10 s.
    // Checking for the engine earlier could miss one started by the layout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->contentHeight() > 0; }, 10000));
    EXPECT_TRUE(view->plainText().contains(QStringLiteral("npm test")));
    EXPECT_FALSE(webEngineInUse());
    panel.detach(true);
    panel.hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(webEngineInUse());
}

// The agent's panel as a screen reader and a reader of low contrast meet it,
// light and dark, waiting for a reply and with a summary to read: a window
// named for people, every control named and acting, its labels readable.
TEST_F(ChatSurfacePanelTest, ThePanelPassesTheAccessibilityAuditInBothThemes)
{
    // Installed before the panel is shown and audited, so that the audits meet the kit's controls
    // with their accessible interfaces in place.
    KitAccessibility::install();
    source.agent = QStringLiteral("claude-code");
    source.project = QStringLiteral("velmorandine");
    source.summary = QStringLiteral("The tests pass; the branch is ready to merge.");
    source.bypass = true;
    source.announce();
    showAttached();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(dark ? AppearanceService::darkPalette() : AppearanceService::lightPalette());
        QApplication::processEvents(); // the widgets take the palette on a later turn
        QStringList findings = test::auditTopLevelWindow(panel.get());
        findings << test::auditAccessibleTree(panel.get()) << test::auditLabelContrast(panel.get());
        EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
    }
    // The palette belongs to the whole application and would carry over into later tests. It is
    // put back before the assertions below, because a failing one leaves the test at once.
    QApplication::setPalette(AppearanceService::lightPalette());
    QApplication::processEvents();

    // The header's pointer commands are its actions too.
    auto* header = panel->findChild<QWidget*>(QStringLiteral("ChatSurfaceHeaderPill"));
    ASSERT_NE(header, nullptr);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(header);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->text(QAccessible::Name).startsWith(QStringLiteral("claude-code")))
        << node->text(QAccessible::Name).toStdString();
    QAccessibleActionInterface* actions = node->actionInterface();
    ASSERT_NE(actions, nullptr);
    // Exactly two actions are required before the second is taken by its index. Running it must
    // send the one intent "revoke" to the source, with no pointer involved.
    ASSERT_EQ(actions->actionNames().size(), 2) << actions->actionNames().join(u", ").toStdString();
    actions->doAction(actions->actionNames().at(1));
    EXPECT_EQ(source.intents, QStringList{QStringLiteral("revoke")});
}

} // namespace
} // namespace velm
