#include "genie/GenieOutline.h"
#include "genie/GenieMesh.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace genie;

namespace {

// Canonical frame: window above, pill below and to the right.
const Rect kWindow{100, 50, 400, 300};
const Rect kPill{420, 700, 60, 20};

OutlineInputs inputs(double progress, double windowRadius = 24, std::optional<double> pillRadius = std::nullopt,
                     bool pillHold = false)
{
    return {kWindow, kPill, progress, windowRadius, pillRadius, pillHold};
}

double area(const std::vector<Point>& polygon)
{
    double sum = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % polygon.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return std::abs(sum) / 2;
}

} // namespace

TEST(GenieOutline, StartIsTheWindowWithItsCorners)
{
    const auto rows = genieRows(inputs(0));
    ASSERT_EQ(rows.size(), 161u);
    EXPECT_DOUBLE_EQ(rows.front().y, kWindow.minY());
    EXPECT_DOUBLE_EQ(rows.back().y, kWindow.maxY());
    const OutlineRow& middle = rows[80];
    EXPECT_DOUBLE_EQ(middle.left(), kWindow.minX());
    EXPECT_DOUBLE_EQ(middle.right(), kWindow.maxX());
    // The first and last rows are inset by the full corner radius.
    EXPECT_DOUBLE_EQ(rows.front().left(), kWindow.minX() + 24);
    EXPECT_DOUBLE_EQ(rows.back().right(), kWindow.maxX() - 24);
    EXPECT_NEAR(area(genieOutline(rows)), kWindow.width * kWindow.height - (4 - M_PI) * 24 * 24, 300);
}

TEST(GenieOutline, EndIsThePill)
{
    for (std::optional<double> radius : {std::optional<double>(), std::optional<double>(0.0)}) {
        const auto rows = genieRows(inputs(1, 24, radius));
        EXPECT_DOUBLE_EQ(rows.front().y, kPill.minY());
        EXPECT_DOUBLE_EQ(rows.back().y, kPill.maxY());
        EXPECT_DOUBLE_EQ(rows[80].left(), kPill.minX());
        EXPECT_DOUBLE_EQ(rows[80].right(), kPill.maxX());
        if (radius) // square pill corners
            EXPECT_DOUBLE_EQ(rows.front().left(), kPill.minX());
        else // half the shorter side: the end rows shrink to the pill's round cap
            EXPECT_DOUBLE_EQ(rows.front().half, kPill.width / 2 - kPill.height / 2);
    }
}

TEST(GenieOutline, NearEdgeLandsFirstAndTheShapeCollapsesSteadily)
{
    EXPECT_DOUBLE_EQ(genieRows(inputs(0.8)).back().y, kPill.maxY());
    // The shape first stretches towards the pill, so its area is not the
    // measure; every row narrows and both edges only ever move pillwards.
    std::vector<OutlineRow> last;
    for (int step = 0; step <= 20; ++step) {
        const double p = step / 20.0;
        const auto rows = genieRows(inputs(p));
        for (const auto& row : rows)
            EXPECT_GE(row.half, 0) << p;
        if (!last.empty()) {
            EXPECT_GE(rows.front().y, last.front().y) << p;
            EXPECT_GE(rows.back().y, last.back().y) << p;
            for (std::size_t i = 0; i < rows.size(); ++i)
                ASSERT_LE(rows[i].fullHalf, last[i].fullHalf + 1e-9) << p << " row " << i;
        }
        last = rows;
    }
    EXPECT_LT(area(genieOutline(last)), area(genieOutline(genieRows(inputs(0)))) / 50);
    // From 0.8 on the far edge still moves.
    EXPECT_LT(genieRows(inputs(0.85)).front().y, genieRows(inputs(0.95)).front().y);
}

TEST(GenieOutline, PillHoldNarrowsTheFarRowsEarlier)
{
    // The far rows' gate opens between 0.2 and 0.75 with the hold, 0.5 and 1 without.
    const double hw = kWindow.width / 2;
    EXPECT_DOUBLE_EQ(genieRows(inputs(0.2, 0, std::nullopt, true)).front().fullHalf, hw);
    EXPECT_DOUBLE_EQ(genieRows(inputs(0.5, 0, std::nullopt, false)).front().fullHalf, hw);
    const auto held = genieRows(inputs(0.6, 0, std::nullopt, true));
    const auto free = genieRows(inputs(0.6, 0, std::nullopt, false));
    EXPECT_LT(held.front().fullHalf, free.front().fullHalf);
    // Near rows follow the same narrowing in both cases.
    EXPECT_DOUBLE_EQ(held.back().fullHalf, free.back().fullHalf);
}

