/*
 * Shapes a window that shrinks into a pill as a stack of rows running from the far edge to the
 * near edge. outlineInputs converts a layout's local rects to the canonical frame, genieRows turns
 * them and a progress into rows, and genieOutline joins the rows into a polygon that
 * genieOutlineLocal maps back to local coordinates. No state is kept between calls, so each frame
 * depends on its inputs alone.
 */
#include "genie/GenieOutline.h"

#include <algorithm>
#include <cmath>

namespace genie {

double smooth(double x)
{
    const double t = std::clamp(x, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

std::vector<OutlineRow> genieRows(const OutlineInputs& in)
{
    const Rect& w = in.window;
    const Rect& pill = in.pill;
    const double p = std::clamp(in.progress, 0.0, 1.0);

    // The near edge arrives at p = 0.8 while the far edge lags on p². At p = 0.5 they have covered
    // about 68% and 25% of their way, which stretches the shape.
    const double nearEdge = w.maxY() + (pill.maxY() - w.maxY()) * smooth(p / 0.8);
    const double farEdge = w.minY() + (pill.minY() - w.minY()) * p * p;
    const double height = std::max(0.001, nearEdge - farEdge);

    const double narrow = smooth(p / 0.9);
    const double farGate = in.pillHold ? smooth((p - 0.2) / 0.55) : smooth((p - 0.5) * 2);

    const double pillRadius = in.pillRadius.value_or(std::min(pill.width, pill.height) / 2);
    double radius = in.windowRadius + (pillRadius - in.windowRadius) * smooth((p - 0.5) * 2);
    radius = std::min(radius, height / 2);

    const double hw = w.width / 2;
    const double hp = pill.width / 2;
    // The corner inset may not exceed the half-width of either end row, here the far row (t = 0)
    // and then the near row (t = 1).
    const double r = std::min({radius, hw + (hp - hw) * farGate * narrow, hw + (hp - hw) * narrow});

    std::vector<OutlineRow> rows(kOutlineRows);
    for (int i = 0; i < kOutlineRows; ++i) {
        const double t = double(i) / (kOutlineRows - 1);
        // Gives farGate * narrow at the far row and plain narrow at the near row, so the gate's
        // hold fades out towards the pill.
        const double f = ((1 - t * t) * farGate + t * t) * narrow;
        OutlineRow& row = rows[i];
        row.y = farEdge + height * t;
        row.fullHalf = hw + (hp - hw) * f;
        row.centre = w.midX() + (pill.midX() - w.midX()) * f;
        row.half = row.fullHalf;
        // Distance to the closer end. Within r of it the row follows a quarter circle: with r = 24
        // the inset is 24 at d = 0, about 3.2 at d = 12 and 0 at d = 24.
        const double d = std::min(row.y - farEdge, nearEdge - row.y);
        if (r > d)
            row.half = std::max(0.0, row.half - (r - std::sqrt(std::max(0.0, 2 * r * d - d * d))));
    }
    return rows;
}

std::vector<Point> genieOutline(const std::vector<OutlineRow>& rows)
{
    std::vector<Point> points;
    points.reserve(rows.size() * 2);
    for (const auto& row : rows)
        points.push_back({row.left(), row.y});
    // Going back up the right side keeps the polygon from crossing itself.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        points.push_back({it->right(), it->y});
    return points;
}

OutlineInputs outlineInputs(const GenieLayout& layout, double progress, double windowRadius,
                            std::optional<double> pillRadius, bool pillHold)
{
    OutlineInputs in;
    in.window = layout.toCanonical(layout.windowLocal);
    in.pill = layout.toCanonical(layout.pillLocal);
    in.progress = progress;
    in.windowRadius = windowRadius;
    in.pillRadius = pillRadius;
    in.pillHold = pillHold;
    return in;
}

std::vector<Point> genieOutlineLocal(const GenieLayout& layout, const std::vector<OutlineRow>& rows)
{
    std::vector<Point> points = genieOutline(rows);
    for (auto& point : points)
        point = layout.fromCanonical(point);
    return points;
}

} // namespace genie
