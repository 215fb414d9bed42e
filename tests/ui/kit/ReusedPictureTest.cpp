#include "ui/kit/ReusedPicture.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace velm;

TEST(ReusedPicture, ALiveResizeTakesOverTheLastFramesMemoryWhileNothingElseHoldsIt)
{
    QImage memory;
    QImage picture = reusedPicture(memory, QSize(200, 100));
    ASSERT_EQ(picture.size(), QSize(200, 100));
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
    picture = QImage();
    // A pixel narrower and shorter, and back: the same pages.
    struct Step {
        QSize size;
        bool same;
    };
    const Step steps[] = {
        {{199, 99}, true}, {{200, 100}, true}, {{150, 80}, true}, {{201, 100}, false}, {{40, 30}, false}};
    for (const Step& step : steps) {
        const uchar* before = memory.constBits();
        const QSize kept = memory.size();
        picture = reusedPicture(memory, step.size);
        ASSERT_EQ(picture.size(), step.size);
        if (step.same) {
            EXPECT_EQ(picture.constBits(), before) << step.size.width() << "x" << step.size.height();
        }
        // Else made anew at the size asked (wider, or far smaller).
        EXPECT_EQ(memory.size(), step.same ? kept : step.size) << step.size.width() << "x" << step.size.height();
        // Drawn into, the picture keeps its own rows whatever the memory's width.
        picture.fill(qRgba(10, 20, 30, 255));
        picture.setPixel(step.size.width() - 1, step.size.height() - 1, qRgba(1, 2, 3, 4));
        EXPECT_EQ(picture.pixel(0, step.size.height() - 1), qRgba(10, 20, 30, 255));
        EXPECT_EQ(picture.pixel(step.size.width() - 1, step.size.height() - 1), qRgba(1, 2, 3, 4));
        picture = QImage();
    }
    // A picture still held keeps its memory to itself, and alive after the memory is made anew.
    QImage held = reusedPicture(memory, QSize(39, 29));
    held.fill(qRgba(5, 6, 7, 255));
    const QImage next = reusedPicture(memory, QSize(39, 29));
    EXPECT_NE(next.constBits(), held.constBits());
    memory = QImage();
    EXPECT_EQ(held.pixel(38, 28), qRgba(5, 6, 7, 255));
    EXPECT_TRUE(reusedPicture(memory, QSize()).isNull());
}

TEST(ReusedPicture, DrawingIntoThePictureDrawsIntoTheMemoryItTookOver)
{
    // Whoever reads the memory's rows (a blur's helpers) sees what is drawn,
    // at the memory's own size too: the picture is never a shared copy that
    // drawing would copy away first.
    QImage memory;
    for (const QSize size : {QSize(64, 32), QSize(64, 32), QSize(63, 31)}) {
        QImage picture = reusedPicture(memory, size);
        const uchar* bits = picture.constBits();
        picture.fill(Qt::transparent);
        QPainter(&picture).fillRect(QRect(0, 0, 8, 8), Qt::white);
        EXPECT_EQ(picture.constBits(), bits) << size.width() << "x" << size.height();
        EXPECT_EQ(reinterpret_cast<const QRgb*>(bits)[0], qRgba(255, 255, 255, 255));
    }
}
