// The onboarding buttons: disabled look and inertness, width, hover timing,
// the aurora boost, the title swap and the faces' colours.
#include "platform/fake/ScriptedMotionPreference.h"
#include "support/EventLoop.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/DropShadowCache.h"
#include "ui/onboarding/kit/OnboardingContinueButton.h"
#include "ui/onboarding/kit/OnboardingGlassFace.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/kit/OnboardingSecondaryButton.h"
#include "ui/onboarding/kit/OnboardingSmallButton.h"

#include "ManualAnimationDriver.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Only the Window and WindowText roles are set; the small button's test uses this to get the dark
// face without touching the application's palette.
QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(28, 28, 30));
    p.setColor(QPalette::WindowText, Qt::white);
    return p;
}

// Delivers the event synchronously and without moving the real cursor, so a test can check the
// hover state on the next line. The centre serves as both local and window position, which fits
// because the buttons passed in are top-level widgets.
void enter(QWidget& w)
{
    const QPointF centre = QRectF(w.rect()).center();
    QEnterEvent event(centre, centre, w.mapToGlobal(centre));
    QApplication::sendEvent(&w, &event);
}

void leave(QWidget& w)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&w, &event);
}

/// Mean alpha of the button's face area in a grab on a transparent ground.
double faceAlpha(QWidget& w)
{
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the widget's own background out of the
    // picture, so the alpha measured comes from what the button paints.
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The inset keeps the shadow's room and the face's edges out of the mean. The widget must be
    // wider than 40 and taller than 26 pixels, or no area is left to divide by; a continue button
    // 50 high leaves 24 rows.
    const QRect face = QRect(w.rect()).adjusted(20, 12, -20, -14);
    double sum = 0;
    for (int y = face.top(); y <= face.bottom(); ++y)
        for (int x = face.left(); x <= face.right(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum / (face.width() * face.height());
}

} // namespace

TEST(OnboardingContinueButton, DisabledIsFaintAndDoesNothing)
{
    // Declared before the window so that it is destroyed after the button, which holds on to it.
    OnboardingKnobs knobs;
    QWidget window;
    auto* button = new OnboardingContinueButton(knobs, QStringLiteral("Continue"), &window);
    button->resize(button->sizeHint());
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    window.show();
    window.activateWindow();
    // Ctrl+Return is sent to the window rather than to the button, so it works as a shortcut, and
    // Qt matches shortcuts only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const double enabledAlpha = faceAlpha(*button);

    button->setEnabled(false);
    const double disabledAlpha = faceAlpha(*button);
    // Comparing with the enabled face makes the check independent of the colour scheme: any ratio
    // from 0.42 to 0.48 passes.
    EXPECT_NEAR(disabledAlpha / enabledAlpha, 0.45, 0.03);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 0);

    button->setEnabled(true);
    // The same key press that did nothing above now counts, which shows that the zero came from
    // the disabled state and not from a key that never arrived.
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 1) << "Ctrl+Return presses an enabled button";
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(clicks, 2);
}

TEST(OnboardingContinueButton, SizingTitleKeepsTheWidth)
{
    OnboardingKnobs knobs;
    OnboardingContinueButton sized(knobs, QStringLiteral("Continue"));
    // The sizing title is longer than both titles shown, so it alone decides the width and a swap
    // to "Go" cannot make the layout jump.
    sized.setSizingTitle(QStringLiteral("Continue anyway, please"));
    const int width = sized.sizeHint().width();
    sized.setTitle(QStringLiteral("Go"));
    EXPECT_EQ(sized.sizeHint().width(), width);

    OnboardingContinueButton free(knobs, QStringLiteral("Continue"));
    const int before = free.sizeHint().width();
    free.setTitle(QStringLiteral("Go"));
    EXPECT_LT(free.sizeHint().width(), before) << "without a sizing title the width follows the title";
    // The 12 is the shadow's room above and below the face, 4 + 8, so the hint is 50 high for a
    // face of 38.
    EXPECT_EQ(free.sizeHint().height() - 12, 38) << "knob height plus the shadow margins";
    free.setSealColor(QColor(Qt::green));
    EXPECT_GT(free.sizeHint().width(), before - 40);
}

