#pragma once

namespace genie {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

/// A rectangle in coordinates with y pointing down (screen and widget
/// coordinates as Qt has them), in points.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    Size size() const { return {width, height}; }

    Rect grown(double by) const { return {x - by, y - by, width + 2 * by, height + 2 * by}; }
    Rect united(const Rect& other) const;

    friend bool operator==(const Rect&, const Rect&) = default;
};

/// Four single-precision values (x, y, w, h) of a rectangle scaled to the
/// unit square.
struct UnitRect {
    float x = 0;
    float y = 0;
    float w = 1;
    float h = 1;
    friend bool operator==(const UnitRect&, const UnitRect&) = default;
};

} // namespace genie
