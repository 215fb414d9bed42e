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
