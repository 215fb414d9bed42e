#pragma once

#include <QAccessibleWidget>

namespace velm {

class ModelPickerMeter;

/// A fact bar of the model hover card as a progress bar named by its fact
/// ("Speed") whose value is the bar's fill on the 0 to 10 scale.
class ModelPickerMeterAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ModelPickerMeterAccessible(ModelPickerMeter* meter);

    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 10; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    ModelPickerMeter* meter() const;
};

} // namespace velm
