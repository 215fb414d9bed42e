#pragma once

#include "ui/kit/KitItemAccessible.h"

#include <QAccessibleWidget>

namespace velm {

class ClipboardTextIndicatorView;
class MinimizeRecordingWindowView;
class ModeSwitchView;

/// The recording window's minimise control: a push button that minimises
/// the window into the recorder pill when pressed. Never focusable: the
/// window leaves the focus where the text is going.
class MinimizeControlAccessible : public QAccessibleWidget {
public:
    explicit MinimizeControlAccessible(MinimizeRecordingWindowView* control);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

/// The clipboard chip: read, never pressed. Its name is what its label
/// tells under the pointer.
class ClipboardChipAccessible : public QAccessibleWidget {
public:
    explicit ClipboardChipAccessible(ClipboardTextIndicatorView* chip);

    QString text(QAccessible::Text t) const override;
};

/// The mode switcher as a group of radio buttons, one per mode: the one
/// with the checkmark is checked, and pressing one chooses that mode as a
/// click on its row does.
class ModeSwitchAccessible : public QAccessibleWidget, public KitItemSource {
public:
    explicit ModeSwitchAccessible(ModeSwitchView* view);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;

    int itemCount() const override;
    QString itemName(int index) const override;
    QAccessible::State itemState(int index) const override;
    QRect itemRect(int index) const override;
    QAccessible::Role itemRole() const override { return QAccessible::RadioButton; }
    QStringList itemActions(int index) const override;
    void doItemAction(int index, const QString& action) override;

private:
    ModeSwitchView* view() const;

    KitItemList m_items;
};

namespace RecordingControlsAccessibility {
/// Registers the interfaces above for their classes (once).
void install();
} // namespace RecordingControlsAccessibility

} // namespace velm
