/*
 * Exposes ScrubberWaveform to Qt's accessibility as a slider. The factory creates an interface
 * when Qt asks for one by class name; reads come straight from the widget, and changes go through
 * its seekTo and stepBy, the same path as the keyboard.
 */
#include "ui/meeting/ScrubberWaveformAccessible.h"

#include "ui/meeting/ScrubberWaveform.h"

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

QAccessibleInterface* scrubberWaveformFactory(const QString& className, QObject* object)
{
    // The name must match the meta-object's, namespace included. For others, null lets Qt try
    // further factories.
    if (className == QLatin1String("velm::ScrubberWaveform") && object && object->isWidgetType())
        return new ScrubberWaveformAccessible(static_cast<ScrubberWaveform*>(object));
    return nullptr;
}

} // namespace

ScrubberWaveformAccessible::ScrubberWaveformAccessible(ScrubberWaveform* waveform)
    : QAccessibleWidget(waveform, QAccessible::Slider)
{
}

void ScrubberWaveformAccessible::installFactory()
{
    // The static's initialiser runs once, so the call from each waveform's constructor registers a
    // single factory.
    static const bool installed = [] {
        QAccessible::installFactory(scrubberWaveformFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

ScrubberWaveform* ScrubberWaveformAccessible::waveform() const
{
    return static_cast<ScrubberWaveform*>(widget());
}

void* ScrubberWaveformAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Qt finds the value methods through this cast; without it the slider would have no readable
    // or settable value.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString ScrubberWaveformAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value && !waveform()->valueText().isEmpty())
        return waveform()->valueText();
    return QAccessibleWidget::text(t);
}

QVariant ScrubberWaveformAccessible::currentValue() const
{
    const double progress = waveform()->progress();
    return std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
}

void ScrubberWaveformAccessible::setCurrentValue(const QVariant& value)
{
    bool ok = false;
    const double fraction = value.toDouble(&ok);
    // Values that don't convert to a number are ignored; 1.5 is clamped to 1 by seekTo.
    if (ok)
        waveform()->seekTo(fraction);
}

QVariant ScrubberWaveformAccessible::minimumStepSize() const
{
    return waveform()->keyStep();
}

QStringList ScrubberWaveformAccessible::actionNames() const
{
    return {increaseAction(), decreaseAction()};
}

void ScrubberWaveformAccessible::doAction(const QString& actionName)
{
    if (actionName == increaseAction())
        waveform()->stepBy(1);
    else if (actionName == decreaseAction())
        waveform()->stepBy(-1);
}

} // namespace velm
