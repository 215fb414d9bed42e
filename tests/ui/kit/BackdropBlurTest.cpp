#include "ui/kit/BackdropBlur.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMoveEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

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

/// Fine detail at its sharpest: a checkerboard, hairlines and a dot on a gradient.
class Busy : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(30, 40, 60));
        gradient.setColorAt(1, QColor(200, 120, 60));
        p.fillRect(rect(), gradient);
        for (int y = 20; y < 120; y += 6)
            for (int x = 20 + (y / 6 % 2) * 6; x < 200; x += 12)
                p.fillRect(QRect(x, y, 6, 6), Qt::white);
        p.setPen(QPen(Qt::black, 1));
        for (int x = 220; x < 380; x += 3)
            p.drawLine(x, 10, x + 40, 290);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 90, 220));
        p.setRenderHint(QPainter::Antialiasing);
        p.drawEllipse(QPointF(100, 210), 50, 50);
        p.fillRect(QRect(0, 280, width(), 1), Qt::white);
    }
};

struct Difference {
    double mean = 0;
    int worst = 0;
};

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
    d.mean = double(total) / (4.0 * a.width() * a.height());
    return d;
}

} // namespace

TEST(BackdropBlur, EveryRadiusLooksAsTheFullSizeBlurDoes)
{
    struct Probe : BackdropBlur {
        using BackdropBlur::BackdropBlur;
        using BackdropBlur::backdropPicture;
    };
    Busy window;
    window.resize(400, 300);
    auto* blur = new Probe(&window);
    blur->setGeometry(0, 0, 400, 300);
    const auto compare = [blur](qreal radius) {
        // Drawn on nothing: the blur's edges fade into transparency.
        const QImage& behind = blur->backdropPicture();
        QImage shown(behind.size(), QImage::Format_ARGB32_Premultiplied);
        shown.setDevicePixelRatio(behind.devicePixelRatio());
        shown.fill(Qt::transparent);
        blur->setRadius(radius);
        blur->render(&shown, QPoint(), QRegion(), QWidget::RenderFlags());
        const Difference d = difference(shown, gaussianBlurred(behind, radius * behind.devicePixelRatio()));
        // Within a level or two on average; a little more at the sharpest detail.
        EXPECT_LE(d.mean, 2.0) << "radius " << radius;
        EXPECT_LE(d.worst, 24) << "radius " << radius;
    };
    blur->refreshBackdrop();
    ASSERT_FALSE(blur->backdropPicture().isNull());
    // From radii left sharp to wide ones, up and down across each shrinking.
    for (const qreal radius : {0.5, 1.0, 2.0, 3.0, 4.0, 6.0, 8.0, 11.0, 16.0, 24.0, 5.0, 2.5})
        compare(radius);
    // A new picture under the same radius is blurred anew, not the old one's copy.
    compare(8);
    window.resize(800, 300); // the gradient under the blur changes
    blur->refreshBackdrop();
    compare(8);
}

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

TEST(BackdropBlur, ALiveResizeTakesOnePictureAFrame)
{
    /// Counts the pictures taken of it.
    struct Counted : Stripes {
        int painted = 0;
        void paintEvent(QPaintEvent* event) override
        {
            ++painted;
            Stripes::paintEvent(event);
        }
    };
    /// A layer over the whole window that keeps its blur over all of it.
    struct Layer : QWidget {
        explicit Layer(QWidget* parent) : QWidget(parent), blur(new BackdropBlur(this)) {}
        BackdropBlur* blur;
        void resizeEvent(QResizeEvent*) override { blur->setGeometry(rect()); }
    };
    QWidget window;
    auto* source = new Counted;
    source->setParent(&window);
    auto* layer = new Layer(&window);
    window.resize(200, 100);
    source->setGeometry(window.rect());
    layer->setGeometry(window.rect());
    layer->blur->setBackdropSource(source);
    window.show();
    QApplication::processEvents();
    for (const int width : {199, 200, 199}) {
        const int before = source->painted;
        source->setGeometry(0, 0, width, 100);
        layer->setGeometry(0, 0, width, 100);
        EXPECT_EQ(source->painted - before, 1) << "at width " << width;
    }
    // Moved it takes a new one; told of a move to where it stands, none.
    const int before = source->painted;
    layer->blur->move(0, 1);
    EXPECT_EQ(source->painted - before, 1);
    QMoveEvent stayed(layer->blur->pos(), layer->blur->pos());
    QApplication::sendEvent(layer->blur, &stayed);
    EXPECT_EQ(source->painted - before, 1);
}
