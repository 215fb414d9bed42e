/*
 * Compares the progressive blur with a reference composed here one layer at a time. strip() paints
 * a backdrop, effectComposed() and ProgressiveBlurPicture::compose() each turn it into a picture,
 * and difference() reduces the two pictures to numbers that are held against bounds. The reference
 * takes its radii and mask stops from ProgressiveBlurView, so it would follow a wrong value rather
 * than show it; a test of its own checks those by number. The last test lays a live view over a
 * page and watches its working memory.
 */
#include "ui/kit/BackdropBlur.h"
#include "ui/kit/ProgressiveBlurPicture.h"
#include "ui/kit/ProgressiveBlurView.h"

#include "support/EventLoop.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace velm;

namespace {

/// The strip as it was first drawn: each layer blurred through Qt's blur
/// effect, masked by a gradient and painted over the last.
QImage effectComposed(const QImage& behind, qreal maxRadius, int layerCount)
{
    const qreal dpr = behind.devicePixelRatio();
    QImage composed(behind.size(), QImage::Format_ARGB32_Premultiplied);
    composed.setDevicePixelRatio(dpr);
    composed.fill(Qt::transparent);
    QPainter p(&composed);
    // The painter works in points because the image carries the ratio: 128 pixel rows at a ratio
    // of 2 are a height of 64.
    const qreal width = behind.width() / dpr;
    const qreal height = behind.height() / dpr;
    const auto radii = ProgressiveBlurView::layerRadii(maxRadius, layerCount);
    for (int i = 0; i < layerCount; ++i) {
        // Radii are in points and the blur counts pixels, so a radius of 10 becomes 20 at a ratio
        // of 2.
        QImage layer = gaussianBlurred(behind, radii[std::size_t(i)] * dpr);
        const auto stops = ProgressiveBlurView::maskLocations(i, layerCount);
        QPainter mask(&layer);
        // DestinationIn keeps the layer's own colours and scales them by the alpha of what is
        // painted, so the gradient's black only stands for "keep".
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient gradient(0, 0, 0, height);
        gradient.setColorAt(stops[0], Qt::black);
        gradient.setColorAt(stops[1], Qt::black);
        // With 8 layers, layer 0 is whole down to 0.875 of the height and gone at 1, while layer 7
        // fades from 0 to 0.125, the top 8 points of a strip 64 high. The max keeps the fade from
        // ending before it starts.
        gradient.setColorAt(std::max(stops[2], stops[1]), Qt::transparent);
        gradient.setColorAt(1, Qt::transparent);
        mask.fillRect(QRectF(0, 0, width, height), gradient);
        mask.end();
        p.drawImage(QPoint(0, 0), layer);
    }
    return composed;
}

/// What a page's top strip holds: rows of text and a chip on the window's
/// colour, from `offset` points scrolled; `clearTop`: the first 17 points
/// lie above the scrolled pane and are transparent, as at rest.
QImage strip(qreal dpr, int offset, bool clearTop)
{
    QImage image(QSize(560, 64) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(QColor(244, 244, 244));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font;
    font.setPixelSize(13);
    p.setFont(font);
    // Starting at -offset cuts the first row at the top edge: an offset of 20 puts rows at -20, 16
    // and 52.
    for (int y = -offset; y < 64; y += 36) {
        p.setPen(Qt::black);
        p.drawText(QPointF(40, y + 20), QStringLiteral("Kubernetes acme inc"));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(210, 210, 210));
        p.drawRoundedRect(QRectF(260, y + 6, 20, 20), 4, 4);
        p.setPen(Qt::black);
        p.drawText(QPointF(300, y + 20), QStringLiteral("ACME Inc. Best regards"));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 220));
    p.drawRect(QRectF(470, 10, 60, 30));
    if (clearTop) {
        // Source replaces the pixels; under the default mode, painting with transparent would
        // change nothing.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(QRectF(0, 0, 560, 17), Qt::transparent);
    }
    return image;
}

// How far two pictures are apart, in levels of 0 to 255: the mean over all pixels and all four
// channels, and the largest gap in a single channel.
struct Difference {
    double mean = 0;
    int worst = 0;
};

// Reads b at a's coordinates, so b must be at least as large as a, and a must not be empty because
// the mean divides by its pixel count.
Difference difference(const QImage& a, const QImage& b)
{
    Difference d;
    qint64 total = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (const int channel : {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                      std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))}) {
                total += channel;
                d.worst = std::max(d.worst, channel);
            }
        }
    }
    // Four channels count for each pixel: a gap of 4 in red alone, in every pixel, gives a mean of
    // 1.
    d.mean = double(total) / (4.0 * a.width() * a.height());
    return d;
}

} // namespace

