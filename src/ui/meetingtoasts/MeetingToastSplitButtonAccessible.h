#pragma once

#include "ui/kit/KitItemAccessible.h"

#include <QAccessibleWidget>

namespace velm {

class MeetingToastSplitButton;

/// The toast's split button as assistive technologies see it: a group of
/// two buttons, the main action ("Record") and, with a menu, the chevron
/// named after its menu ("Choose summary template"), which opens it. Both
/// press without the toast taking the keyboard from the user's field.
class MeetingToastSplitButtonAccessible : public QAccessibleWidget, public KitItemSource {
public:
    explicit MeetingToastSplitButtonAccessible(MeetingToastSplitButton* button);

    /// Registers the interface; the button's constructor calls it.
    static void registerInterface();

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QStringList actionNames() const override { return {}; }

    int itemCount() const override;
    QString itemName(int index) const override;
    QAccessible::State itemState(int index) const override;
    QRect itemRect(int index) const override;
    QAccessible::Role itemRole() const override { return QAccessible::Button; }
    QStringList itemActions(int index) const override;
    void doItemAction(int index, const QString& action) override;

private:
    MeetingToastSplitButton* button() const;

    KitItemList m_items;
};

} // namespace velm
