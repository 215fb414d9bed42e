#include "ui/models/ModelRowIcon.h"
#include "ui/kit/ColorScheme.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

using namespace velm;

namespace {

QImage rendered(ModelRowIcon& icon)
{
    QImage image(icon.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    icon.render(&image);
    return image;
}

/// The icon alone, without a window's ground, rendered into an image of
/// twice its pixels, as the gallery and the tests draw views.
QImage renderedAt2x(ModelRowIcon& icon)
{
    QImage image(icon.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    icon.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

/// A state's icon drawn afresh onto a 2x image, or onto a 1x picture that is
/// then scaled up to 2x (the soft picture).
QImage drawnAt2x(ModelRowIconState state, double progress, ColorScheme scheme, bool fromA1xPicture = false)
{
    const int side = ModelRowIcon::kSize;
    QImage picture(QSize(side, side) * (fromA1xPicture ? 1 : 2), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(fromA1xPicture ? 1 : 2);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        ModelRowIcon::paintIcon(painter, state, progress, scheme);
    }
    if (!fromA1xPicture)
        return picture;
    QImage scaled(QSize(side, side) * 2, QImage::Format_ARGB32_Premultiplied);
    scaled.setDevicePixelRatio(2);
    scaled.fill(Qt::transparent);
    QPainter painter(&scaled);
    painter.drawImage(QRectF(0, 0, side, side), picture);
    return scaled;
}

/// The largest difference of one colour channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 255;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

QPalette paletteFor(ColorScheme scheme)
{
    QPalette palette;
    palette.setColor(QPalette::Window,
                     scheme == ColorScheme::dark ? QColor(0x26, 0x26, 0x28) : QColor(0xF4, 0xF4, 0xF5));
    return palette;
}

// Kept pictures are laid over the target, not drawn into it: antialiased
// edges may round one step apart.
constexpr int kRoundingSteps = 2;

} // namespace

TEST(ModelRowIconTest, EachStateDrawsItsOwnPicture)
{
    ModelRowIcon icon;
    QList<QImage> pictures;
    for (const auto state : {ModelRowIconState::download, ModelRowIconState::downloading, ModelRowIconState::downloaded,
                             ModelRowIconState::cloud}) {
        icon.setState(state, 0.5);
        EXPECT_EQ(icon.stateKey(), stateKey(state));
        const QImage picture = rendered(icon);
        for (const QImage& earlier : pictures)
            EXPECT_NE(picture, earlier) << stateKey(state).toStdString();
        pictures.append(picture);
    }
    icon.setState(ModelRowIconState::downloading, 0.25);
    const QImage quarter = rendered(icon);
    icon.setState(ModelRowIconState::downloading, 0.75);
    EXPECT_NE(rendered(icon), quarter) << "the ring follows the progress";
}

TEST(ModelRowIconTest, SwapRunsOnlyWhenShownAndSettles)
{
    ModelRowIcon icon;
    icon.setState(ModelRowIconState::downloading, 0.2);
    EXPECT_FALSE(icon.isSwapping()) << "a hidden icon changes at once";

    icon.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&icon));
    icon.setState(ModelRowIconState::downloading, 0.4);
    EXPECT_FALSE(icon.isSwapping()) << "progress alone is no new icon";
    icon.setState(ModelRowIconState::downloaded);
    EXPECT_TRUE(icon.isSwapping());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !icon.isSwapping(); }, 5000));

    ModelRowIcon settled;
    settled.setState(ModelRowIconState::downloaded);
    EXPECT_EQ(rendered(icon), rendered(settled));
}

TEST(ModelRowIconTest, CloudGlyphIsNoButton)
{
    ModelRowIcon icon;
    QSignalSpy clicks(&icon, &QAbstractButton::clicked);
    icon.setState(ModelRowIconState::cloud);
    EXPECT_FALSE(icon.toolTip().isEmpty());
    QTest::mouseClick(&icon, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);
    icon.setState(ModelRowIconState::download);
    QTest::mouseClick(&icon, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(ModelRowIconTest, IconsRenderedIntoA2xImageMatchAFreshDrawAt2x)
{
    // The resting icons and the running download's ground come from kept
    // pictures: rendered into a 2x image they must be made at 2x, not at
    // the widget's own 1x and scaled up.
    struct Case {
        ModelRowIconState state;
        double progress;
    };
    const Case cases[] = {{ModelRowIconState::download, 0},
                          {ModelRowIconState::downloading, 0.3},
                          {ModelRowIconState::downloaded, 1},
                          {ModelRowIconState::custom, 0},
                          {ModelRowIconState::cloud, 0}};
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (const Case& test : cases) {
            SCOPED_TRACE(stateKey(test.state).toStdString() + (scheme == ColorScheme::dark ? " dark" : " light"));
            ModelRowIcon icon;
            icon.setPalette(paletteFor(scheme));
            icon.setState(test.state, test.progress);
            const QImage fresh = drawnAt2x(test.state, test.progress, scheme);
            // The first paint makes the picture, the second takes the kept one.
            EXPECT_LE(largestDifference(renderedAt2x(icon), fresh), kRoundingSteps);
            EXPECT_LE(largestDifference(renderedAt2x(icon), fresh), kRoundingSteps);
            EXPECT_GT(largestDifference(drawnAt2x(test.state, test.progress, scheme, true), fresh), 40)
                << "a soft picture must not pass";
        }
    }
}

TEST(ModelRowIconTest, ASwapRenderedIntoA2xImageStartsFromTheOutgoingIconAt2x)
{
    ModelRowIcon icon;
    icon.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&icon));
    icon.setState(ModelRowIconState::downloading, 0.4);
    ASSERT_TRUE(icon.isSwapping());
    // No event has run since: the swap stands at its start, the outgoing
    // arrow whole and the ring not yet shown.
    const ColorScheme scheme = colorSchemeOf(icon.palette());
    EXPECT_LE(largestDifference(renderedAt2x(icon), drawnAt2x(ModelRowIconState::download, 0, scheme)), kRoundingSteps);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !icon.isSwapping(); }, 5000));
    EXPECT_LE(largestDifference(renderedAt2x(icon), drawnAt2x(ModelRowIconState::downloading, 0.4, scheme)),
              kRoundingSteps);
}
