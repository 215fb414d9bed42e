#pragma once

namespace genie {

/// Shadow of the genie warp: the window's drop shadow at the start, the
/// pill's at the end, and a rim along the shape's edge.
struct GenieShadow {
    struct End {
        double radius = 0;
        double yOffset = 0;
        double opacity = 0;
        friend bool operator==(const End&, const End&) = default;
    };

    double radius = 0;  ///< blur radius of the window's shadow, points
    double yOffset = 0; ///< downward offset of that shadow, points
    double opacity = 0; ///< 0…1
    End pillEnd;
    double rimOpacity = 0;

    friend bool operator==(const GenieShadow&, const GenieShadow&) = default;

    /// The shadow of an active window, of an inactive one, and none.
    static const GenieShadow keyWindow;
    static const GenieShadow inactiveWindow;
    static const GenieShadow none;
};

inline const GenieShadow GenieShadow::keyWindow{30, 10, 0.35, {6, 4, 0.5}, 0.12};
inline const GenieShadow GenieShadow::inactiveWindow{18, 4, 0.3, {6, 4, 0.5}, 0.12};
inline const GenieShadow GenieShadow::none{0, 0, 0, {0, 0, 0}, 0};

} // namespace genie
