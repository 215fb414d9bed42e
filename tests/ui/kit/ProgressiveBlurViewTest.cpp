#include "ui/kit/ProgressiveBlurView.h"

#include <gtest/gtest.h>

using namespace velm;

TEST(ProgressiveBlurView, EightLayersOfTenPoints)
{
    const auto radii = ProgressiveBlurView::layerRadii(10, 8);
    const double expected[] = {0.598, 0.950, 1.598, 2.568, 3.878, 5.545, 7.582, 10.000};
    ASSERT_EQ(radii.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(radii[i], expected[i], 0.001) << i;
        const auto stops = ProgressiveBlurView::maskLocations(i, 8);
        EXPECT_DOUBLE_EQ(stops[1], 1 - (i + 1) / 8.0) << i;
        EXPECT_DOUBLE_EQ(stops[2], 1 - i / 8.0) << i;
    }
    EXPECT_EQ(ProgressiveBlurView::layerRadii(10, 0).size(), 1u) << "at least one layer";
}
