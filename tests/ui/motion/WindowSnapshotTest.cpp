/*
 * Checks how a widget window becomes an image: the pixel size worked out from a logical size and a
 * scale, the widget picked as the source, and the image drawn from it. The windows live on the
 * stack and stay hidden, and their children belong to them. The tests pin down the empty cases
 * too, where the size, the target or the image is missing instead of being a tiny placeholder.
 */
#include "ui/motion/WindowSnapshot.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Leaves its right half unpainted, so a capture also has pixels that this widget did not draw.
class Filled : public QWidget {
public:
    Filled(QColor color, QWidget* parent = nullptr) : QWidget(parent), m_color(color) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width() / 2, height()), m_color); // left half only
    }

private:
    QColor m_color;
};

} // namespace

TEST(WindowSnapshot, PixelSizesAreTruncatedAndNeverBelowOne)
{
    // Truncated, not rounded: 100.6 at scale 1 gives 100, not 101.
    EXPECT_EQ(WindowSnapshot::pixelSize({100.6, 50}, 1), QSize(100, 50));
    EXPECT_EQ(WindowSnapshot::pixelSize({100, 50}, 2), QSize(200, 100));
    // 0.4 × 2 = 0.8 truncates to 0, and one zero side is enough for no size at all.
    EXPECT_FALSE(WindowSnapshot::pixelSize({0.4, 50}, 2));
    EXPECT_FALSE(WindowSnapshot::pixelSize({50, 0}, 1));
    EXPECT_EQ(WindowSnapshot::pixelSize({0.5, 0.5}, 2), QSize(1, 1));
}

TEST(WindowSnapshot, SkipsTheMaterialBackdropAndKeepsTransparency)
{
    QWidget window;
    window.resize(100, 60);
    auto* backdrop = new Filled(Qt::blue, &window);
    backdrop->setProperty(kMaterialBackdropProperty, true);
    backdrop->setGeometry(0, 0, 100, 60);
    auto* content = new Filled(Qt::red, &window);
    content->setGeometry(0, 0, 100, 60);
    EXPECT_EQ(WindowSnapshot::captureTarget(&window), content);

    // Hidden windows are captured like visible ones.
    const QImage image = WindowSnapshot::capture(&window, 2);
    ASSERT_EQ(image.size(), QSize(200, 120));
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888_Premultiplied);
    // At scale 2, x = 10 is logical 5, inside the painted half; x = 190 is logical 95, past its
    // end at 50.
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(190, 10).alpha(), 0) << "no backdrop where the content does not draw";
}

TEST(WindowSnapshot, ChoosesTheCaptureTargetLikeTheWindowDescribesIt)
{
    QWidget plain;
    EXPECT_EQ(WindowSnapshot::captureTarget(&plain), &plain);

    QWidget backdropOnly;
    backdropOnly.setProperty(kMaterialBackdropProperty, true);
    EXPECT_EQ(WindowSnapshot::captureTarget(&backdropOnly), nullptr);
    EXPECT_TRUE(WindowSnapshot::capture(&backdropOnly).isNull());
    auto* inner = new QWidget(&backdropOnly);
    inner->setProperty(kMaterialBackdropProperty, true);
    // A tagged child is still chosen here, although the tagged window by itself gave no target.
    EXPECT_EQ(WindowSnapshot::captureTarget(&backdropOnly), inner);

    EXPECT_EQ(WindowSnapshot::captureTarget(nullptr), nullptr);
    QWidget empty;
    empty.resize(0, 10);
    EXPECT_TRUE(WindowSnapshot::capture(&empty).isNull());
}
