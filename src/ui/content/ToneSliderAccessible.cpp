/*
 * Exposes a tone slider to assistive technologies through Qt's accessibility framework. Once the
 * factory is installed, Qt calls it to build an adapter for a slider. The adapter keeps no copy of
 * the value: reads go straight to the slider, and writes become single-stop moves on it, whether
 * they arrive as a value or as a named action.
 */
#include "ui/content/ToneSliderAccessible.h"

#include "ui/content/ToneSlider.h"

#include <algorithm>

namespace velm {

namespace {

QAccessibleInterface* toneSliderFactory(const QString& className, QObject* object)
{
    // The widget check comes before the static_cast, which verifies nothing itself.
    if (className == QLatin1String("velm::ToneSlider") && object && object->isWidgetType())
        return new ToneSliderAccessible(static_cast<ToneSlider*>(object));
    // Null tells Qt that this factory does not handle the class, so it goes on looking.
    return nullptr;
}

} // namespace

ToneSliderAccessible::ToneSliderAccessible(ToneSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

void ToneSliderAccessible::installFactory()
{
    // A function-local static is initialised once, so repeated calls do not register the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(toneSliderFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

ToneSlider* ToneSliderAccessible::slider() const
{
    return static_cast<ToneSlider*>(widget());
}

void* ToneSliderAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast to the value base must happen before the pointer becomes void*, since that base
    // sits at its own offset in the object.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString ToneSliderAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return QObject::tr("Tone");
    if (t == QAccessible::Value)
        return slider()->accessibilityValueText();
    return QAccessibleWidget::text(t);
}

QVariant ToneSliderAccessible::currentValue() const
{
    return slider()->selectedIndex();
}

void ToneSliderAccessible::setCurrentValue(const QVariant& value)
{
    // Only whole steps, like the adjustable action.
    if (!slider()->isUsable())
        return;
    // The usability check above guarantees at least 2 stops, so the upper bound is never below 0,
    // which std::clamp requires. With 5 stops, a value of 9 becomes 4, and from stop 1 that takes
    // three increments.
    const int target = std::clamp(value.toInt(), 0, slider()->stopCount() - 1);
    for (int steps = target - slider()->selectedIndex(); steps > 0; --steps)
        slider()->increment();
    for (int steps = slider()->selectedIndex() - target; steps > 0; --steps)
        slider()->decrement();
}

QVariant ToneSliderAccessible::maximumValue() const
{
    // Without stops the maximum is 0, not -1, so it never falls below the minimum.
    return std::max(0, slider()->stopCount() - 1);
}

QVariant ToneSliderAccessible::minimumValue() const
{
    return 0;
}

QVariant ToneSliderAccessible::minimumStepSize() const
{
    return 1;
}

QStringList ToneSliderAccessible::actionNames() const
{
    return {increaseAction(), decreaseAction()};
}

void ToneSliderAccessible::doAction(const QString& actionName)
{
    if (actionName == increaseAction())
        slider()->increment();
    else if (actionName == decreaseAction())
        slider()->decrement();
}

} // namespace velm
