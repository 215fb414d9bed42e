/*
 * Presents the model, preset and device pickers to assistive technology as combo boxes whose
 * options are their children. Registration ties each widget class to a factory, which fills a
 * ComboPickerModel with closures over the live widget. ComboPickerAccessible asks those closures
 * on every request and keeps no copy of names, selection or open state, so there is nothing to
 * refresh when a picker changes. The meter is registered here too, with an interface class of its
 * own.
 */
#include "ui/modelpickers/ComboPickerAccessible.h"

#include "modes/ModeTypes.h"
#include "shell/StatusMenuSources.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/modelpickers/MicrophoneButton.h"
#include "ui/modelpickers/MicrophoneButtonState.h"
#include "ui/modelpickers/ModelPickerCards.h"
#include "ui/modelpickers/ModelPickerMeterAccessible.h"
#include "ui/modelpickers/VelmoAudioDevicePicker.h"
#include "ui/modelpickers/VelmoModelPicker.h"
#include "ui/modelpickers/VelmoPresetPicker.h"
#include "ui/panel/Panel.h"
#include "ui/recording/InputDeviceMenuModel.h"

#include <QCoreApplication>

namespace velm {

namespace {

// The cast is unchecked, so this may be registered for VelmoModelPicker only. The closures hold
// the bare pointer and are valid only as long as the picker lives.
QAccessibleInterface* makeModelPicker(QObject* object)
{
    auto* picker = static_cast<VelmoModelPicker*>(object);
    ComboPickerModel model;
    model.value = [picker] {
        const std::optional<Model> shown = picker->shownModel();
        return shown ? shown->name : QString();
    };
    // Name and value are the same here: a picker without an accessible name of its own is
    // announced by the model it shows.
    model.fallbackName = model.value;
    model.isOpen = [picker] { return picker->isOpen(); };
    model.open = [picker] { picker->openPanel(); };
    model.optionCount = [picker] { return int(picker->models().size()); };
    model.optionName = [picker](int i) { return picker->models().at(i).name; };
    // Compares ids, so two models with the same name aren't both reported as selected.
    model.optionSelected = [picker](int i) { return picker->models().at(i).id == picker->selection(); };
    model.choose = [picker](int i) { picker->setSelection(picker->models().at(i).id); };
    return new ComboPickerAccessible(picker, std::move(model));
}

QAccessibleInterface* makePresetPicker(QObject* object)
{
    auto* picker = static_cast<VelmoPresetPicker*>(object);
    ComboPickerModel model;
    model.value = [picker] { return picker->selection() ? ModeTypes::displayName(*picker->selection()) : QString(); };
    model.fallbackName = [picker] { return picker->labelText(); };
    model.isOpen = [picker] { return picker->isOpen(); };
    model.open = [picker] { picker->openPanel(); };
    // The offered presets are the same for every picker, so this closure and the one for names
    // capture nothing.
    model.optionCount = [] { return int(VelmoPresetPicker::offeredPresets().size()); };
    model.optionName = [](int i) { return ModeTypes::displayName(VelmoPresetPicker::offeredPresets().at(i)); };
    // With no preset chosen the selection is empty and equals none of the offered ones, so no
    // option is selected.
    model.optionSelected = [picker](int i) { return picker->selection() == VelmoPresetPicker::offeredPresets().at(i); };
    model.choose = [picker](int i) { picker->choose(VelmoPresetPicker::offeredPresets().at(i)); };
    return new ComboPickerAccessible(picker, std::move(model));
}

/// The device rows of the input-device menu, shared by both device pickers.
void describeDevices(ComboPickerModel& model, InputDeviceMenuModel& menu, std::function<void(const QString&)> select)
{
    // The closures keep a reference to the menu, which must therefore outlive them. Both isOpen
    // and open are left for the calling factory to set, as the two widgets differ there.
    model.value = [&menu] { return menu.buttonLabel().text; };
    model.fallbackName = [] { return QCoreApplication::translate("MicrophoneButton", "Microphone"); };
    model.optionCount = [&menu] { return int(menu.rows().size()); };
    model.optionName = [&menu](int i) { return menu.rows().at(size_t(i)).label; };
    model.optionSelected = [&menu](int i) { return menu.rows().at(size_t(i)).selected; };
    // Hands over the row's option, not the label that is read out.
    model.choose = [&menu, select = std::move(select)](int i) { select(menu.rows().at(size_t(i)).option); };
}

QAccessibleInterface* makeAudioDevicePicker(QObject* object)
{
    auto* picker = static_cast<VelmoAudioDevicePicker*>(object);
    ComboPickerModel model;
    describeDevices(model, picker->menu(), [picker](const QString& option) { picker->select(option); });
    // A missing panel counts as closed.
    model.isOpen = [picker] { return picker->panel() && picker->panel()->isVisible(); };
    model.open = [picker] { picker->open(); };
    return new ComboPickerAccessible(picker, std::move(model));
}

QAccessibleInterface* makeMicrophoneButton(QObject* object)
{
    auto* button = static_cast<MicrophoneButton*>(object);
    ComboPickerModel model;
    describeDevices(model, button->menu(), [button](const QString& option) { button->select(option); });
    // Unlike the audio device picker, this asks the button's state instead of its panel.
    model.isOpen = [button] { return button->state().isPanelOpen(); };
    model.open = [button] { button->open(); };
    return new ComboPickerAccessible(button, std::move(model));
}

QAccessibleInterface* makeMeter(QObject* object)
{
    return new ModelPickerMeterAccessible(static_cast<ModelPickerMeter*>(object));
}

} // namespace

// May be called repeatedly: the static's initializer runs once, so each factory is registered a
// single time.
void registerModelPickerAccessibility()
{
    static const bool registered = [] {
        // The name comes from the meta-object, so it includes the namespace, as in
        // velm::VelmoModelPicker, and follows a renamed class.
        KitAccessibility::registerInterface(VelmoModelPicker::staticMetaObject.className(), &makeModelPicker);
        KitAccessibility::registerInterface(VelmoPresetPicker::staticMetaObject.className(), &makePresetPicker);
        KitAccessibility::registerInterface(VelmoAudioDevicePicker::staticMetaObject.className(),
                                            &makeAudioDevicePicker);
        KitAccessibility::registerInterface(MicrophoneButton::staticMetaObject.className(), &makeMicrophoneButton);
        KitAccessibility::registerInterface(ModelPickerMeter::staticMetaObject.className(), &makeMeter);
        return true;
    }();
    Q_UNUSED(registered);
}

// Every closure in `model` is called without a check, so a factory has to set them all.
ComboPickerAccessible::ComboPickerAccessible(QWidget* picker, ComboPickerModel model)
    : QAccessibleWidget(picker, QAccessible::ComboBox), m_model(std::move(model))
{
}

// Open and closed are reported as exact opposites, read from the picker at the time of the
// request.
QAccessible::State ComboPickerAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = m_model.isOpen();
    s.collapsed = !s.expanded;
    s.hasPopup = true;
    // The button takes the keyboard focus through its circle or itself.
    s.focusable = s.focusable || widget()->isEnabled();
    return s;
}

