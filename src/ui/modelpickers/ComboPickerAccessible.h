#pragma once

#include "ui/kit/KitItemAccessible.h"

#include <QAccessibleWidget>

#include <functional>

namespace velm {

/// Registers the interfaces of the model, preset and device pickers and of
/// the model card's meters; their constructors call it.
void registerModelPickerAccessibility();

/// What a picker with its own panel tells about itself and its options.
struct ComboPickerModel {
    /// The name when the owner gave the widget none.
    std::function<QString()> fallbackName;
    /// The chosen option as the button shows it.
    std::function<QString()> value;
    std::function<bool()> isOpen;
    std::function<void()> open;
    std::function<int()> optionCount;
    std::function<QString(int)> optionName;
    std::function<bool(int)> optionSelected;
    std::function<void(int)> choose;
};

/// A picker button as assistive technologies see it: a combo box whose
/// value is the chosen option and whose press opens the panel; its items
/// (one per option, the chosen one selected) choose an option directly.
/// The button's own painted pieces (its label, its circle) stay out: the
/// combo box says all they say.
class ComboPickerAccessible : public QAccessibleWidget, public KitItemSource {
public:
    ComboPickerAccessible(QWidget* picker, ComboPickerModel model);

    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    int itemCount() const override;
    QString itemName(int index) const override;
    QAccessible::State itemState(int index) const override;
    QRect itemRect(int index) const override;
    QStringList itemActions(int index) const override;
    void doItemAction(int index, const QString& action) override;

private:
    ComboPickerModel m_model;
    KitItemList m_items;
};

} // namespace velm
