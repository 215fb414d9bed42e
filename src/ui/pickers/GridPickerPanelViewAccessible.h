#pragma once

#include "ui/kit/KitItemAccessible.h"

#include <QAccessibleWidget>

namespace velm {

class GridPickerPanelView;

/// The grid picker's open grid as assistive technologies see it: a list of
/// radio buttons, one per cell, each named for its option, checked when it
/// is the current choice and focused while the keys light it; pressing one
/// chooses it as a click does.
class GridPickerPanelViewAccessible : public QAccessibleWidget, public KitItemSource {
public:
    explicit GridPickerPanelViewAccessible(GridPickerPanelView* view);

    QString text(QAccessible::Text type) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    int itemCount() const override;
    QString itemName(int index) const override;
    QAccessible::State itemState(int index) const override;
    QRect itemRect(int index) const override;
    QAccessible::Role itemRole() const override { return QAccessible::RadioButton; }
    QStringList itemActions(int index) const override;
    void doItemAction(int index, const QString& action) override;

private:
    GridPickerPanelView* view() const;

    KitItemList m_items;
};

} // namespace velm
