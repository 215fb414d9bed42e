/*
 * Checks tooltips from hover to pixels. A controller waits 0.2 s before the first panel, hides 0.1
 * s after the pointer leaves, and stays warm for another 0.3 s, during which the next tooltip
 * shows at once. Time comes from a manual scheduler, so nothing moves until a test advances it.
 * Further tests cover the placement arithmetic, the card's text, and how the panel draws and masks
 * itself with and without a compositor.
 */
#include "ManualScheduler.h"

#include "platform/fake/ScriptedMotionPreference.h"
#include "ui/kit/CompositorStatus.h"
#include "ui/kit/HoverTooltip.h"
#include "ui/kit/HoverTooltipCard.h"
#include "ui/kit/HoverTooltipController.h"
#include "ui/kit/SettableCompositorWatch.h"
#include "ui/kit/TooltipPanel.h"
#include "ui/kit/TooltipWarmth.h"
#include "ui/motion/ReducedMotion.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

using namespace velm;

namespace {

class HoverTooltipTest : public ::testing::Test {
protected:
    // The label is built when the controller calls the factory, not here. The lambda keeps just
    // the pointer, so the text must outlive the delay, as string literals do.
    HoverTooltipController::ContentFactory label(const char* text)
    {
        return [text] { return new QLabel(QString::fromLatin1(text)); };
    }
    // Empty when there is no panel or its content is not a label.
    QString shownText() const
    {
        auto* l = controller.panel() ? qobject_cast<QLabel*>(controller.panel()->content()) : nullptr;
        return l ? l->text() : QString();
    }

    // The order matters: warmth is built from the scheduler and the controller from both, and
    // destruction runs the other way round.
    test::ManualScheduler time;
    TooltipWarmth warmth{time};
    HoverTooltipController controller{time, warmth};
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid();
    const QRectF anchorA{100, 300, 40, 20}, anchorB{200, 300, 40, 20};
};

} // namespace

TEST_F(HoverTooltipTest, FirstTooltipWaitsAndAnimatesIn)
{
    controller.hoverBegan(a, HoverTooltipPlacement::above, "SettingsWindow", label("A"), anchorA);
    // Stops just short of the 0.2 s delay; the next 0.01 s completes it.
    time.advance(0.19);
    EXPECT_FALSE(controller.panel());
    time.advance(0.01);
    ASSERT_TRUE(controller.panel());
    EXPECT_TRUE(controller.panel()->isEntering());
    EXPECT_TRUE(warmth.isWarm());
    EXPECT_EQ(shownText(), "A");
}

TEST_F(HoverTooltipTest, LeavingBeforeTheDelayShowsNothing)
{
    controller.hoverBegan(a, HoverTooltipPlacement::above, "SettingsWindow", label("A"), anchorA);
    time.advance(0.1);
    // The pointer leaves at 0.1 s, halfway through the delay. The pending show has to be
    // cancelled, since the clock then runs well past 0.2 s.
    controller.scheduleHide(a);
    time.advance(0.5);
    EXPECT_FALSE(controller.panel());
    EXPECT_FALSE(warmth.isWarm());
}

TEST_F(HoverTooltipTest, QuickSwitchReusesThePanelAndGlides)
{
    controller.hoverBegan(a, HoverTooltipPlacement::above, "SettingsWindow", label("A"), anchorA);
    time.advance(0.2);
    TooltipPanel* panel = controller.panel();
    ASSERT_TRUE(panel);
    controller.scheduleHide(a);
    // Half of the 0.1 s hide delay, so the panel is still open when the second view takes over.
    time.advance(0.05);
    controller.hoverBegan(b, HoverTooltipPlacement::above, "SettingsWindow", label("B"), anchorB);
    // Runs past the moment the first view's hide was due, which shows that it no longer closes the
    // panel.
    time.advance(0.2);
    EXPECT_EQ(controller.panel(), panel) << "never closed";
    EXPECT_EQ(shownText(), "B");
    ASSERT_TRUE(panel->mover().destinationPoint());
    // The panel's move ends centred over the second anchor, at x = 200 + 40 / 2 = 220.
    EXPECT_DOUBLE_EQ(panel->mover().destinationPoint()->x(), anchorB.center().x());
}