TEST(OnboardingContinueButton, HoverShowsAtOnceAndFadesOverThreeTenths)
{
    ScriptedMotionPreference motion(true);
    // The shared object keeps a pointer to the local preference, so the source is set back to
    // nullptr before the test ends. The checks in between are EXPECT only: a failing ASSERT would
    // return early and skip that reset.
    ReducedMotion::shared().setSource(&motion);
    test::ManualAnimationDriver driver;
    OnboardingKnobs knobs;
    OnboardingContinueButton button(knobs, QStringLiteral("Continue"));
    button.setBoostsAurora(true);
    button.resize(button.sizeHint());
    button.show();
    enter(button);
    EXPECT_DOUBLE_EQ(button.hoverAmount(), 1);
    EXPECT_TRUE(knobs.ctaHovered());
    leave(button);
    // The flag in the knobs drops as soon as the pointer leaves, while the button's own hover
    // amount is still fading.
    EXPECT_FALSE(knobs.ctaHovered());
    // Half of the 300 ms fade, so the amount must lie strictly between its ends.
    driver.advanceBy(150);
    EXPECT_GT(button.hoverAmount(), 0);
    EXPECT_LT(button.hoverAmount(), 1);
    enter(button);
    EXPECT_DOUBLE_EQ(button.hoverAmount(), 1) << "entering again during the fade shows it fully";
    leave(button);
    // The fade starts afresh from the second leave; 310 ms runs as 19 frames of 16 ms and one of
    // 6, just past its end.
    driver.advanceBy(310);
    EXPECT_DOUBLE_EQ(button.hoverAmount(), 0);
    ReducedMotion::shared().setSource(nullptr);
}

TEST(OnboardingContinueButton, HidingWhileHoveredClearsTheBoost)
{
    OnboardingKnobs knobs;
    auto button = std::make_unique<OnboardingContinueButton>(knobs, QStringLiteral("Continue"));
    button->setBoostsAurora(true);
    button->show();
    enter(*button);
    ASSERT_TRUE(knobs.ctaHovered());
    // No leave event is sent here, so hiding itself has to end the hover. The clock is not stepped
    // either: the amount must drop to 0 without a fade.
    button->hide();
    EXPECT_FALSE(button->isHovered());
    EXPECT_DOUBLE_EQ(button->hoverAmount(), 0);
    EXPECT_FALSE(knobs.ctaHovered());

    button->show();
    enter(*button);
    ASSERT_TRUE(knobs.ctaHovered());
    // The knobs outlive the button, so a flag left set by its destruction would stay set with no
    // button to clear it.
    button.reset(); // removed while hovered
    EXPECT_FALSE(knobs.ctaHovered());

    OnboardingContinueButton quietOne(knobs, QStringLiteral("Next"));
    quietOne.show();
    enter(quietOne);
    EXPECT_FALSE(knobs.ctaHovered()) << "only a boosting button writes the flag";
}

TEST(OnboardingContinueButton, PressShrinksUnlessMotionIsReduced)
{
    for (bool reduced : {false, true}) {
        // The constructor's argument is true when motion is allowed, hence the negation.
        ScriptedMotionPreference motion(!reduced);
        ReducedMotion::shared().setSource(&motion);
        test::ManualAnimationDriver driver;
        OnboardingKnobs knobs;
        OnboardingContinueButton button(knobs, QStringLiteral("Continue"));
        button.resize(button.sizeHint());
        button.show();
        QTest::mousePress(&button, Qt::LeftButton, {}, button.rect().center());
        // 70 ms catches the shrink under way, so the scale is strictly between 1 and 0.97. The
        // further 100 ms bring it to rest at 0.97. With reduced motion it stays at exactly 1
        // throughout.
        driver.advanceBy(70);
        if (reduced) {
            EXPECT_DOUBLE_EQ(button.pressScale(), 1);
        } else {
            EXPECT_LT(button.pressScale(), 1);
            EXPECT_GT(button.pressScale(), 0.97);
        }
        driver.advanceBy(100);
        EXPECT_NEAR(button.pressScale(), reduced ? 1 : 0.97, 1e-9);
        QTest::mouseRelease(&button, Qt::LeftButton, {}, button.rect().center());
        driver.advanceBy(200);
        EXPECT_DOUBLE_EQ(button.pressScale(), 1);
        ReducedMotion::shared().setSource(nullptr);
    }
}

