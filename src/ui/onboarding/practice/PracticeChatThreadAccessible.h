#pragma once

#include "ui/kit/KitItemAccessible.h"

#include <QAccessibleWidget>

namespace velm {

class PracticeChatThread;

/// Registers the thread's interface; its constructor calls it.
void registerPracticeChatThreadAccessibility();

/// The practice chat's painted messages as a list: one read-only item per
/// message, the opening first, named by the message's text.
class PracticeChatThreadAccessible : public QAccessibleWidget, public KitItemSource {
public:
    explicit PracticeChatThreadAccessible(PracticeChatThread* thread);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    int itemCount() const override;
    QString itemName(int index) const override;
    QAccessible::State itemState(int index) const override;
    QRect itemRect(int index) const override;
    QStringList itemActions(int) const override { return {}; }

private:
    PracticeChatThread* thread() const;

    KitItemList m_items;
};

} // namespace velm
