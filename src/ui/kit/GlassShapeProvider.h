#pragma once

#include <QPainterPath>

namespace velm {

/// Content of a see-through window that knows the outline it draws (a plate
/// inside its shadow margin), in its own coordinates. The window cuts itself
/// to it where no compositor shows the margin.
class GlassShapeProvider {
public:
    virtual ~GlassShapeProvider() = default;
    virtual QPainterPath glassShape() const = 0;
};

} // namespace velm
