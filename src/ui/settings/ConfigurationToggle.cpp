/*
 * Wraps a switch for use in a settings row and paints the thin line between rows. The toggle keeps
 * no copy of the value: reads and writes go straight to the inner switch, whose toggled signal is
 * passed on as its own.
 */
#include "ui/settings/ConfigurationToggle.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/VelmoToggleSwitch.h"

#include <QHBoxLayout>
#include <QPainter>

namespace velm {

ConfigurationToggle::ConfigurationToggle(bool value, QWidget* parent) : WidgetBase(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_switch = new VelmoToggleSwitch(this);
    // Set before the signal is connected, so the initial value is not announced as a change.
    m_switch->setChecked(value);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    setFixedHeight(kHeight);
    connect(m_switch, &VelmoToggleSwitch::toggled, this, &ConfigurationToggle::toggled);
}

bool ConfigurationToggle::value() const
{
    return m_switch->isChecked();
}

void ConfigurationToggle::setValue(bool value)
{
    m_switch->setChecked(value);
}

ConfigurationDivider::ConfigurationDivider(QWidget* parent) : WidgetBase(parent)
{
    // 4 + 1 + 4 = 9 points: the half-point line starts at 4, inside the whole point reserved for
    // it.
    setFixedHeight(2 * kPadding + 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor ConfigurationDivider::lineColor() const
{
    return colorSchemeOf(palette()) == ColorScheme::dark ? whiteAt(0.1) : blackAt(0.1);
}

void ConfigurationDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRectF(0, kPadding, width(), kLineHeight), lineColor());
}

} // namespace velm
