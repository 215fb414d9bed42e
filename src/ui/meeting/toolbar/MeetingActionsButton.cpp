/*
 * Paints the round button from the press effect, the hover fade and the menu flag, and turns keys
 * into clicks. The press and hover objects ask for a repaint through their changed signals, while
 * setMenuOpen asks for its own. Held and hover states are set from outside through the setters.
 */
#include "ui/meeting/toolbar/MeetingActionsButton.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/GlassCapsule.h"
#include "ui/kit/GlassPress.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/toolbar/MeetingHoverFade.h"

#include <QKeyEvent>
#include <QPainter>

namespace velm {

MeetingActionsButton::MeetingActionsButton(QWidget* parent)
    : ButtonBase(parent), m_press(new GlassPress(this)), m_hover(new MeetingHoverFade(this))
{
    KitAccessibility::install();
    // Tab reaches the button, but a mouse click does not take the focus from where it is.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
    // The ring follows the circle, not the grown hit area around it.
    KitFocusRing::attach(this)->setShape(QMargins(kHitMargin, kHitMargin, kHitMargin, kHitMargin), std::nullopt);
    setAccessibleName(tr("More"));
    setToolTip(tr("More"));
    connect(m_press, &GlassPress::changed, this, qOverload<>(&QWidget::update));
    connect(m_hover, &MeetingHoverFade::changed, this, qOverload<>(&QWidget::update));
}

QRectF MeetingActionsButton::circleRect() const
{
    return QRectF(kHitMargin, kHitMargin, kCircle, kCircle);
}

void MeetingActionsButton::setMenuOpen(bool open)
{
    if (open == m_menuOpen)
        return;
    m_menuOpen = open;
    update();
    // These bits name the states that changed, not their new values. Expanded and collapsed flip
    // together, so both are set whether the menu opens or closes; m_menuOpen already holds the new
    // value by then.
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    KitAccessibility::notifyStateChanged(this, changed);
}

void MeetingActionsButton::setHeld(bool held)
{
    m_press->setPressed(held);
}

void MeetingActionsButton::setHovered(bool hovered)
{
    m_hover->setHovered(hovered);
}

bool MeetingActionsButton::isHovered() const
{
    return m_hover->isHovered();
}

void MeetingActionsButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    // Inset by half a point: the circle runs from 6.5 to 33.5, 27 wide, with its centre still at
    // 20.
    const QRectF circle = circleRect().adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal hover = m_hover->value();
    // begin and end enclose all the drawing and must stay paired on the same painter and circle.
    m_press->begin(painter, circle);
    const GlassCapsule capsule{hover > 0 || m_menuOpen};
    // The glass goes from 0.92 at rest through 0.96 at half the fade to 1; an open menu gives 1 at
    // once.
    painter.setOpacity(m_menuOpen ? 1.0 : 0.92 + 0.08 * hover);
    capsule.paint(painter, circle, scheme);
    painter.setOpacity(1);
    QColor ink = MeetingStyle::color(MeetingStyle::Color::ink, scheme);
    // Only the hover fade changes the ink, from 0.55 to 0.82; an open menu does not.
    ink.setAlphaF(float(0.55 + (0.82 - 0.55) * hover));
    const QRectF icon(circle.center() - QPointF(8, 8), QSizeF(16, 16));
    SymbolIcons::paint(painter, icon, QStringLiteral("ellipsis"), ink);
    m_press->end(painter, continuousRoundedRect(circle, circle.width() / 2));
}

void MeetingActionsButton::keyPressEvent(QKeyEvent* event)
{
    // Space is left to QAbstractButton. Down is caught here because the base class would use it to
    // move the focus.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Down) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace velm
