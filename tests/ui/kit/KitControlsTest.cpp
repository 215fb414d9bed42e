#include "platform/fake/ScriptedMotionPreference.h"
#include "ui/kit/FlowLayout.h"
#include "ui/kit/GlassPress.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/PanelStyle.h"
#include "ui/kit/PillStyle.h"
#include "ui/kit/Placeholder.h"
#include "ui/kit/VelmoSegmentedPicker.h"
#include "ui/kit/VelmoToggleSwitch.h"
#include "ui/motion/ReducedMotion.h"

#include "support/DifferingPixels.h"
#include "support/EventLoop.h"
#include "support/QtMessageCapture.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace velm;
using velm::test::waitUntil;

namespace {

/// Reduced motion on for the test's lifetime: springs jump to their end.
struct ReducedMotionOn {
    ScriptedMotionPreference preference{false};
    ReducedMotionOn() { ReducedMotion::shared().setSource(&preference); }
    ~ReducedMotionOn() { ReducedMotion::shared().setSource(nullptr); }
};

QWidget* fixedSize(QSize size)
{
    auto* w = new QWidget;
    w->setFixedSize(size);
    return w;
}

} // namespace

TEST(PickerHoverStyle, HoverWinsOverSelection)
{
    const QColor red(Qt::red), green(Qt::green);
    struct Case {
        const char* name;
        PickerHoverStyle style;
        QColor text, background;
    };
    const Case cases[] = {
        {"hovered and selected", {true, true, std::nullopt, red, green}, Qt::white, systemBlue()},
        {"selected with colours", {true, false, std::nullopt, red, green}, green, red},
        {"selected without colours", {true, false}, primaryLabelColor(ColorScheme::dark), Qt::transparent},
        {"plain", {false, false, QColor(Qt::gray)}, Qt::gray, Qt::transparent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.style.textColor(ColorScheme::dark), c.text);
        EXPECT_EQ(c.style.backgroundColor().rgba(), c.background.rgba());
    }
}

TEST(PanelShadow, PadsByTwiceTheRadius)
{
    EXPECT_EQ(PanelShadow{0}.margins(), QMargins());
    EXPECT_EQ(PanelShadow{10}.margins(), QMargins(20, 20, 20, 20));
}

// A rectangle squeezed inside out (a card smaller than its margins) casts
// no shadow and paints into no empty picture; a real one still does.
TEST(PanelShadow, AnInsideOutRectangleCastsNothing)
{
    test::QtMessageCapture messages;
    QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        paintSoftShadow(painter, QRectF(20, 20, 10, -30), 4, 2, QPointF(0, 1), QColor(0, 0, 0, 200));
    }
    const QStringList emptyPaints = messages.containing(QStringLiteral("QPainter::begin"));
    EXPECT_TRUE(emptyPaints.isEmpty()) << emptyPaints.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(canvas.pixelColor(20, 20).alpha(), 0);
    {
        QPainter painter(&canvas);
        paintSoftShadow(painter, QRectF(10, 10, 20, 20), 4, 2, QPointF(0, 1), QColor(0, 0, 0, 200));
    }
    EXPECT_GT(canvas.pixelColor(9, 20).alpha(), 0) << "a shadow around a real card";
}