TEST(OnboardingContinueButton, TitleSwapPoses)
{
    // Old title lifts away over 0.14 s; the new one rises out of a blur after 0.06 s.
    EXPECT_EQ(OnboardingContinueButton::outgoingPose(0, false), OnboardingPose{});
    // The poses are pure functions of the seconds since the swap began, with the second argument
    // selecting reduced motion, so they can be checked without a clock or a widget.
    const OnboardingPose gone = OnboardingContinueButton::outgoingPose(0.14, false);
    EXPECT_DOUBLE_EQ(gone.y, -5);
    EXPECT_DOUBLE_EQ(gone.blur, 2);
    EXPECT_DOUBLE_EQ(gone.opacity, 0);
    // 0.05 s is still inside the 0.06 s delay, so the new title holds its starting pose, 5 below
    // its place and invisible.
    const OnboardingPose waiting = OnboardingContinueButton::incomingPose(0.05, false);
    EXPECT_DOUBLE_EQ(waiting.y, 5);
    EXPECT_DOUBLE_EQ(waiting.opacity, 0);
    EXPECT_EQ(OnboardingContinueButton::incomingPose(0.30, false), OnboardingPose{});
    const OnboardingPose fading = OnboardingContinueButton::incomingPose(0.15, true);
    EXPECT_DOUBLE_EQ(fading.y, 0) << "reduced motion: a plain fade";
    EXPECT_DOUBLE_EQ(fading.blur, 0);
    EXPECT_GT(fading.opacity, 0);

    test::ManualAnimationDriver driver;
    OnboardingKnobs knobs;
    OnboardingContinueButton button(knobs, QStringLiteral("Continue"));
    button.resize(button.sizeHint());
    button.show();
    button.setTitle(QStringLiteral("Done"));
    EXPECT_TRUE(button.isSwapping());
    // The incoming title is at rest by 0.30 s, so 320 ms is enough for the button to drop the old
    // one.
    driver.advanceBy(320);
    EXPECT_FALSE(button.isSwapping());
    EXPECT_EQ(button.title(), QStringLiteral("Done"));
}

TEST(OnboardingFaces, ColoursAndShadowStrength)
{
    OnboardingKnobs knobs;
    EXPECT_NEAR(OnboardingGlassFace::shadowOpacity(ColorScheme::dark, knobs), 0.16, 1e-12);
    EXPECT_NEAR(OnboardingGlassFace::shadowOpacity(ColorScheme::light, knobs), 0.05, 1e-12);
    // The tolerance of 0.005 is a little wider than one step of an 8-bit alpha, 1 / 255 or about
    // 0.0039.
    EXPECT_NEAR(OnboardingGlassFace::faceColor(ColorScheme::dark, false).alphaF(), 0.13, 0.005);
    EXPECT_NEAR(OnboardingGlassFace::faceColor(ColorScheme::light, false).alphaF(), 0.92, 0.005);
    EXPECT_NEAR(OnboardingGlassFace::faceColor(ColorScheme::dark, true).alphaF(), 0.04, 0.005);
    EXPECT_NEAR(OnboardingGlassFace::faceColor(ColorScheme::light, true).alphaF(), 0.5, 0.005);
    EXPECT_NEAR(OnboardingGlassFace::borderColor(ColorScheme::light, knobs).alphaF(), 0.22 * 0.9, 0.005);
    EXPECT_EQ(OnboardingGlassFace::borderColor(ColorScheme::dark, knobs).red(), 255);
}

