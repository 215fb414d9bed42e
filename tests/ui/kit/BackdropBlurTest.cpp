#include "ui/kit/BackdropBlur.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// Sharp black and white halves.
class Stripes : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width() / 2, height()), Qt::black);
        p.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), Qt::white);
    }
};

} // namespace

TEST(BackdropBlur, BlursWhatLiesBehindAndRadiusZeroLeavesItSharp)
{
    Stripes window;
    window.resize(200, 100);
    auto* blur = new BackdropBlur(&window);
    blur->setGeometry(50, 0, 100, 100);     // across the edge at x = 100
    const QPoint nearEdge(99 - 50 - 3, 50); // 3 px left of the edge, in the blur's coordinates

    blur->refreshBackdrop();
    blur->setRadius(0);
    QImage sharp = blur->grab().toImage();
    EXPECT_EQ(qGray(sharp.pixel(nearEdge)), 0);

    blur->setRadius(8);
    QImage soft = blur->grab().toImage();
    EXPECT_GT(qGray(soft.pixel(nearEdge)), 30) << "white bleeds across the edge";

    blur->setRadius(-3);
    EXPECT_EQ(blur->radius(), 0);
    blur->setRadius(qQNaN());
    EXPECT_EQ(blur->radius(), 0);
}

TEST(BackdropBlur, APictureOfPixelRatioTwoBlursInPlace)
{
    // A white square in the lower right quarter of a black picture.
    QImage image(QSize(100, 60) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::black);
    QPainter(&image).fillRect(QRectF(70, 40, 20, 12), Qt::white);
    const QImage blurred = gaussianBlurred(image, 4);
    ASSERT_EQ(blurred.size(), image.size());
    EXPECT_EQ(blurred.devicePixelRatio(), 2);
    EXPECT_GT(qGray(blurred.pixel(160, 92)), 200) << "the square's middle stays bright";
    EXPECT_LT(qGray(blurred.pixel(80, 50)), 10) << "no half-size copy in the upper left";
}

TEST(BackdropBlur, AnUnchangedWindowKeepsItsPictureAndAChangeTakesANewOne)
{
    struct Probe : BackdropBlur {
        using BackdropBlur::BackdropBlur;
        using BackdropBlur::backdropVersion;
    };
    Stripes window;
    window.resize(200, 100);
    auto* blur = new Probe(&window);
    blur->setGeometry(50, 0, 100, 100);
    blur->refreshBackdrop();
    const int taken = blur->backdropVersion();
    blur->refreshBackdrop();
    EXPECT_EQ(blur->backdropVersion(), taken) << "the same picture again";
    window.resize(300, 100); // the stripes' edge moves under the blur
    blur->refreshBackdrop();
    EXPECT_NE(blur->backdropVersion(), taken);
}

TEST(BackdropBlur, AHiddenLayerTakesNoPictureUntilItShows)
{
    struct Probe : BackdropBlur {
        using BackdropBlur::BackdropBlur;
        using BackdropBlur::backdropPicture;
        using BackdropBlur::backdropVersion;
    };
    Stripes window;
    window.resize(200, 100);
    auto* layer = new QWidget(&window);
    auto* blur = new Probe(layer);
    layer->hide();
    // Laying out a hidden layer, or rendering the window, costs no picture.
    layer->setGeometry(0, 0, 200, 100);
    blur->setGeometry(50, 0, 100, 100);
    blur->setBackdropSource(&window);
    QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&frame);
    EXPECT_EQ(blur->backdropVersion(), 0);
    EXPECT_TRUE(blur->backdropPicture().isNull());

    window.show();
    layer->show();
    EXPECT_EQ(blur->backdropVersion(), 1) << "showing takes the picture";
    ASSERT_EQ(blur->backdropPicture().size(), QSize(100, 100) * blur->devicePixelRatioF());
    EXPECT_EQ(qGray(blur->backdropPicture().pixel(10, 50)), 0);
    EXPECT_EQ(qGray(blur->backdropPicture().pixel(90, 50)), 255);
    blur->move(60, 0); // shown again: a move takes a new one
    EXPECT_EQ(blur->backdropVersion(), 2);
}