// A shadow on the pixel grid is drawn in pieces of a small one's picture,
// stretched along its straight edges (a way too short to stretch kept as it
// is): the same pixels as its whole picture, which a shadow a hair off the
// grid still gets. A longer shadow of the same look then shares the small
// picture; off the grid it has one of its own.
TEST(PanelShadow, AShadowLooksAsItsWholePicture)
{
    struct Case {
        QRectF card;
        qreal corner;
        qreal blur;
        QPointF offset;
        qreal ratio;
        QSizeF longer; ///< a shadow of the same look longer this way (in steps of 8) shares its small picture, or not
        bool sharesTheSmallPicture;
    };
    const Case cases[] = {
        // The meeting window's templates card on a large screen.
        {QRectF(40, 30, 1100, 700), 16, 30, QPointF(0, 12), 1, {8, 8}, true},
        {QRectF(40, 30, 1100, 700), 16, 30, QPointF(0, 12), 2, {8, 8}, true},
        {QRectF(40, 30, 1100, 700), 16, 30, QPointF(0, 12), 1.5, {8, 8}, true},
        {QRectF(41, 33, 1001, 777), 0, 34, QPointF(0, 0), 1, {8, 8}, true},
        {QRectF(20, 20, 901, 611), 10, 12, QPointF(0, 4), 2, {8, 8}, true},
        // A panel's outline, a dark card's shadow, a small button's.
        {QRectF(30, 30, 301, 203), 8, 1, QPointF(0, 0), 1, {8, 8}, true},
        {QRectF(30, 30, 301, 203), 8, 1, QPointF(0, 0), 2, {8, 8}, true},
        {QRectF(12, 12, 601, 97), 18, 4, QPointF(0, 1), 2, {8, 8}, true},
        {QRectF(10, 10, 40, 30), 8, 2, QPointF(0, 1), 1, {8, 8}, true},
        // Just long enough each way (the small picture itself), and just too short.
        {QRectF(10, 10, 28, 28), 8, 2, QPointF(0, 1), 1, {8, 8}, true},
        {QRectF(10, 10, 27, 27), 8, 2, QPointF(0, 1), 1, {0, 0}, false},
        // Stretched one way only.
        {QRectF(10, 10, 600, 21), 8, 2, QPointF(0, 1), 1, {8, 0}, true},
        {QRectF(10, 10, 21, 400), 8, 2, QPointF(0, 1), 2, {0, 8}, true},
        // On the grid at a fractional ratio too, where points and pixels meet.
        {QRectF(40, 32, 800, 96), 16, 8, QPointF(0, 0), 1.25, {8, 8}, true},
        // Off the grid: a fractional height, offset or blur, or a ratio that splits pixels.
        {QRectF(60, 50, 700, 9000 / 17.0), 24, 30, QPointF(3, 5), 1, {8, 8}, false},
        {QRectF(10, 10, 600, 21), 8, 2, QPointF(0, 0.5), 1, {8, 8}, false},
        {QRectF(12, 12, 601, 97), 18, 2.4, QPointF(0, 1.1), 1, {8, 8}, false},
        {QRectF(41, 30, 1100, 700), 16, 30, QPointF(0, 12), 1.25, {8, 8}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 at %3,%4, blur %5 at ratio %6")
                         .arg(c.card.width())
                         .arg(c.card.height())
                         .arg(c.card.x())
                         .arg(c.card.y())
                         .arg(c.blur)
                         .arg(c.ratio)
                         .toStdString());
        const auto draw = [&](const QRectF& card, qreal nudge) {
            const QSize logical(int(card.right() + c.blur + 60), int(card.bottom() + c.blur + 60));
            QImage canvas(logical * c.ratio, QImage::Format_ARGB32_Premultiplied);
            canvas.setDevicePixelRatio(c.ratio);
            canvas.fill(Qt::transparent);
            QPainter painter(&canvas);
            painter.translate(nudge, 0);
            paintSoftShadow(painter, card, c.corner, c.blur, c.offset, QColor::fromRgbF(0, 0, 0, 0.28f));
            painter.end();
            return canvas;
        };
        const QImage pieces = draw(c.card, 0);
        if (c.longer.width() > 0 || c.longer.height() > 0) {
            // Each time by a length no shadow has had before, so that a
            // picture of its own is never one left from earlier.
            static int lengthened = 0;
            const int made = softShadowPicturesMade();
            draw(QRectF(c.card.topLeft(), c.card.size() + c.longer * ++lengthened), 0);
            EXPECT_EQ(softShadowPicturesMade() > made, !c.sharesTheSmallPicture) << "a longer shadow";
        }
        const QImage whole = draw(c.card, 1e-4);
        EXPECT_EQ(test::differingPixels(pieces, whole), 0);
        EXPECT_GT(qAlpha(whole.pixel(QPoint(int(c.card.center().x() * c.ratio), int((c.card.top() - 1) * c.ratio)))), 0)
            << "a shadow was drawn";
    }
}

