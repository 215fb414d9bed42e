#include "util/SnapPoint.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// The screen of the worked example: 1440 x 900 with a 25-point band at the
/// bottom, so the available area is 1440 x 875 at the top. Its points are
/// the example's bottom-left-origin coordinates, flipped once: a window's
/// top is 900 - y - 160.
const QRectF kExampleArea(0, 0, 1440, 875);
qreal flipped(qreal bottomLeftY)
{
    return 900 - bottomLeftY - 160;
}

} // namespace

TEST(SnapPoint, ExampleScreenGivesTheTableInOrder)
{
    struct Row {
        qint64 id;
        qreal x;
        qreal bottomLeftY;
        SnapEdgeYPosition yEdge;
        SnapEdgeXPosition xEdge;
        AuxPin pin;
    };
    using X = SnapEdgeXPosition;
    using Y = SnapEdgeYPosition;
    const Row rows[] = {
        {10, 600, 740, Y::top, X::center, AuxPin::bottom},        {20, 600, 25, Y::bottom, X::center, AuxPin::top},
        {30, 0, 382.5, Y::center, X::left, AuxPin::top},          {40, 1200, 382.5, Y::center, X::right, AuxPin::top},
        {50, 1200, 740, Y::top, X::right, AuxPin::bottom},        {60, 0, 740, Y::top, X::left, AuxPin::bottom},
        {70, 1200, 25, Y::bottom, X::right, AuxPin::top},         {80, 0, 25, Y::bottom, X::left, AuxPin::top},
        {90, 900, 740, Y::top, X::center, AuxPin::bottom},        {100, 300, 740, Y::top, X::center, AuxPin::bottom},
        {110, 900, 25, Y::bottom, X::center, AuxPin::top},        {120, 300, 25, Y::bottom, X::center, AuxPin::top},
        {130, 1200, 601.25, Y::center, X::right, AuxPin::bottom}, {150, 1200, 243.75, Y::center, X::right, AuxPin::top},
        {140, 0, 601.25, Y::center, X::left, AuxPin::bottom},     {160, 0, 243.75, Y::center, X::left, AuxPin::top},
        {170, 600, 382.5, Y::center, X::center, AuxPin::top},
    };
    const QList<SnapPoint> points = SnapPoints::forScreen(kExampleArea);
    ASSERT_EQ(points.size(), 17);
    for (int i = 0; i < 17; ++i) {
        SCOPED_TRACE(rows[i].id);
        const SnapPoint& point = points.at(i);
        EXPECT_EQ(point.id, rows[i].id);
        EXPECT_DOUBLE_EQ(point.x, rows[i].x);
        EXPECT_DOUBLE_EQ(point.y, flipped(rows[i].bottomLeftY));
        EXPECT_EQ(point.yEdge, rows[i].yEdge);
        EXPECT_EQ(point.xEdge, rows[i].xEdge);
        EXPECT_EQ(point.auxPin, rows[i].pin);
    }
}

TEST(SnapPoint, SecondScreenBesideTheFirstHasTheSameIdsElsewhere)
{
    const QList<SnapPoint> right = SnapPoints::forScreen(QRectF(1440, 0, 1920, 1080));
    EXPECT_DOUBLE_EQ(right.at(0).x, 1440 + 960 - 120);
    EXPECT_DOUBLE_EQ(right.at(2).x, 1440);
    EXPECT_DOUBLE_EQ(right.at(3).x, 1440 + 1920 - 240);
    EXPECT_DOUBLE_EQ(right.at(1).y, 1080 - 160);
}

TEST(SnapPoint, ScreenNarrowerThanThePillIsNotClamped)
{
    const QList<SnapPoint> points = SnapPoints::forScreen(QRectF(0, 0, 200, 100));
    const SnapPoint left = *SnapPoints::withId(points, 30);
    const SnapPoint right = *SnapPoints::withId(points, 40);
    EXPECT_LT(right.x, left.x);
    const SnapPoint top = *SnapPoints::withId(points, 10);
    const SnapPoint bottom = *SnapPoints::withId(points, 20);
    EXPECT_LT(bottom.y, top.y);
    EXPECT_DOUBLE_EQ(right.x, -40);
}

TEST(SnapPoint, NearestRuleMeasuresToTheWindowsLowerLeftCorner)
{
    const QList<QRectF> screens{kExampleArea};
    struct Case {
        QPointF centre;
        qint64 expected;
    };
    const Case cases[] = {
        // Exactly on the corner of a point's window.
        {{600, 160}, 10},
        {{1200, 875}, 70},
        // The window centre of point 10 is nearer 10's corner than any other.
        {{720, 80}, 10},
        // Far outside any screen still picks a point.
        {{-5000, -5000}, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const auto point = SnapPoints::nearest(screens, c.centre);
        ASSERT_TRUE(point);
        EXPECT_EQ(point->id, c.expected);
    }
}

TEST(SnapPoint, TiesKeepTheEarlierPointAndTheEarlierScreen)
{
    // Halfway between the corners of 10 (600, 160) and 100 (300, 160).
    const auto tie = SnapPoints::nearest({kExampleArea}, QPointF(450, 160));
    ASSERT_TRUE(tie);
    EXPECT_EQ(tie->id, 10);
    // Two identical screens: the first one's point wins, coordinates included.
    const auto twin = SnapPoints::nearest({kExampleArea, kExampleArea.translated(0, 0)}, QPointF(600, 160));
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->id, 10);
    // Two screens side by side: a centre on the right screen picks its point.
    const QList<QRectF> pair{kExampleArea, QRectF(1440, 0, 1440, 875)};
    const auto onRight = SnapPoints::nearest(pair, QPointF(1440 + 600, 160));
    ASSERT_TRUE(onRight);
    EXPECT_EQ(onRight->id, 10);
    EXPECT_DOUBLE_EQ(onRight->x, 1440 + 600);
}

TEST(SnapPoint, NoScreenNoPoint)
{
    EXPECT_FALSE(SnapPoints::nearest({}, QPointF(0, 0)));
    EXPECT_FALSE(SnapPoints::withId(SnapPoints::forScreen(kExampleArea), 0));
    EXPECT_FALSE(SnapPoints::withId(SnapPoints::forScreen(kExampleArea), 180));
}
