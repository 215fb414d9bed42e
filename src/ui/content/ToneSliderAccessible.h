#pragma once

#include <QAccessibleWidget>

namespace velm {

class ToneSlider;

/// The tone slider for assistive technologies: one adjustable element
/// labelled "Tone", whose value text comes from the slider's owner and
/// whose increase and decrease actions move one stop, clamped.
class ToneSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ToneSliderAccessible(ToneSlider* slider);

    /// Registers the interface for every tone slider; once per process.
    static void installFactory();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    ToneSlider* slider() const;
};

} // namespace velm