TEST(PillStyle, ColoursPerAppearance)
{
    EXPECT_EQ(PillStyle::textColor(ColorScheme::dark), QColor(Qt::white));
    EXPECT_EQ(PillStyle::textColor(ColorScheme::light), QColor(Qt::black));
    EXPECT_NEAR(PillStyle::fillColor(ColorScheme::dark).alphaF(), 0.06, 0.005);
    EXPECT_NEAR(PillStyle::fillColor(ColorScheme::light).alphaF(), 0.03, 0.005);
}

TEST(Placeholder, ReservesThePlaceholderSize)
{
    auto* label = new QLabel("5");
    Placeholder reserved("9", label, Qt::AlignCenter);
    const QSize room = reserved.sizeHint();
    EXPECT_EQ(room.width(), QFontMetrics(label->font()).horizontalAdvance("9"));
    reserved.resize(room);
    label->setText("12");
    reserved.resize(room); // a longer text is offered no more room
    EXPECT_LE(label->width(), room.width());
    EXPECT_EQ(reserved.sizeHint(), room);
}

TEST(GlassPress, PressedLookWithAndWithoutSprings)
{
    {
        ReducedMotionOn reduced;
        GlassPress press;
        press.setPressed(true);
        EXPECT_DOUBLE_EQ(press.scale(), 0.9);
        EXPECT_DOUBLE_EQ(press.brightness(), 0.04);
        press.setPressed(false);
        EXPECT_DOUBLE_EQ(press.scale(), 1.0);
    }
    GlassPress press;
    press.setPressed(true);
    EXPECT_DOUBLE_EQ(press.scale(), 1.0) << "springs, not a jump";
    EXPECT_TRUE(waitUntil([&] { return std::abs(press.scale() - 0.9) < 1e-9; }, 2000));
}

TEST(VelmoToggleSwitch, ClickFlipsAndTheKnobEndsAtTheOtherEnd)
{
    VelmoToggleSwitch toggle;
    toggle.resize(toggle.sizeHint());
    EXPECT_EQ(toggle.sizeHint(), QSize(46, 32));
    const QRectF track = toggle.trackRect();
    EXPECT_EQ(track.size(), QSizeF(34, 20));
    EXPECT_DOUBLE_EQ(toggle.knobRect().left(), track.left() + 2);

    QTest::mouseClick(&toggle, Qt::LeftButton, {}, track.center().toPoint());
    EXPECT_TRUE(toggle.isChecked());
    ASSERT_TRUE(waitUntil([&] { return toggle.onAmount() == 1.0; }, 2000));
    EXPECT_DOUBLE_EQ(toggle.knobRect().left(), track.left() + 16);
    EXPECT_DOUBLE_EQ(toggle.knobRect().width(), 16);
}

TEST(VelmoToggleSwitch, HitSlopPressWidthAndDragCancel)
{
    ReducedMotionOn reduced;
    VelmoToggleSwitch toggle;
    toggle.resize(toggle.sizeHint());
    QSignalSpy toggled(&toggle, &QAbstractButton::toggled);
    const QRectF track = toggle.trackRect();

    // 5 points beside the drawn track still counts.
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(int(track.right()) + 5, int(track.center().y())));
    EXPECT_EQ(toggled.count(), 1);
    EXPECT_EQ(toggle.onAmount(), 1.0) << "reduced motion: the knob jumps";

    // Pressing widens the knob toward the centre; a long drag cancels.
    const QPoint centre = track.center().toPoint();
    QTest::mousePress(&toggle, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(waitUntil([&] { return toggle.knobRect().width() == 20; }, 2000));
    EXPECT_DOUBLE_EQ(toggle.knobRect().right(), track.right() - 2);
    QTest::mouseRelease(&toggle, Qt::LeftButton, {}, centre + QPoint(45, 0));
    EXPECT_EQ(toggled.count(), 1);
    EXPECT_TRUE(toggle.isChecked());
    ASSERT_TRUE(waitUntil([&] { return toggle.knobRect().width() == 16; }, 2000));
}

class SegmentedPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picker.setOptions({{"simple", "Simple"}, {"classic", "Classic"}, {"off", "Off"}});
        picker.resize(picker.sizeHint());
    }
    QPoint centreOf(int index) { return picker.segmentRect(index).center().toPoint(); }

    ReducedMotionOn reduced;
    VelmoSegmentedPicker picker;
};

TEST_F(SegmentedPickerTest, SizesAndNoThumbWithoutSelection)
{
    EXPECT_EQ(picker.sizeHint().height(), 28);
    EXPECT_EQ(picker.segmentRect(0).height(), 24);
    EXPECT_DOUBLE_EQ(picker.segmentRect(1).left(), picker.segmentRect(0).right() + 2);
    EXPECT_TRUE(picker.thumbRect().isEmpty());
    picker.setSelection("not an option");
    EXPECT_TRUE(picker.thumbRect().isEmpty());
}

TEST_F(SegmentedPickerTest, ClickChoosesAndTheThumbMoves)
{
    QSignalSpy chosen(&picker, &VelmoSegmentedPicker::selectionChosen);
    QTest::mouseClick(&picker, Qt::LeftButton, {}, centreOf(1));
    EXPECT_EQ(picker.selection(), QVariant("classic"));
    EXPECT_EQ(picker.thumbRect(), picker.segmentRect(1));
    QTest::mouseClick(&picker, Qt::LeftButton, {}, centreOf(1));
    EXPECT_EQ(chosen.count(), 2) << "choosing the chosen option writes it again";
    QTest::mouseClick(&picker, Qt::LeftButton, {}, centreOf(2));
    EXPECT_EQ(picker.thumbRect(), picker.segmentRect(2)) << "reduced motion: the thumb jumps";
}

TEST_F(SegmentedPickerTest, DisabledOptionsAndDragsChooseNothing)
{
    picker.setSelection("simple");
    picker.setDisabledOptions({"off"});
    QTest::mouseClick(&picker, Qt::LeftButton, {}, centreOf(2));
    EXPECT_EQ(picker.selection(), QVariant("simple"));

    QTest::mousePress(&picker, Qt::LeftButton, {}, centreOf(1));
    EXPECT_EQ(picker.pressedIndex(), 1);
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, centreOf(1) + QPoint(0, 20));
    EXPECT_EQ(picker.selection(), QVariant("simple"));
    EXPECT_FALSE(picker.pressedIndex());
}

TEST_F(SegmentedPickerTest, SpringSlidesTheThumbWithoutReducedMotion)
{
    ReducedMotion::shared().setSource(nullptr);
    picker.setSelection("simple");
    QTest::mouseClick(&picker, Qt::LeftButton, {}, centreOf(2));
    EXPECT_NE(picker.thumbRect(), picker.segmentRect(2)) << "still travelling";
    EXPECT_TRUE(waitUntil([&] { return picker.thumbRect() == picker.segmentRect(2); }, 2000));
}

TEST(FlowLayout, MeasuresAndPlacesRows)
{
    QWidget host;
    auto* flow = new FlowLayout(10, 5, &host);
    for (QSize s : {QSize(40, 20), QSize(40, 30), QSize(40, 10)})
        flow->addWidget(fixedSize(s));
    EXPECT_EQ(flow->measure(100), QSizeF(90, 30 + 5 + 10));
    EXPECT_EQ(flow->measure(-1), QSizeF(140, 30)) << "no width: one row";
    const auto corners = flow->place(QRectF(0, 0, 100, 200));
    EXPECT_EQ(corners, (QList<QPointF>{{0, 0}, {50, 0}, {0, 35}}));

    // A first item that only fits without the gap leaves an empty first row in the measure.
    QWidget host2;
    auto* tight = new FlowLayout(10, 5, &host2);
    tight->addWidget(fixedSize(QSize(95, 20)));
    EXPECT_EQ(tight->measure(100), QSizeF(95, 5 + 20));
    EXPECT_EQ(tight->place(QRectF(0, 0, 100, 100)).front(), QPointF(0, 0));

    QWidget empty;
    EXPECT_EQ(FlowLayout(1, 1, &empty).measure(100), QSizeF(0, 0));
}
