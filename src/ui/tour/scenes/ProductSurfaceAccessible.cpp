#include "ui/tour/scenes/ProductSurfaceAccessible.h"

#include "ui/tour/scenes/ProductSurface.h"

#include <QWidget>

#include <algorithm>

namespace velm {

ProductSurfaceAccessible::ProductSurfaceAccessible(QWidget* widget) : TourPictureAccessible(widget) {}

// False as well while no view is hosted, so the surface is then a childless graphic even in an
// interactive step.
bool ProductSurfaceAccessible::opensTheWindow() const
{
    auto* surface = qobject_cast<ProductSurface*>(widget());
    return surface && surface->isInteractive() && surface->hostedView();
}

QAccessible::Role ProductSurfaceAccessible::role() const
{
    return opensTheWindow() ? QAccessible::Grouping : QAccessible::Graphic;
}

// Works in the surface's own coordinates first and maps to the screen last. Only the corner is
// mapped, since the size stays the same.
QRect ProductSurfaceAccessible::shownOnScreen(const ProductSurface& surface)
{
    // The second to last stop is the fade's end, as the last one sits at 1. With that stop at 0.9
    // and a frame 500 high, the shown part ends at 450.
    QRect shown = surface.rect();
    // Below the fade's end nothing of the window shows.
    if (const QGradientStops stops = surface.fadeStops(); stops.size() > 1)
        shown.setHeight(std::min(shown.height(), int(stops[stops.size() - 2].first * surface.frameHeight())));
    shown &= surface.host().geometry();
    const QWidget* window = surface.window();
    shown = QRect(surface.mapToGlobal(shown.topLeft()), shown.size());
    return shown & QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
}

// Cut to the tour window only; the fade's end, which limits the children, plays no part here.
QRect ProductSurfaceAccessible::rect() const
{
    const QWidget* window = widget()->window();
    const QRect shown(window->mapToGlobal(QPoint(0, 0)), window->size());
    return TourPictureAccessible::rect() & shown;
}

QList<QAccessibleInterface*> ProductSurfaceAccessible::shownChildren(QAccessibleInterface* base,
                                                                     QAccessibleInterface* parent) const
{
    QList<QAccessibleInterface*> shown;
    if (!base || !opensTheWindow())
        return shown;
    // The cast holds because opensTheWindow() has just found the widget to be a ProductSurface.
    const QRect clip = shownOnScreen(*static_cast<ProductSurface*>(widget()));
    for (int i = 0, count = base->childCount(); i < count; ++i) {
        QAccessibleInterface* inside = base->child(i);
        if (!inside || !inside->isValid() || inside->state().invisible || !inside->rect().intersects(clip))
            continue;
        shown << standInFor(inside, parent);
    }
    return shown;
}

QAccessibleInterface* ProductSurfaceAccessible::standInFor(QAccessibleInterface* base,
                                                           QAccessibleInterface* parent) const
{
    const QAccessible::Id baseId = QAccessible::uniqueId(base);
    if (QObject* anchor = m_standIns.value(baseId)) {
        QAccessibleInterface* standIn = QAccessible::queryAccessibleInterface(anchor);
        if (standIn && standIn->isValid())
            return standIn;
    }
    // Stand-ins of elements that went with their widgets go too.
    for (auto it = m_standIns.begin(); it != m_standIns.end();) {
        if (!it.value() || !QAccessible::accessibleInterface(it.key())) {
            delete it.value();
            it = m_standIns.erase(it);
        } else {
            ++it;
        }
    }
    auto* anchor = new QObject(widget());
    auto* standIn = new ClippedAccessibleNode(baseId, QAccessible::uniqueId(parent), anchor, widget());
    QAccessible::registerAccessibleInterface(standIn);
    m_standIns.insert(baseId, anchor);
    return standIn;
}

int ProductSurfaceAccessible::childCount() const
{
    return child(0) ? 1 : 0;
}

QAccessibleInterface* ProductSurfaceAccessible::child(int index) const
{
    if (index != 0 || !opensTheWindow())
        return nullptr;
    QAccessibleInterface* window =
        QAccessible::queryAccessibleInterface(static_cast<ProductSurface*>(widget())->hostedView());
    if (!window || !window->rect().intersects(shownOnScreen(*static_cast<ProductSurface*>(widget()))))
        return nullptr;
    return standInFor(window, const_cast<ProductSurfaceAccessible*>(this));
}

int ProductSurfaceAccessible::indexOfChild(const QAccessibleInterface* inside) const
{
    // The null check matters: without it a null `inside` would equal the null child(0) of a closed
    // surface and give 0.
    return inside && inside == child(0) ? 0 : -1;
}

QAccessibleInterface* ProductSurfaceAccessible::childAt(int x, int y) const
{
    QAccessibleInterface* window = child(0);
    return window && window->rect().contains(x, y) ? window : nullptr;
}

ClippedAccessibleNode::ClippedAccessibleNode(QAccessible::Id base, QAccessible::Id parent, QObject* anchor,
                                             QWidget* surface)
    : m_base(base), m_parent(parent), m_anchor(anchor), m_surface(surface)
{
}

ProductSurfaceAccessible* ClippedAccessibleNode::owner() const
{
    if (!m_surface)
        return nullptr;
    auto* element = dynamic_cast<ProductSurfaceAccessible*>(QAccessible::queryAccessibleInterface(m_surface));
    return element && element->opensTheWindow() ? element : nullptr;
}

QAccessibleInterface* ClippedAccessibleNode::base() const
{
    return QAccessible::accessibleInterface(m_base);
}

bool ClippedAccessibleNode::isValid() const
{
    QAccessibleInterface* own = base();
    return own && own->isValid() && owner() && QAccessible::accessibleInterface(m_parent);
}

QWindow* ClippedAccessibleNode::window() const
{
    QAccessibleInterface* own = base();
    return own ? own->window() : nullptr;
}

QAccessibleInterface* ClippedAccessibleNode::parent() const
{
    return QAccessible::accessibleInterface(m_parent);
}

QAccessibleInterface* ClippedAccessibleNode::child(int index) const
{
    ProductSurfaceAccessible* element = owner();
    if (!element)
        return nullptr;
    // The index counts shown children only: if the second of three is past the cut, index 1 is the
    // base's third. An index out of range gives null.
    return element->shownChildren(base(), const_cast<ClippedAccessibleNode*>(this)).value(index);
}

int ClippedAccessibleNode::childCount() const
{
    ProductSurfaceAccessible* element = owner();
    return element ? int(element->shownChildren(base(), const_cast<ClippedAccessibleNode*>(this)).size()) : 0;
}

int ClippedAccessibleNode::indexOfChild(const QAccessibleInterface* inside) const
{
    ProductSurfaceAccessible* element = owner();
    if (!element || !inside)
        return -1;
    return int(element->shownChildren(base(), const_cast<ClippedAccessibleNode*>(this))
                   .indexOf(const_cast<QAccessibleInterface*>(inside)));
}

// Finds direct children only, by their cut places, so a point past the cut hits nothing. Where
// children overlap, the first in the base's order wins.
QAccessibleInterface* ClippedAccessibleNode::childAt(int x, int y) const
{
    ProductSurfaceAccessible* element = owner();
    if (!element)
        return nullptr;
    for (QAccessibleInterface* inside : element->shownChildren(base(), const_cast<ClippedAccessibleNode*>(this)))
        if (inside->rect().contains(x, y))
            return inside;
    return nullptr;
}

QString ClippedAccessibleNode::text(QAccessible::Text type) const
{
    QAccessibleInterface* own = base();
    return own ? own->text(type) : QString();
}

QRect ClippedAccessibleNode::rect() const
{
    QAccessibleInterface* own = base();
    auto* surface = qobject_cast<ProductSurface*>(m_surface.data());
    if (!own || !surface)
        return {};
    return own->rect() & ProductSurfaceAccessible::shownOnScreen(*surface);
}

QAccessible::Role ClippedAccessibleNode::role() const
{
    QAccessibleInterface* own = base();
    return own ? own->role() : QAccessible::NoRole;
}

QAccessible::State ClippedAccessibleNode::state() const
{
    QAccessibleInterface* own = base();
    if (!own) {
        // A vanished element reports itself invisible rather than with a default state, which
        // would pass for a plain visible one.
        QAccessible::State gone;
        gone.invisible = true;
        return gone;
    }
    QAccessible::State s = own->state();
    // Nothing of the sample window takes the keyboard focus in the tour,
    // and none of its texts is edited there.
    s.focusable = false;
    s.focused = false;
    if (s.editable) {
        s.editable = false;
        s.readOnly = true;
    }
    return s;
}

// Hands out the base element's own interface, so an action run through it works on the real
// widget. Every other type, editable text among them, gives null.
void* ClippedAccessibleNode::interface_cast(QAccessible::InterfaceType type)
{
    // What a screen reader reads or runs on the window's own element; its
    // texts stay read only, as the tour shows them.
    switch (type) {
    case QAccessible::ActionInterface:
    case QAccessible::TextInterface:
    case QAccessible::ValueInterface:
    case QAccessible::ImageInterface:
        if (QAccessibleInterface* own = base())
            return own->interface_cast(type);
        return nullptr;
    default: return nullptr;
    }
}

} // namespace velm
