#include "ui/meeting/toolbar/MeetingTemplateButton.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/GlassCapsule.h"
#include "ui/kit/GlassPress.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/toolbar/MeetingHoverFade.h"
#include "ui/meeting/toolbar/MeetingTemplateMenu.h"

#include <QKeyEvent>
#include <QPainter>

namespace velm {

MeetingTemplateButton::MeetingTemplateButton(QWidget* parent)
    : QAbstractButton(parent), m_press(new GlassPress(this)), m_hover(new MeetingHoverFade(this))
{
    KitAccessibility::install();
    setFocusPolicy(Qt::TabFocus);
    KitFocusRing::attach(this);
    connect(m_press, &GlassPress::changed, this, qOverload<>(&QWidget::update));
    connect(m_hover, &MeetingHoverFade::changed, this, qOverload<>(&QWidget::update));
    setFixedSize(sizeHint());
    setTemplate(m_icon, tr("Summary"), false);
}

void MeetingTemplateButton::setTemplate(const QString& icon, const QString& name, bool busy)
{
    m_icon = icon;
    setAccessibleName(MeetingTemplateMenu::accessibleName(name));
    setToolTip(MeetingTemplateMenu::toolTip(name, busy));
    setEnabled(!busy);
    update();
}

void MeetingTemplateButton::setMenuOpen(bool open)
{
    if (open == m_menuOpen)
        return;
    m_menuOpen = open;
    update();
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    KitAccessibility::notifyStateChanged(this, changed);
}

void MeetingTemplateButton::setHeld(bool held)
{
    m_press->setPressed(held);
}

bool MeetingTemplateButton::isHovered() const
{
    return m_hover->isHovered();
}

void MeetingTemplateButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    const qreal hover = m_hover->value();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    m_press->begin(painter, box);
    const GlassCapsule capsule{hover > 0 || m_menuOpen};
    const qreal enabled = isEnabled() ? 1.0 : 0.45;
    painter.setOpacity(enabled * (m_menuOpen ? 1.0 : 0.92 + 0.08 * hover));
    capsule.paint(painter, box, scheme);
    painter.setOpacity(enabled);
    QColor ink = MeetingStyle::color(MeetingStyle::Color::ink, scheme);
    ink.setAlphaF(float(0.68 + (0.88 - 0.68) * hover));
    SymbolIcons::paint(painter, QRectF(8, (height() - 13) / 2.0, 13, 13), m_icon, ink);
    SymbolIcons::paint(painter, QRectF(29, (height() - 9) / 2.0, 9, 9), QStringLiteral("chevron.up.chevron.down"), ink);
    m_press->end(painter, continuousRoundedRect(box, box.height() / 2));
}

void MeetingTemplateButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void MeetingTemplateButton::enterEvent(QEnterEvent* event)
{
    m_hover->setHovered(true);
    QAbstractButton::enterEvent(event);
}

void MeetingTemplateButton::leaveEvent(QEvent* event)
{
    m_hover->setHovered(false);
    QAbstractButton::leaveEvent(event);
}

} // namespace velm
