/*
 * Describes three recording-window widgets to screen readers through Qt's accessibility
 * interfaces. install() ties a factory to each widget's class name, and the factory wraps the
 * widget it is given. The minimise control and the clipboard chip adjust what QAccessibleWidget
 * reports. The mode switch also exposes its rows as child items that have no widget of their own:
 * m_items hands out the children, while names, states and rectangles are read from the view on
 * each call.
 */
#include "ui/recording/RecordingControlsAccessible.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/recording/ControlsOverlayView.h"
#include "ui/recording/ModeSwitchNavigation.h"
#include "ui/recording/ModeSwitchView.h"

#include <QCoreApplication>

namespace velm {

MinimizeControlAccessible::MinimizeControlAccessible(MinimizeRecordingWindowView* control)
    : QAccessibleWidget(control, QAccessible::Button)
{
}

QString MinimizeControlAccessible::text(QAccessible::Text t) const
{
    // A name set on the widget itself wins over this default. The translation context is the
    // widget's class, so the string must be catalogued under that class.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return QCoreApplication::translate("velm::MinimizeRecordingWindowView", "Minimize");
    return QAccessibleWidget::text(t);
}

QAccessible::State MinimizeControlAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    // The base class sets this flag from the widget's focus policy, so it is cleared after the
    // base has filled in the rest.
    s.focusable = false;
    return s;
}

QStringList MinimizeControlAccessible::actionNames() const
{
    // Replaces the base list, which would add a set-focus action for a widget that accepts focus.
    return widget()->isEnabled() ? QStringList{pressAction()} : QStringList();
}

void MinimizeControlAccessible::doAction(const QString& actionName)
{
    // Enabled is tested again because the control may have been disabled after a client read the
    // action names. Emitting the widget's own signal runs whatever is connected to a click.
    if (actionName == pressAction() && widget()->isEnabled())
        emit static_cast<MinimizeRecordingWindowView*>(widget())->clicked();
}

ClipboardChipAccessible::ClipboardChipAccessible(ClipboardTextIndicatorView* chip)
    : QAccessibleWidget(chip, QAccessible::StaticText)
{
}

QString ClipboardChipAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return QCoreApplication::translate("velm::ClipboardTextIndicatorView", "Clipboard text found");
    if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty())
        return widget()->toolTip();
    return QAccessibleWidget::text(t);
}

ModeSwitchAccessible::ModeSwitchAccessible(ModeSwitchView* view) : QAccessibleWidget(view, QAccessible::Grouping) {}

ModeSwitchView* ModeSwitchAccessible::view() const
{
    return static_cast<ModeSwitchView*>(widget());
}

int ModeSwitchAccessible::childCount() const
{
    return itemCount();
}

QAccessibleInterface* ModeSwitchAccessible::child(int index) const
{
    auto* self = const_cast<ModeSwitchAccessible*>(this);
    return m_items.item(self, self, index);
}

int ModeSwitchAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return m_items.indexOf(child);
}

QAccessibleInterface* ModeSwitchAccessible::childAt(int x, int y) const
{
    // Both the point and itemRect() are in screen coordinates, so they compare directly. A point
    // outside the rows yields null.
    for (int i = 0; i < itemCount(); ++i)
        if (itemRect(i).contains(x, y))
            return child(i);
    return nullptr;
}

QString ModeSwitchAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return QCoreApplication::translate("velm::ModeSwitchView", "Modes");
    return QAccessibleWidget::text(t);
}

int ModeSwitchAccessible::itemCount() const
{
    return int(view()->rows().size());
}

QString ModeSwitchAccessible::itemName(int index) const
{
    return view()->rows().at(size_t(index)).name;
}

QAccessible::State ModeSwitchAccessible::itemState(int index) const
{
    QAccessible::State s;
    s.checkable = true;
    s.checked = index == view()->checkmarkRow();
    // Rows scrolled out of the list are still there, only off screen.
    s.offscreen = !view()->rect().toRectF().intersects(view()->rowRect(index));
    // Rows follow the visibility of the whole switch, having none of their own.
    s.invisible = !view()->isVisible();
    return s;
}

QRect ModeSwitchAccessible::itemRect(int index) const
{
    // Rounds outward to whole pixels: a row from y 10.4 to 38.2 becomes 10 to 39, so no edge is
    // cut off.
    const QRect local = view()->rowRect(index).toAlignedRect();
    return QRect(view()->mapToGlobal(local.topLeft()), local.size());
}

QStringList ModeSwitchAccessible::itemActions(int) const
{
    return {QAccessibleActionInterface::pressAction()};
}

void ModeSwitchAccessible::doItemAction(int index, const QString&)
{
    // Items count from 0 but selectRow() is given numbers from 1: item 0 selects row 1. The action
    // name is ignored because press is the only one offered.
    view()->navigation().selectRow(index + 1);
}

namespace RecordingControlsAccessibility {

void install()
{
    // The static's initialiser runs on the first call only, so later calls register nothing. Each
    // factory casts unchecked, so the class name and the cast type must stay in step.
    static const bool registered = [] {
        KitAccessibility::registerInterface(
            "velm::MinimizeRecordingWindowView", [](QObject* object) -> QAccessibleInterface* {
                return new MinimizeControlAccessible(static_cast<MinimizeRecordingWindowView*>(object));
            });
        KitAccessibility::registerInterface(
            "velm::ClipboardTextIndicatorView", [](QObject* object) -> QAccessibleInterface* {
                return new ClipboardChipAccessible(static_cast<ClipboardTextIndicatorView*>(object));
            });
        KitAccessibility::registerInterface("velm::ModeSwitchView", [](QObject* object) -> QAccessibleInterface* {
            return new ModeSwitchAccessible(static_cast<ModeSwitchView*>(object));
        });
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace RecordingControlsAccessibility

} // namespace velm