TEST_F(HoverTooltipTest, WarmthShowsAtOnceUntilItCools)
{
    controller.hoverBegan(a, HoverTooltipPlacement::trailing, "SettingsWindow", label("A"), anchorA);
    time.advance(0.2);
    controller.scheduleHide(a);
    time.advance(0.2); // closed at 0.1, still warm
    EXPECT_FALSE(controller.panel());
    EXPECT_TRUE(warmth.isWarm());
    controller.hoverBegan(b, HoverTooltipPlacement::trailing, "SettingsWindow", label("B"), anchorB);
    ASSERT_TRUE(controller.panel()) << "warm: at once";
    EXPECT_FALSE(controller.panel()->isEntering()) << "and without the entrance";

    controller.scheduleHide(b);
    // Just past 0.1 + 0.3 s. Once cold, the third tooltip has to wait the full delay again.
    time.advance(0.41); // close at 0.1, cold 0.3 later
    EXPECT_FALSE(warmth.isWarm());
    controller.hoverBegan(c, HoverTooltipPlacement::trailing, "SettingsWindow", label("C"), anchorA);
    EXPECT_FALSE(controller.panel());
    time.advance(0.2);
    EXPECT_TRUE(controller.panel());
}

TEST_F(HoverTooltipTest, AnotherWindowReplacesThePanelAtOnce)
{
    controller.hoverBegan(a, HoverTooltipPlacement::above, "SettingsWindow", label("A"), anchorA);
    time.advance(0.2);
    // A guarded pointer, because the replaced panel may be deleted; the last check accepts either
    // a deleted or a hidden one.
    QPointer<TooltipPanel> first = controller.panel();
    controller.hoverBegan(b, HoverTooltipPlacement::above, "RecordingWindow", label("B"), anchorB);
    // No time is advanced: the first tooltip left the controller warm, and a different owner gets
    // a panel of its own instead of a glide.
    ASSERT_TRUE(controller.panel());
    EXPECT_NE(controller.panel(), first.data());
    EXPECT_EQ(controller.activeOwner(), "RecordingWindow");
    EXPECT_FALSE(first && first->isVisible());
}

TEST_F(HoverTooltipTest, ReducedMotionSkipsTheEntranceButKeepsTheDelay)
{
    ScriptedMotionPreference reduced(false);
    // The false value turns motion off: the panel appears after the same delay but is not
    // entering.
    ReducedMotion::shared().setSource(&reduced);
    controller.hoverBegan(a, HoverTooltipPlacement::above, "SettingsWindow", label("A"), anchorA);
    time.advance(0.19);
    EXPECT_FALSE(controller.panel());
    time.advance(0.01);
    ASSERT_TRUE(controller.panel());
    EXPECT_FALSE(controller.panel()->isEntering());
    ReducedMotion::shared().setSource(nullptr);
}

TEST_F(HoverTooltipTest, AttachedViewFollowsHoverAndSuppression)
{
    QWidget view;
    view.resize(40, 20);
    auto* tooltip = new HoverTooltip(&view, HoverTooltipPlacement::above, "SettingsWindow", label("A"), controller);
    std::vector<bool> hovers;
    tooltip->onHoverChanged = [&](bool h) { hovers.push_back(h); };
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&view, &enter);
    time.advance(0.2);
    ASSERT_TRUE(controller.panel());

    tooltip->setSuppressed(true);
    time.advance(0.1);
    EXPECT_FALSE(controller.panel()) << "closes 0.1 s after being suppressed";
    tooltip->setSuppressed(false);
    time.advance(0.5);
    EXPECT_FALSE(controller.panel()) << "nothing until the pointer comes back";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view, &leave);
    // Suppressing and releasing the tooltip reported no hover change of their own; the two entries
    // are the enter and leave events.
    EXPECT_EQ(hovers, (std::vector<bool>{true, false}));
}

TEST(TooltipPlacement, SidesFlipAndClampAboveDoesNot)
{
    const QRectF screen(0, 0, 1000, 800);
    // Includes a margin of 20 on each side, so the visible card is 250 by 200.
    const QSizeF panel(290, 240);
    // Trailing beside a view in the middle: visible edge 8 points right of the view.
    const QPointF middle = tooltipCentre(HoverTooltipPlacement::trailing, {400, 300, 40, 20}, panel, 8, 20, screen);
    // The view ends at 440 and the gap is 8, so the card starts at 448. With the margin the panel
    // starts at 428, which puts its centre at 573.
    EXPECT_DOUBLE_EQ(middle.x() - 145 + 20, 448);
    EXPECT_DOUBLE_EQ(middle.y(), 310);
    // Near the right edge it opens on the left.
    const QPointF flipped = tooltipCentre(HoverTooltipPlacement::trailing, {900, 300, 40, 20}, panel, 8, 20, screen);
    // On the right the card would reach 940 + 8 + 250 = 1198, past 1000. On the left it ends 8
    // before the view, at 892.
    EXPECT_DOUBLE_EQ(flipped.x() + 145 - 20, 892);
    // Too wide for both sides: stays right, pulled back inside.
    const QPointF squeezed =
        tooltipCentre(HoverTooltipPlacement::trailing, {100, 300, 150, 20}, panel, 8, 20, QRectF(0, 0, 400, 800));
    // The right side would need 250 + 8 + 250 = 508 of 400, and the left would start at 92 - 250 =
    // -158. The card's right edge is therefore held at 400.
    EXPECT_DOUBLE_EQ(squeezed.x() + 145 - 20, 400);
    // Above near the top: not moved down.
    const QPointF above = tooltipCentre(HoverTooltipPlacement::above, {400, 10, 40, 20}, panel, 4, 20, screen);
    // The card's bottom lies 4 above the view, at 6, although its top is then at -194.
    EXPECT_DOUBLE_EQ(above.y() + 120 - 20, 6);
}

