#pragma once

#include <QPointF>
#include <QRectF>

#include <cstddef>
#include <functional>

namespace velm {

/// Hashes for points and rectangles as keys of unordered containers, by x
/// and y, and by x, y, width and height. Negative zero hashes like zero, as
/// it compares equal to it.
struct GeometryHash {
    std::size_t operator()(const QPointF& point) const noexcept { return combine({point.x(), point.y()}); }
    std::size_t operator()(const QRectF& rect) const noexcept
    {
        return combine({rect.x(), rect.y(), rect.width(), rect.height()});
    }

private:
    static std::size_t combine(std::initializer_list<double> values) noexcept
    {
        std::size_t seed = 0;
        for (double value : values) {
            const double normalized = value == 0.0 ? 0.0 : value; // -0.0 becomes +0.0
            seed ^= std::hash<double>{}(normalized) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        }
        return seed;
    }
};

} // namespace velm