TEST(GenieOutline, OversizedRadiusIsCutToTheShape)
{
    // Limited to half the height: the end rows of a wide window keep width - height.
    const auto wide = genieRows({kWindow, kPill, 0, 1000, std::nullopt, false});
    EXPECT_DOUBLE_EQ(wide.front().half, (kWindow.width - kWindow.height) / 2);
    EXPECT_DOUBLE_EQ(wide[80].half, kWindow.width / 2);
    // Limited to the half-width: the end rows of a tall window close to a point, never below.
    const auto tall = genieRows({{100, 50, 100, 300}, kPill, 0, 1000, std::nullopt, false});
    EXPECT_DOUBLE_EQ(tall.front().half, 0);
    for (const auto& row : tall)
        EXPECT_GE(row.half, 0);
}

TEST(GenieMesh, CornersMapTheSnapshotInEveryOrientation)
{
    const Rect window{400, 300, 400, 300};
    for (Point pillCentre : {Point{600, 900}, Point{600, 10}, Point{1300, 450}, Point{10, 450}}) {
        SCOPED_TRACE(testing::Message() << pillCentre.x << "," << pillCentre.y);
        const GenieLayout layout =
            makeGenieLayout(window, {pillCentre.x - 20, pillCentre.y - 10, 40, 20}, GenieShadow::none);
        const auto rows = genieRows(outlineInputs(layout, 0, 0, std::nullopt, false));
        const GenieMesh mesh = genieMesh(layout, rows, 8);
        ASSERT_EQ(mesh.vertices.size(), 161u * 9u);
        ASSERT_EQ(mesh.indices.size(), 160u * 8u * 6u);
        // Whatever the orientation, the snapshot's top-left lands on the window's top-left.
        const Rect& w = layout.windowLocal;
        int cornersFound = 0;
        for (const auto& v : mesh.vertices) {
            const bool left = v.u<1e-6f, right = v.u> 1 - 1e-6f, top = v.v<1e-6f, bottom = v.v> 1 - 1e-6f;
            if ((left || right) && (top || bottom)) {
                ++cornersFound;
                EXPECT_NEAR(v.x, left ? w.minX() : w.maxX(), 1e-3);
                EXPECT_NEAR(v.y, top ? w.minY() : w.maxY(), 1e-3);
            }
        }
        EXPECT_EQ(cornersFound, 4);
    }
}

TEST(GenieMesh, EndMeshLiesInsideThePill)
{
    const Rect pill{1200, 440, 40, 20};
    const GenieLayout layout = makeGenieLayout({400, 300, 400, 300}, pill, GenieShadow::none);
    const auto rows = genieRows(outlineInputs(layout, 1, 24, std::nullopt, false));
    const GenieMesh mesh = genieMesh(layout, rows);
    for (const auto& v : mesh.vertices) {
        EXPECT_GE(v.x, layout.pillLocal.minX() - 1e-3);
        EXPECT_LE(v.x, layout.pillLocal.maxX() + 1e-3);
        EXPECT_GE(v.y, layout.pillLocal.minY() - 1e-3);
        EXPECT_LE(v.y, layout.pillLocal.maxY() + 1e-3);
    }
}

TEST(GenieMesh, RoundedCornersAreCutNotSqueezed)
{
    const GenieLayout layout = makeGenieLayout({0, 0, 200, 100}, {80, 400, 40, 20}, GenieShadow::none);
    const auto rows = genieRows(outlineInputs(layout, 0, 20, std::nullopt, false));
    const GenieMesh mesh = genieMesh(layout, rows, 10);
    // Row 0 starts 20 points in, and its texture starts 20/200 across.
    EXPECT_NEAR(mesh.at(0, 0).u, 0.1, 1e-6);
    EXPECT_NEAR(mesh.at(0, 10).u, 0.9, 1e-6);
    EXPECT_NEAR(mesh.at(80, 0).u, 0.0, 1e-6);
}

TEST(ShadowRing, OuterPointsLieOutsideForBothWindings)
{
    std::vector<Point> square{{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    for (int pass = 0; pass < 2; ++pass) {
        const ShadowRing ring = shadowRing(square, 10, 3);
        ASSERT_EQ(ring.inner.size(), square.size() + 1);
        for (std::size_t i = 0; i < ring.inner.size(); ++i) {
            const double inner = std::hypot(ring.inner[i].x - 50, ring.inner[i].y - 53);
            const double outer = std::hypot(ring.outer[i].x - 50, ring.outer[i].y - 53);
            EXPECT_GT(outer, inner + 5);
        }
        std::reverse(square.begin(), square.end());
    }
}
