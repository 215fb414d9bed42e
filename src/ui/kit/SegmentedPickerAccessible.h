#pragma once

#include "ui/kit/KitItemAccessible.h"

#include <QAccessibleWidget>

namespace velm {

class VelmoSegmentedPicker;

/// A segmented picker as assistive technologies see it: a list named by
/// its accessible name, with one selectable list item per segment (the
/// chosen one selected, disabled ones unavailable) whose press action
/// chooses it as a click would.
class SegmentedPickerAccessible : public QAccessibleWidget, public KitItemSource {
public:
    explicit SegmentedPickerAccessible(VelmoSegmentedPicker* picker);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;

    int itemCount() const override;
    QString itemName(int index) const override;
    QAccessible::State itemState(int index) const override;
    QRect itemRect(int index) const override;
    QStringList itemActions(int index) const override;
    void doItemAction(int index, const QString& action) override;

private:
    VelmoSegmentedPicker* picker() const;

    KitItemList m_items;
};

} // namespace velm
