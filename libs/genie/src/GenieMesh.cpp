/*
 * Builds the renderer's geometry: a textured triangle grid from the shape's rows, and a ring of
 * point pairs around an outline for soft edges. Both are computed from their arguments alone. Grid
 * positions come back in overlay-local coordinates, while the ring stays in the frame of the
 * outline it is given.
 */
#include "genie/GenieMesh.h"

#include <cmath>

namespace genie {

GenieMesh genieMesh(const GenieLayout& layout, const std::vector<OutlineRow>& rows, int columns)
{
    GenieMesh mesh;
    mesh.columns = columns;
    const int rowCount = int(rows.size());
    mesh.vertices.reserve(std::size_t(rowCount) * (columns + 1));
    for (int i = 0; i < rowCount; ++i) {
        const OutlineRow& row = rows[i];
        // Fraction along the canonical y axis of the window (far edge 0).
        const double along = rowCount > 1 ? double(i) / (rowCount - 1) : 0.0;
        const double fullLeft = row.centre - row.fullHalf;
        const double fullWidth = 2 * row.fullHalf;
        for (int c = 0; c <= columns; ++c) {
            const double x = row.left() + 2 * row.half * c / columns;
            // Measured against the uninset width, so corners crop the snapshot: with fullHalf 10
            // and half 8 the first vertex gets 0.1, not 0. A row without width takes the middle.
            const double across = fullWidth > 0 ? (x - fullLeft) / fullWidth : 0.5;
            const Point local = layout.fromCanonical({x, row.y});
            // Undo the orientation to find the snapshot point.
            const double canonicalY = layout.flipY ? 1 - along : along;
            const double u = layout.transposed ? canonicalY : across;
            const double v = layout.transposed ? across : canonicalY;
            mesh.vertices.push_back({float(local.x), float(local.y), float(u), float(v)});
        }
    }
    for (int i = 0; i + 1 < rowCount; ++i) {
        for (int c = 0; c < columns; ++c) {
            const auto a = std::uint32_t(i * (columns + 1) + c);
            const auto b = a + 1;
            const auto d = a + std::uint32_t(columns + 1);
            const auto e = d + 1;
            // Splits the cell into two triangles with the same winding; a and b lie on row i, d
            // and e on the next.
            mesh.indices.insert(mesh.indices.end(), {a, b, d, b, e, d});
        }
    }
    return mesh;
}

ShadowRing shadowRing(const std::vector<Point>& outline, double width, double yOffset)
{
    ShadowRing ring;
    const std::size_t n = outline.size();
    if (n < 3)
        return ring;
    double area = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = outline[i];
        const Point& b = outline[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    // The sign of the area tells the winding, so the normal points away
    // from the enclosed area either way.
    const double side = area >= 0 ? 1.0 : -1.0;
    ring.inner.reserve(n + 1);
    ring.outer.reserve(n + 1);
    // Runs to n inclusive, repeating the first point so that the strip closes.
    for (std::size_t i = 0; i <= n; ++i) {
        const Point& p = outline[i % n];
        // Neighbours that differ from p give the tangent (rows can collapse to one point).
        std::size_t back = 1, ahead = 1;
        // The bound ends the search when all points coincide. The tangent then has no length, the
        // normal stays zero and outer equals inner.
        while (back < n && outline[(i + n - back) % n] == p)
            ++back;
        while (ahead < n && outline[(i + ahead) % n] == p)
            ++ahead;
        const Point& prev = outline[(i + n - back) % n];
        const Point& next = outline[(i + ahead) % n];
        double tx = next.x - prev.x, ty = next.y - prev.y;
        const double length = std::hypot(tx, ty);
        if (length > 0) {
            tx /= length;
            ty /= length;
        }
        // The tangent turned by a quarter. With positive area, an edge running along +x gets the
        // normal (0, -1), away from the enclosed area.
        const double nx = ty * side, ny = -tx * side;
        ring.inner.push_back({p.x, p.y + yOffset});
        ring.outer.push_back({p.x + nx * width, p.y + ny * width + yOffset});
    }
    return ring;
}

} // namespace genie
