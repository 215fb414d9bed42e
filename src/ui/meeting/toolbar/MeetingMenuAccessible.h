#pragma once

#include "ui/kit/KitItemAccessible.h"

#include <QAccessibleWidget>

namespace velm {

class MeetingMenuContent;

/// Registers the toolbar menus' interface; the menu's constructor calls it.
void registerMeetingMenuAccessibility();

/// An open toolbar menu as assistive technologies see it: a pop-up menu
/// with one menu item per row (checked on the row with the check mark,
/// focused under the keyboard, unavailable when dimmed) whose press chooses
/// the row as a click would.
class MeetingMenuAccessible : public QAccessibleWidget, public KitItemSource {
public:
    explicit MeetingMenuAccessible(MeetingMenuContent* menu);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    int itemCount() const override;
    QString itemName(int index) const override;
    QAccessible::State itemState(int index) const override;
    QRect itemRect(int index) const override;
    QAccessible::Role itemRole() const override { return QAccessible::MenuItem; }
    QStringList itemActions(int index) const override;
    void doItemAction(int index, const QString& action) override;

private:
    MeetingMenuContent* menu() const;

    KitItemList m_items;
};

} // namespace velm
