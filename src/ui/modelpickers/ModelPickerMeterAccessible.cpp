/*
 * Presents a meter to assistive technologies as a progress bar, reading label and value from the
 * widget at each call, so no copy can go stale.
 */
#include "ui/modelpickers/ModelPickerMeterAccessible.h"

#include "ui/modelpickers/ModelPickerCards.h"

#include <QCoreApplication>

namespace velm {

ModelPickerMeterAccessible::ModelPickerMeterAccessible(ModelPickerMeter* meter)
    : QAccessibleWidget(meter, QAccessible::ProgressBar)
{
}

ModelPickerMeter* ModelPickerMeterAccessible::meter() const
{
    return static_cast<ModelPickerMeter*>(widget());
}

QString ModelPickerMeterAccessible::text(QAccessible::Text t) const
{
    // A name the owner set wins over the label, through the base class below.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return meter()->label();
    if (t == QAccessible::Value)
        return QCoreApplication::translate("ModelPickerMeter", "%1 of 10").arg(meter()->value());
    return QAccessibleWidget::text(t);
}

void* ModelPickerMeterAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The value interface is a second base, so its address can differ from this; the cast adjusts
    // it before the type is lost.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QVariant ModelPickerMeterAccessible::currentValue() const
{
    return meter()->value();
}

} // namespace velm
