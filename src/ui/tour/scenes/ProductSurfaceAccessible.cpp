#include "ui/tour/scenes/ProductSurfaceAccessible.h"

#include "ui/tour/scenes/ProductSurface.h"

namespace velm {

namespace {

QWidget* reachableView(QWidget* widget)
{
    auto* surface = qobject_cast<ProductSurface*>(widget);
    return surface && surface->isInteractive() ? surface->hostedView() : nullptr;
}

} // namespace

ProductSurfaceAccessible::ProductSurfaceAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Grouping)
{
}

QString ProductSurfaceAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Name)
        return widget()->accessibleName();
    return QAccessibleWidget::text(type);
}

int ProductSurfaceAccessible::childCount() const
{
    return reachableView(widget()) ? 1 : 0;
}

QAccessibleInterface* ProductSurfaceAccessible::child(int index) const
{
    QWidget* view = reachableView(widget());
    return index == 0 && view ? QAccessible::queryAccessibleInterface(view) : nullptr;
}

int ProductSurfaceAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    QWidget* view = reachableView(widget());
    return view && child && child->object() == view ? 0 : -1;
}

} // namespace velm