TEST(HoverTooltipCard, LastTwoWordsStayTogether)
{
    // A no-break space replaces the last space, so a wrapped subtitle does not end in a single
    // word. Text of one word has no space to replace and comes back unchanged.
    EXPECT_EQ(HoverTooltipCard::subtitleText("Uses the cloud model"), QString("Uses the cloud\u00A0model"));
    EXPECT_EQ(HoverTooltipCard::subtitleText("Offline"), QString("Offline"));
    HoverTooltipCard card("Title", "One two", 2, QString("Note"));
    EXPECT_TRUE(card.noteLabel());
    EXPECT_EQ(card.subtitleLabel()->height() > 0, true);
}

namespace {

/// The panel drawn into a clear image, as a window's pixels would be.
QImage renderedPanel(TooltipPanel& panel)
{
    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // A masked widget renders only its mask, from the mask's top-left corner:
    // move that back to where it lies in the panel.
    const QPoint origin = panel.mask().isEmpty() ? QPoint() : panel.mask().boundingRect().topLeft();
    panel.render(&image, origin);
    return image;
}

} // namespace

TEST(TooltipPanel, WithoutACompositorIsOpaqueAndCutToTheCardAndSwitchesLive)
{
    auto watch = std::make_unique<SettableCompositorWatch>(false);
    // Taken before the pointer is moved into the status; the watch keeps its address, so the test
    // can still switch it later.
    SettableCompositorWatch& fake = *watch;
    CompositorStatus status(std::move(watch));
    TooltipPanel panel(QStringLiteral("owner"), &status);
    auto* text = new QLabel(QStringLiteral("A hint"));
    panel.setContent(text, HoverTooltipPlacement::above);
    panel.runEntrance(false);
    const QRect card = panel.cardGeometry();
    ASSERT_FALSE(card.isEmpty());

    // The translucent attribute is set even without a compositor; the opaque drawing and the mask
    // make the difference.
    EXPECT_TRUE(panel.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(panel.drawsOpaque());
    // The expected mask is worked out again from the rounded card shape and clipped to the panel,
    // so the shadow margin falls outside it.
    const QRegion shape(panel.cardShape().toFillPolygon().toPolygon());
    EXPECT_EQ(panel.mask(), shape & QRegion(panel.rect()));
    EXPECT_TRUE(panel.mask().contains(card.center()));
    EXPECT_FALSE(panel.mask().contains(card.topLeft())); // a rounded corner
    EXPECT_FALSE(panel.mask().contains(QPoint(2, 2)));   // the shadow margin
    EXPECT_EQ(qAlpha(renderedPanel(panel).pixel(card.center())), 255);

    // A new content resizes the card: the cut follows.
    panel.setContent(new QLabel(QStringLiteral("A longer hint\nover\nthree lines")), HoverTooltipPlacement::above);
    ASSERT_NE(panel.cardGeometry(), card);
    EXPECT_EQ(panel.mask(), QRegion(panel.cardShape().toFillPolygon().toPolygon()) & QRegion(panel.rect()));

    // The change reaches the panel through the status within this call: the mask goes away without
    // new content or another show.
    fake.setComposited(true);
    EXPECT_FALSE(panel.drawsOpaque());
    EXPECT_TRUE(panel.mask().isEmpty());
    const QImage composed = renderedPanel(panel);
    // With a compositor the card lets the background through, and the outer margin at (2, 2) is
    // fully clear.
    EXPECT_LT(qAlpha(composed.pixel(panel.cardGeometry().center())), 255);
    EXPECT_EQ(qAlpha(composed.pixel(2, 2)), 0);

    // Switching back must rebuild the mask from the current card, not from the first content's
    // smaller one.
    fake.setComposited(false);
    EXPECT_TRUE(panel.drawsOpaque());
    EXPECT_EQ(panel.mask(), QRegion(panel.cardShape().toFillPolygon().toPolygon()) & QRegion(panel.rect()));
}
