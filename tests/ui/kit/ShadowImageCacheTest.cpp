#include "ui/kit/ShadowImageCache.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// A shadow picture of `width` x 100 pixels (400 bytes a row).
QImage picture(int width, qreal scale = 1)
{
    QImage image(QSize(width, 100) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

QString sizeKey(int width)
{
    return QStringLiteral("%1x100").arg(width);
}

} // namespace

// A panel that grows through a hundred sizes keeps only its latest shadows.
TEST(ShadowImageCache, GrowingPanelKeepsItsLatestShadowsWithinTheBudget)
{
    constexpr qsizetype kBudget = 1024 * 1024;
    ShadowImageCache cache(kBudget);
    for (int width = 500; width < 600; ++width)
        cache.insert(sizeKey(width), picture(width));
    EXPECT_LE(cache.bytes(), kBudget);
    EXPECT_GT(cache.bytes(), kBudget / 2);
    EXPECT_TRUE(cache.find(sizeKey(599)).has_value());
    EXPECT_FALSE(cache.find(sizeKey(500)).has_value());
    EXPECT_LT(cache.count(), 10);
}

// A shadow drawn again outlives one that was not.
TEST(ShadowImageCache, DrawnShadowOutlivesUndrawnOnes)
{
    ShadowImageCache cache(3 * 400 * 100);
    cache.insert(QStringLiteral("card"), picture(100));
    cache.insert(QStringLiteral("old panel"), picture(100));
    cache.insert(QStringLiteral("list"), picture(100));
    ASSERT_TRUE(cache.find(QStringLiteral("card")).has_value());
    cache.insert(QStringLiteral("new panel"), picture(100));
    EXPECT_TRUE(cache.find(QStringLiteral("card")).has_value());
    EXPECT_FALSE(cache.find(QStringLiteral("old panel")).has_value());
    EXPECT_EQ(cache.count(), 3);
    EXPECT_EQ(cache.bytes(), 3 * 400 * 100);
}

TEST(ShadowImageCache, BudgetEdgeCases)
{
    // A shadow over the budget is still kept, alone: the next paint copies it.
    {
        ShadowImageCache cache(1000);
        cache.insert(QStringLiteral("small"), picture(1));
        cache.insert(QStringLiteral("window"), picture(100));
        EXPECT_TRUE(cache.find(QStringLiteral("window")).has_value());
        EXPECT_FALSE(cache.find(QStringLiteral("small")).has_value());
        EXPECT_EQ(cache.count(), 1);
    }
    // Kept again under the same key, it counts once.
    {
        ShadowImageCache cache(1024 * 1024);
        cache.insert(QStringLiteral("panel"), picture(100));
        cache.insert(QStringLiteral("panel"), picture(200));
        EXPECT_EQ(cache.count(), 1);
        EXPECT_EQ(cache.bytes(), 200 * 400);
        EXPECT_EQ(cache.find(QStringLiteral("panel"))->width(), 200);
    }
    // At twice the density a shadow counts its logical size.
    {
        ShadowImageCache cache(1024 * 1024);
        cache.insert(QStringLiteral("panel"), picture(100, 2));
        EXPECT_EQ(cache.bytes(), 100 * 400);
    }
}
