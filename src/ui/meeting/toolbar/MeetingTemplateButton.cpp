#include "ui/meeting/toolbar/MeetingTemplateButton.h"

#include "ui/kit/GlassCapsule.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/toolbar/MeetingTemplateMenu.h"

#include <QKeyEvent>
#include <QPainter>

namespace velm {

MeetingTemplateButton::MeetingTemplateButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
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
    m_menuOpen = open;
    update();
}

void MeetingTemplateButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    const GlassCapsule capsule{m_hovered || m_menuOpen};
    painter.setOpacity(capsule.opacity() * (isEnabled() ? 1.0 : 0.45));
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    capsule.paint(painter, box, scheme);
    QColor ink = MeetingStyle::color(MeetingStyle::Color::ink, scheme);
    ink.setAlphaF(m_hovered ? 0.88f : 0.68f);
    SymbolIcons::paint(painter, QRectF(8, (height() - 13) / 2.0, 13, 13), m_icon, ink);
    SymbolIcons::paint(painter, QRectF(29, (height() - 9) / 2.0, 9, 9), QStringLiteral("chevron.up.chevron.down"),
                       ink);
    if (hasFocus()) {
        painter.setOpacity(1);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().highlight().color(), 1.5));
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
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
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MeetingTemplateButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace velm
