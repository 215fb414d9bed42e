#pragma once

#include <QAccessibleWidget>

namespace velm {

class ScrubberWaveform;

/// The playback waveform for assistive technologies: a slider from 0 to 1
/// whose value is the played fraction, read out as the pill's time text;
/// setting the value or the increase and decrease actions seek.
class ScrubberWaveformAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ScrubberWaveformAccessible(ScrubberWaveform* waveform);

    /// Registers the interface for every playback waveform; once per process.
    static void installFactory();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override { return 1.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    ScrubberWaveform* waveform() const;
};

} // namespace velm
