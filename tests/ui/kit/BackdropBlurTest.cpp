#include "ui/kit/BackdropBlur.h"
#include "ui/kit/SeparableGaussianBlur.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMoveEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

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

/// A picture's premultiplied channels (red, green, blue, alpha) as doubles.
struct Channels {
    int width = 0;
    int height = 0;
    std::vector<double> values;

    double& at(int x, int y, int channel)
    {
        return values[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4 + std::size_t(channel)];
    }
};

Channels channelsOf(const QImage& image)
{
    const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Channels c{premultiplied.width(), premultiplied.height(), {}};
    c.values.resize(std::size_t(c.width) * std::size_t(c.height) * 4);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const QRgb p = premultiplied.pixel(x, y);
            c.at(x, y, 0) = qRed(p);
            c.at(x, y, 1) = qGreen(p);
            c.at(x, y, 2) = qBlue(p);
            c.at(x, y, 3) = qAlpha(p);
        }
    }
    return c;
}

/// The true Gaussian blur of `image` by `sigma` pixels, worked out plainly
/// in doubles: the sampled Gaussian reaching six sigmas, each way in turn,
/// pixels past the edges transparent.
Channels gaussianReference(const QImage& image, double sigma)
{
    const int reach = int(std::ceil(6 * sigma));
    std::vector<double> kernel;
    double sum = 0;
    for (int k = -reach; k <= reach; ++k)
        sum += kernel.emplace_back(std::exp(-double(k) * k / (2 * sigma * sigma)));
    for (double& w : kernel)
        w /= sum;
    Channels in = channelsOf(image);
    Channels across{in.width, in.height, std::vector<double>(in.values.size())};
    Channels out = across;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            for (int k = std::max(-reach, -x); k <= std::min(reach, in.width - 1 - x); ++k)
                for (int c = 0; c < 4; ++c)
                    across.at(x, y, c) += kernel[std::size_t(k + reach)] * in.at(x + k, y, c);
    for (int y = 0; y < in.height; ++y)
        for (int k = std::max(-reach, -y); k <= std::min(reach, in.height - 1 - y); ++k)
            for (int x = 0; x < in.width; ++x)
                for (int c = 0; c < 4; ++c)
                    out.at(x, y, c) += kernel[std::size_t(k + reach)] * across.at(x, y + k, c);
    return out;
}

struct Difference {
    double mean = 0;
    double worst = 0;
};

Difference difference(const QImage& image, const Channels& reference)
{
    const Channels c = channelsOf(image);
    Difference d;
    double total = 0;
    for (std::size_t i = 0; i < c.values.size(); ++i) {
        const double e = std::abs(c.values[i] - reference.values[i]);
        total += e;
        d.worst = std::max(d.worst, e);
    }
    d.mean = total / double(c.values.size());
    return d;
}

} // namespace

TEST(BackdropBlur, EveryRadiusLooksAsAGaussianOfThatSigma)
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
        const qreal deviceRadius = radius * behind.devicePixelRatio();
        const Channels reference = gaussianReference(behind, deviceRadius);
        const Difference d = difference(shown, reference);
        // Blurred at full size only the rounding to levels shows; a shrunk
        // copy drawn back smoothly a little more, at the sharpest detail.
        const bool shrunk = deviceRadius >= 4;
        EXPECT_LE(d.mean, shrunk ? 1.0 : 0.5) << "radius " << radius;
        EXPECT_LE(d.worst, shrunk ? 6.0 : 2.0) << "radius " << radius;
        // And nearer the Gaussian than Qt's own blur comes.
        const Difference qt = difference(gaussianBlurred(behind, deviceRadius), reference);
        EXPECT_LT(d.mean, qt.mean) << "radius " << radius;
        EXPECT_LT(d.worst, qt.worst) << "radius " << radius;
    };
    blur->refreshBackdrop();
    ASSERT_FALSE(blur->backdropPicture().isNull());
    // From radii barely blurred to wide ones, up and down across each
    // shrinking.
    for (const qreal radius : {0.5, 1.0, 2.0, 3.0, 3.9, 4.0, 6.0, 8.0, 11.0, 16.0, 24.0, 5.0, 2.5})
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
    const struct {
        const char* blur;
        QImage blurred;
    } cases[] = {{"Qt's", gaussianBlurred(image, 4)}, {"separable", separableGaussianBlurred(image, 4)}};
    for (const auto& c : cases) {
        ASSERT_EQ(c.blurred.size(), image.size()) << c.blur;
        EXPECT_EQ(c.blurred.devicePixelRatio(), 2) << c.blur;
        EXPECT_GT(qGray(c.blurred.pixel(160, 92)), 200) << c.blur << ": the square's middle stays bright";
        EXPECT_LT(qGray(c.blurred.pixel(80, 50)), 10) << c.blur << ": no half-size copy in the upper left";
    }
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

TEST(BackdropBlur, APictureTakenIntoTheLastOnesMemoryHoldsNothingOfIt)
{
    // The picture blurred as it is taken is drawn into the last one's
    // memory: whatever the source leaves unpainted must not keep the last
    // picture there. A source that paints a square where it is told, over
    // its window colour or over nothing.
    struct Square : QWidget {
        QPoint at;
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(at, QSize(20, 20)), Qt::white); }
    };
    struct Probe : BackdropBlur {
        using BackdropBlur::BackdropBlur;
        using BackdropBlur::backdropPicture;
    };
    for (const bool seeThrough : {false, true}) {
        QWidget window;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(20, 40, 60));
        window.setPalette(palette);
        window.resize(200, 100);
        auto* source = new Square;
        source->setParent(&window);
        source->setAttribute(Qt::WA_NoSystemBackground, seeThrough);
        source->setGeometry(window.rect());
        auto* blur = new Probe(&window);
        blur->setGeometry(window.rect());
        blur->setRadius(2);
        blur->setCoversBeneath(true);
        blur->setBackdropSource(source);
        blur->refreshBackdrop();
        source->at = QPoint(150, 60);
        blur->refreshBackdrop();
        QImage fresh(window.size(), QImage::Format_ARGB32_Premultiplied);
        fresh.fill(Qt::transparent);
        source->render(&fresh, QPoint(), QRegion(), seeThrough ? QWidget::DrawChildren : QWidget::DrawWindowBackground);
        EXPECT_EQ(blur->backdropPicture().convertToFormat(QImage::Format_ARGB32_Premultiplied), fresh)
            << "see-through " << seeThrough;
    }
}