TEST(ProgressiveBlurView, EightLayersOfTenPoints)
{
    const auto radii = ProgressiveBlurView::layerRadii(10, 8);
    const double expected[] = {0.598, 0.950, 1.598, 2.568, 3.878, 5.545, 7.582, 10.000};
    ASSERT_EQ(radii.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(radii[i], expected[i], 0.001) << i;
        const auto stops = ProgressiveBlurView::maskLocations(i, 8);
        // Neighbouring layers meet: layer 2 fades from 0.625 to 0.75 and layer 1 takes up at 0.75.
        EXPECT_DOUBLE_EQ(stops[1], 1 - (i + 1) / 8.0) << i;
        EXPECT_DOUBLE_EQ(stops[2], 1 - i / 8.0) << i;
    }
    EXPECT_EQ(ProgressiveBlurView::layerRadii(10, 0).size(), 1u) << "at least one layer";
}

TEST(ProgressiveBlurPicture, LooksAsTheBlurEffectsLayersDid)
{
    // A level or two apart on average; single pixels at sharp edges a little more.
    const struct {
        qreal dpr;
        int offset;
        bool clearTop;
    } cases[] = {{1, 0, true}, {1, 20, false}, {2, 0, true}, {2, 20, false}};
    // One object composes all the cases, so it must cope with the strip growing from 560x64 to
    // 1120x128 pixels between the second and the third.
    ProgressiveBlurPicture picture(10, 8);
    for (const auto& c : cases) {
        const QImage behind = strip(c.dpr, c.offset, c.clearTop);
        const QImage made = picture.compose(behind);
        // An assertion, because difference() relies on equal sizes.
        ASSERT_EQ(made.size(), behind.size());
        EXPECT_EQ(made.devicePixelRatio(), c.dpr);
        const Difference d = difference(made, effectComposed(behind, 10, 8));
        EXPECT_LT(d.mean, 3.5) << c.dpr << " " << c.offset;
        EXPECT_LE(d.worst, 40) << c.dpr << " " << c.offset;
    }
}

TEST(ProgressiveBlurPicture, EachRadiusBlursAsTheEffectDoes)
{
    const QImage behind = strip(1, 20, false);
    for (const qreal radius : {0.6, 0.95, 1.6, 2.6, 3.9, 5.5, 7.6, 10.0, 16.0}) {
        const Difference d = difference(ProgressiveBlurPicture::blurred(behind, radius), gaussianBlurred(behind, radius));
        EXPECT_LT(d.mean, 5) << radius;
        EXPECT_LE(d.worst, 24) << radius;
    }
    // The effect draws a radius of half a pixel or less sharp, and so does this.
    EXPECT_EQ(ProgressiveBlurPicture::blurred(behind, 0.5), behind);
    // Not a number counts as no blur, and the picture comes back unchanged.
    EXPECT_EQ(ProgressiveBlurPicture::blurred(behind, qQNaN()), behind);
}

// A strip over a page at rest keeps no working memory for a next picture;
// a new picture (a scroll) takes it again.
TEST(ProgressiveBlurView, GivesBackItsWorkingMemoryAtRest)
{
    QWidget page;
    page.resize(560, 300);
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, QColor(40, 90, 200));
    page.setPalette(palette);
    auto* content = new QWidget(&page);
    content->setGeometry(20, 10, 300, 40);
    content->setAutoFillBackground(true);
    palette.setColor(QPalette::Window, QColor(250, 250, 250));
    content->setPalette(palette);
    auto* blur = new ProgressiveBlurView(10, 8, &page);
    blur->setGeometry(0, 0, 560, 64);
    page.show();
    page.grab(); // the strip drawn over the page

    ASSERT_GT(blur->workingMemoryBytes(), 0u) << "the first picture is composed";
    ASSERT_TRUE(
        velm::test::waitUntil([&] { return blur->workingMemoryBytes() == 0; }, ProgressiveBlurView::kRestMs * 10))
        << "given back once no picture follows";

    // The pale plate moves down but stays partly under the 64-point strip, so what lies behind the
    // view really changes.
    content->move(20, 30);
    blur->refreshBackdrop();
    page.grab();
    EXPECT_GT(blur->workingMemoryBytes(), 0u) << "a new picture composes with working memory again";
}