// The text follows the same timing as the continue button's hover: full at once on entering, back
// to 0.7 after a 0.3 s fade.
TEST(OnboardingSecondaryButton, BrightensUnderThePointer)
{
    ScriptedMotionPreference motion(true);
    ReducedMotion::shared().setSource(&motion);
    test::ManualAnimationDriver driver;
    OnboardingSecondaryButton button(QStringLiteral("Skip for now"));
    button.show();
    EXPECT_DOUBLE_EQ(button.textOpacity(), 0.7);
    enter(button);
    EXPECT_DOUBLE_EQ(button.textOpacity(), 1);
    leave(button);
    driver.advanceBy(310);
    EXPECT_DOUBLE_EQ(button.textOpacity(), 0.7);
    ReducedMotion::shared().setSource(nullptr);
}

TEST(OnboardingSmallButton, DarkFaceDiffersFromLight)
{
    OnboardingKnobs knobs;
    OnboardingSmallButton light(knobs, QStringLiteral("Allow"));
    OnboardingSmallButton dark(knobs, QStringLiteral("Allow"));
    dark.setPalette(darkPalette());
    // Face height plus the shadow's room, 2 above and 5 below.
    EXPECT_EQ(light.sizeHint().height(), 30 + 7);
    light.resize(light.sizeHint());
    dark.resize(dark.sizeHint());
    // The faces alone would differ about sevenfold, 0.92 against 0.13. The title's pixels can fall
    // inside the measured area and lift both means, so only a factor of two is asked for.
    EXPECT_GT(faceAlpha(light), faceAlpha(dark) * 2) << "white 0.92 against white 0.13";
}

TEST(OnboardingContinueButton, FollowsTheKnobsAndReusesItsShadows)
{
    OnboardingKnobs knobs;
    int changes = 0;
    QObject::connect(&knobs, &OnboardingKnobs::changed, [&] { ++changes; });
    OnboardingContinueButton button(knobs, QStringLiteral("Continue"));
    const QSize before = button.sizeHint();
    knobs.setCtaHeight(50);
    knobs.setCtaHeight(50); // unchanged: no announcement
    EXPECT_EQ(changes, 1);
    // The height goes from 38 to 50 and the margins stay as they were, so the hint grows by
    // exactly 12.
    EXPECT_EQ(button.sizeHint().height(), before.height() + 12);
    button.resize(button.sizeHint());
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    button.render(&image);
    // The count is static and may include shadows left by other tests, so it is read after the
    // first render and compared with itself, not with a fixed number.
    const int cached = DropShadowCache::cachedCount();
    for (int i = 0; i < 3; ++i)
        button.render(&image);
    EXPECT_EQ(DropShadowCache::cachedCount(), cached) << "a repaint blurs no shadow again";
}

