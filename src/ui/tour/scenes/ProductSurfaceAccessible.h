#pragma once

#include "ui/tour/scenes/ToastDesktopAccessible.h"

namespace velm {

/// The embedded meeting window as assistive technologies see it, in every
/// step: one image named and described by what it shows. The real window's
/// controls inside are drawn cut at the tour's frame and mostly outside it,
/// so none of them is offered as a child a screen reader would walk into.
class ProductSurfaceAccessible : public TourPictureAccessible {
public:
    explicit ProductSurfaceAccessible(QWidget* widget);

    /// Where the picture shows: the part of the demo inside the tour window.
    QRect rect() const override;
};

} // namespace velm
