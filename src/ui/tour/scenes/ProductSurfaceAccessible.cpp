#include "ui/tour/scenes/ProductSurfaceAccessible.h"

#include <QWidget>

namespace velm {

ProductSurfaceAccessible::ProductSurfaceAccessible(QWidget* widget) : TourPictureAccessible(widget) {}

QRect ProductSurfaceAccessible::rect() const
{
    const QWidget* window = widget()->window();
    const QRect shown(window->mapToGlobal(QPoint(0, 0)), window->size());
    return TourPictureAccessible::rect() & shown;
}

} // namespace velm
