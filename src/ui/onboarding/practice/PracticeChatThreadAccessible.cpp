/*
 * Exposes the painted chat rows to assistive technology, which would otherwise see a single widget
 * without children. The child methods hand over to an item list, and the item methods answer from
 * the thread's current rows at each call, so no text or position is stored here.
 */
#include "ui/onboarding/practice/PracticeChatThreadAccessible.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/onboarding/practice/PracticeChatThread.h"

namespace velm {

namespace {

QAccessibleInterface* makeThread(QObject* object)
{
    // The cast relies on the factory being registered under this very class name.
    return new PracticeChatThreadAccessible(static_cast<PracticeChatThread*>(object));
}

} // namespace

void registerPracticeChatThreadAccessibility()
{
    // A static initialiser runs once per process, so later threads do not register the factory
    // again.
    static const bool registered = [] {
        KitAccessibility::registerInterface(PracticeChatThread::staticMetaObject.className(), &makeThread);
        return true;
    }();
    Q_UNUSED(registered);
}

PracticeChatThreadAccessible::PracticeChatThreadAccessible(PracticeChatThread* thread)
    : QAccessibleWidget(thread, QAccessible::List)
{
}

PracticeChatThread* PracticeChatThreadAccessible::thread() const
{
    return static_cast<PracticeChatThread*>(widget());
}

int PracticeChatThreadAccessible::childCount() const
{
    return itemCount();
}

QAccessibleInterface* PracticeChatThreadAccessible::child(int index) const
{
    auto* self = const_cast<PracticeChatThreadAccessible*>(this);
    return m_items.item(self, self, index);
}

int PracticeChatThreadAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return m_items.indexOf(child);
}

int PracticeChatThreadAccessible::itemCount() const
{
    return int(thread()->rowTexts().size());
}

QString PracticeChatThreadAccessible::itemName(int index) const
{
    // An index out of range gives an empty name.
    return thread()->rowTexts().value(index);
}

QAccessible::State PracticeChatThreadAccessible::itemState(int) const
{
    QAccessible::State s;
    s.readOnly = true;
    return s;
}

QRect PracticeChatThreadAccessible::itemRect(int index) const
{
    // Rounds outwards to whole pixels: a row from 70.4 to 98.6 becomes 70 to 99. An index out of
    // range gives an empty rectangle.
    const QRect local = thread()->rowRects().value(index).toAlignedRect();
    return QRect(thread()->mapToGlobal(local.topLeft()), local.size());
}

} // namespace velm
