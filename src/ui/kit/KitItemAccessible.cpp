/*
 * Presents items that a control paints itself as accessible children, each identified only by its
 * index. KitItemList creates an item interface on first request and registers it with Qt; the
 * interface then asks the KitItemSource afresh on every query, so it holds no copy of names,
 * states or rectangles.
 */
#include "ui/kit/KitItemAccessible.h"

namespace velm {

QStringList KitItemSource::itemActions(int) const
{
    return {};
}

void KitItemSource::doItemAction(int, const QString&) {}

QStringList KitItemSource::itemKeyBindings(int) const
{
    return {};
}

KitItemAccessible::KitItemAccessible(QAccessibleInterface* parent, KitItemSource* source, int index)
    : m_parent(parent), m_source(source), m_index(index)
{
}

bool KitItemAccessible::isValid() const
{
    // An item interface stays registered when the control's list shrinks. Index 4 with 3 items
    // left is invalid, and the queries guarded by this no longer reach the source.
    return m_parent && m_parent->isValid() && m_index < m_source->itemCount();
}

QWindow* KitItemAccessible::window() const
{
    return m_parent->window();
}

QString KitItemAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name && isValid())
        return m_source->itemName(m_index);
    return {};
}

QRect KitItemAccessible::rect() const
{
    return isValid() ? m_source->itemRect(m_index) : QRect();
}

QAccessible::Role KitItemAccessible::role() const
{
    return m_source->itemRole();
}

QAccessible::State KitItemAccessible::state() const
{
    if (!isValid()) {
        QAccessible::State s;
        s.invalid = true;
        return s;
    }
    return m_source->itemState(m_index);
}

void* KitItemAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Qt finds the action methods only through this cast; other interface types are not offered.
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList KitItemAccessible::actionNames() const
{
    return isValid() ? m_source->itemActions(m_index) : QStringList();
}

void KitItemAccessible::doAction(const QString& actionName)
{
    // The name is checked against the item's current actions, so an outdated or unknown one does
    // nothing.
    if (isValid() && m_source->itemActions(m_index).contains(actionName))
        m_source->doItemAction(m_index, actionName);
}

QStringList KitItemAccessible::keyBindingsForAction(const QString& actionName) const
{
    if (!isValid() || !m_source->itemActions(m_index).contains(actionName))
        return {};
    return m_source->itemKeyBindings(m_index);
}

KitItemList::~KitItemList()
{
    // Registration handed the interfaces to Qt's cache, so they are deleted by id, not with
    // delete.
    for (QAccessible::Id id : std::as_const(m_ids))
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* KitItemList::item(QAccessibleInterface* parent, KitItemSource* source, int index) const
{
    if (index < 0 || index >= source->itemCount())
        return nullptr;
    // The same index gives the same interface again, even if the control now shows another item
    // there.
    if (const auto it = m_ids.constFind(index); it != m_ids.constEnd())
        return QAccessible::accessibleInterface(*it);
    auto* item = new KitItemAccessible(parent, source, index);
    m_ids.insert(index, QAccessible::registerAccessibleInterface(item));
    return item;
}

int KitItemList::indexOf(const QAccessibleInterface* child) const
{
    for (auto it = m_ids.constBegin(); it != m_ids.constEnd(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key();
    }
    // Only items already requested through item() can be found.
    return -1;
}

} // namespace velm