// A picture drawn as small as a view shown scaled down (below one pixel per
// point) gets the shadow shrunk, not a corner of the full-size one.
TEST(DropShadowCache, BelowOnePixelPerPointTheShadowIsTheFullSizeOneShrunk)
{
    auto shadowAt = [](qreal ratio) {
        // The picture covers the same 120 by 80 points at each ratio: 120x80 pixels at 1, 60x40 at
        // 0.5 and 30x20 at 0.25.
        QImage picture((QSizeF(120, 80) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.scale(std::min(1.0, ratio), std::min(1.0, ratio)); // the painter draws in points
        DropShadowCache::paint(p, QRectF(30, 30, 40, 20), 6, 4, QPointF(0, 2), Qt::black);
        // The painter has to let go of the image before the image is returned.
        p.end();
        return picture;
    };
    const QImage full = shadowAt(1);
    for (const qreal ratio : {0.5, 0.25}) {
        SCOPED_TRACE(ratio);
        const QImage small = shadowAt(ratio);
        // Scaling to the small picture's exact size lets the loop below compare the two pixel by
        // pixel.
        const QImage shrunk = full.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Its blur is redone at the small size: its edges differ (a third at a
        // quarter pixel per point), its mass does not.
        qint64 mass = 0, shrunkMass = 0, apart = 0;
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < small.width(); ++x) {
                // The shadow is black, so alpha carries all of it.
                const int a = qAlpha(small.pixel(x, y)), b = qAlpha(shrunk.pixel(x, y));
                mass += a;
                shrunkMass += b;
                apart += std::abs(a - b);
            }
        EXPECT_NEAR(double(mass), double(shrunkMass), shrunkMass * 0.05);
        // Identical shadows give 0, and two of equal mass that do not overlap at all give twice
        // the mass, since each pixel then counts in full on both sides. Half the mass leaves room
        // for the different edges but not for a misplaced shadow.
        EXPECT_LT(apart, shrunkMass / 2) << "the shadow differs from the full-size one shrunk"; // a corner: 100 %
    }
}

namespace {

TEST(OnboardingButtonsKeyboard, TabShowsARingAroundTheFaceAndReturnOrSpacePresses)
{
    OnboardingKnobs knobs;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* primary = new OnboardingContinueButton(knobs, QStringLiteral("Continue"), &window);
    auto* small = new OnboardingSmallButton(knobs, QStringLiteral("Allow"), &window);
    auto* secondary = new OnboardingSecondaryButton(QStringLiteral("Back"), &window);
    // The casts give the braced list a single element type, which the loop needs to deduce it from
    // three different classes.
    for (QWidget* button :
         {static_cast<QWidget*>(primary), static_cast<QWidget*>(small), static_cast<QWidget*>(secondary)})
        layout->addWidget(button);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const struct Case {
        const char* name;
        QAbstractButton* button;
        // The room between the widget's edge and the drawn face, in the order left, top, right,
        // bottom. The secondary button has none, so its face is the whole widget.
        QMargins face;
    } cases[] = {{"continue", primary, {6, 4, 6, 8}}, {"small", small, {4, 2, 4, 5}}, {"secondary", secondary, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitFocusRing* ring = KitFocusRing::of(c.button);
        ASSERT_NE(ring, nullptr) << "no focus ring";
        // Activating the window may already have focused a button, and setFocus on a widget that
        // has the focus does nothing. Clearing it first makes sure a focus event with the Tab
        // reason is sent.
        c.button->clearFocus();
        c.button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(test::waitUntil([&] { return ring->isShown(); }, 2000)) << "Tab showed no ring";
        // Just outside the drawn face, not round the shadow's room.
        const QRectF face =
            QRectF(QRect(ring->mapFrom(&window, c.button->mapTo(&window, QPoint(0, 0))), c.button->size()))
                .marginsRemoved(QMarginsF(c.face));
        // The button's rectangle was mapped through the window into the ring's coordinates, so the
        // face and the path can be compared directly.
        const QRectF drawn = ring->ringPath().boundingRect();
        EXPECT_TRUE(drawn.contains(face));
        // Gap and line width count once on each side, hence the factor 2; the 0.01 absorbs
        // floating-point rounding.
        EXPECT_LE(drawn.width() - face.width(), 2 * (KitFocusRing::kGap + KitFocusRing::kWidth) + 0.01);
        // A new spy for each button starts from zero. The count then runs on, so Space must bring
        // it to 2, and a key that pressed twice would overshoot the awaited number.
        QSignalSpy clicks(c.button, &QAbstractButton::clicked);
        QTest::keyClick(c.button, Qt::Key_Return);
        EXPECT_TRUE(test::waitUntil([&] { return clicks.size() == 1; }, 2000)) << "Return did not press";
        QTest::keyClick(c.button, Qt::Key_Space);
        EXPECT_TRUE(test::waitUntil([&] { return clicks.size() == 2; }, 2000)) << "Space did not press";
    }
}

} // namespace
