#pragma once

#include "ui/kit/KitItemAccessible.h"

#include <QAccessibleWidget>

namespace velm {

class VelmoPicker;
class VelmoPickerPanel;

/// Registers the pickers' interfaces; their constructors call it.
void registerPickerAccessibility();

/// A picker's button as assistive technologies see it: a combo box named
/// by its accessible name whose value is the chosen option; its press
/// opens the panel, and its items (one per option, the chosen one
/// selected) choose an option directly.
class PickerAccessible : public QAccessibleWidget, public KitItemSource {
public:
    explicit PickerAccessible(VelmoPicker* picker);

    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    int itemCount() const override;
    QString itemName(int index) const override;
    QAccessible::State itemState(int index) const override;
    QRect itemRect(int index) const override;
    QStringList itemActions(int index) const override;
    void doItemAction(int index, const QString& action) override;

private:
    VelmoPicker* picker() const;

    KitItemList m_items;
};

/// A picker's open panel: a list with one item per listed row (selected,
/// focused under the keyboard, unavailable when disabled) whose press
/// chooses the row and closes the panel; the search field comes first.
class PickerPanelAccessible : public QAccessibleWidget, public KitItemSource {
public:
    explicit PickerPanelAccessible(VelmoPickerPanel* panel);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    int itemCount() const override;
    QString itemName(int index) const override;
    QAccessible::State itemState(int index) const override;
    QRect itemRect(int index) const override;
    QStringList itemActions(int index) const override;
    void doItemAction(int index, const QString& action) override;

private:
    VelmoPickerPanel* panel() const;
    int fieldCount() const;

    KitItemList m_items;
};

} // namespace velm
