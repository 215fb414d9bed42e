/*
 * Checks the opacity a capsule takes from its emphasis flag, and clicks a star button to follow
 * its burst animation. The click handler flips the favourite state itself and samples the star's
 * scale at that moment, so the test can tell what had already begun when the callback ran.
 */
#include "ui/kit/FavoriteStarButton.h"
#include "ui/kit/GlassCapsule.h"

#include "support/EventLoop.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::waitUntil;

TEST(GlassCapsule, FadedUnlessEmphasised)
{
    EXPECT_EQ(GlassCapsule{true}.opacity(), 1.0);
    EXPECT_EQ(GlassCapsule{false}.opacity(), 0.92);
}

TEST(FavoriteStarButton, BurstOnSwitchingOnThenCallsBack)
{
    FavoriteStarButton star;
    star.resize(star.sizeHint());
    int calls = 0;
    // Starts at a value the check below rejects, so a callback that never ran cannot pass for one
    // that saw 0.1.
    qreal scaleAtCall = -1;
    QObject::connect(&star, &QAbstractButton::clicked, [&] {
        ++calls;
        scaleAtCall = star.starScale();
        star.setFavorite(!star.isFavorite());
    });
    QTest::mouseClick(&star, Qt::LeftButton, {}, QPoint(19, 19)); // a corner of the 20 × 20 square
    EXPECT_EQ(calls, 1);
    EXPECT_DOUBLE_EQ(scaleAtCall, 0.1) << "the burst started before the callback";
    EXPECT_EQ(star.burstOpacity(), 1.0);
    ASSERT_TRUE(waitUntil([&] { return star.burstOpacity() == 0.0; }, 2000));
    EXPECT_DOUBLE_EQ(star.burstScale(), 2.0);
    EXPECT_TRUE(waitUntil([&] { return std::abs(star.starScale() - 1.1) < 1e-9; }, 2000));

    // Switching off plays nothing and the star keeps its 1.1.
    QTest::mouseClick(&star, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(star.isFavorite());
    EXPECT_DOUBLE_EQ(star.starScale(), 1.1);
    EXPECT_EQ(star.burstOpacity(), 0.0);
}