QString ComboPickerAccessible::text(QAccessible::Text t) const
{
    // The value comes from the closures in every case, while a name set on the widget wins over
    // the fallback. Other texts are left to the base class.
    if (t == QAccessible::Value)
        return m_model.value();
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return m_model.fallbackName();
    return QAccessibleWidget::text(t);
}

// Counts the options, open or not, in place of the child widgets that QAccessibleWidget would
// report.
int ComboPickerAccessible::childCount() const
{
    return itemCount();
}

QAccessibleInterface* ComboPickerAccessible::child(int index) const
{
    // child() is const in Qt's interface, but the item list needs a mutable parent to hand out.
    auto* self = const_cast<ComboPickerAccessible*>(this);
    return m_items.item(self, self, index);
}

int ComboPickerAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return m_items.indexOf(child);
}

// A disabled picker offers neither press nor show menu, matching the check in doAction().
QStringList ComboPickerAccessible::actionNames() const
{
    QStringList names;
    if (widget()->isEnabled())
        names << pressAction() << showMenuAction();
    return names + QAccessibleWidget::actionNames();
}

void ComboPickerAccessible::doAction(const QString& actionName)
{
    if ((actionName == pressAction() || actionName == showMenuAction()) && widget()->isEnabled()) {
        // Both actions only open. On an open picker they do nothing, and the return below keeps
        // the base class from handling them as well.
        if (!m_model.isOpen())
            m_model.open();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

int ComboPickerAccessible::itemCount() const
{
    return m_model.optionCount();
}

QString ComboPickerAccessible::itemName(int index) const
{
    return m_model.optionName(index);
}

// The index must be in range, because the closures behind optionSelected don't check it.
QAccessible::State ComboPickerAccessible::itemState(int index) const
{
    QAccessible::State s;
    s.selectable = true;
    s.selected = m_model.optionSelected(index);
    s.disabled = !widget()->isEnabled();
    // Listed, not drawn, while the panel is closed.
    s.invisible = true;
    return s;
}

// Options have no place of their own on the screen, so each reports the picker's rectangle.
QRect ComboPickerAccessible::itemRect(int) const
{
    return rect();
}

QStringList ComboPickerAccessible::itemActions(int index) const
{
    if (itemState(index).disabled)
        return {};
    return {QAccessibleActionInterface::pressAction()};
}

// Checks the index again because the list may have shrunk since the item was handed out: index 2
// of three options does nothing once two are left. The action name is ignored, as press is the
// only one offered.
void ComboPickerAccessible::doItemAction(int index, const QString&)
{
    if (index >= 0 && index < itemCount())
        m_model.choose(index);
}

} // namespace velm
