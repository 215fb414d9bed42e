#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

class VelmoToggleSwitch;

/// The switch at the end of a settings row (the row supplies the title).
/// `toggled` follows every change of the value, a click's or code's.
class ConfigurationToggle : public WidgetBase {
    Q_OBJECT
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY toggled)
public:
    static constexpr int kHeight = 22;
    explicit ConfigurationToggle(bool value = false, QWidget* parent = nullptr);
    bool value() const;
    void setValue(bool value);
    VelmoToggleSwitch* toggleSwitch() const { return m_switch; }

signals:
    void toggled(bool value);

private:
    VelmoToggleSwitch* m_switch;
};

/// The hairline between two rows of a card: white (dark) or black (light)
/// at 10 %, half a point high, 4 points of room above and below.
class ConfigurationDivider : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kLineHeight = 0.5;
    static constexpr int kPadding = 4;
    explicit ConfigurationDivider(QWidget* parent = nullptr);
    QColor lineColor() const;
    QSize sizeHint() const override { return QSize(0, 2 * kPadding + 1); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velm
