/*
 * Draws a template's icon and a chevron on a glass capsule whose look mixes hover, press, an open
 * menu and a busy summary. Hover comes from the enter and leave events; the owner tells the rest
 * through setTemplate, setMenuOpen and setHeld. The setters hand targets to helper objects, whose
 * changed signals bring the repaints, and paintEvent reads their current values. Dimming follows
 * the busy flag and not isEnabled, so an owner can enable the button again while it stays dimmed.
 */
#include "ui/meeting/toolbar/MeetingTemplateButton.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/GlassCapsule.h"
#include "ui/kit/GlassPress.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/toolbar/MeetingEasedValue.h"
#include "ui/meeting/toolbar/MeetingHoverFade.h"
#include "ui/meeting/toolbar/MeetingTemplateMenu.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace velm {

// Hover, emphasis and opacity get the same clock, so a caller that supplies one times them
// together; the press takes none.
MeetingTemplateButton::MeetingTemplateButton(QWidget* parent, std::function<double()> clock)
    : ButtonBase(parent), m_press(new GlassPress(this)), m_hover(new MeetingHoverFade(this, clock)),
      m_emphasis(new MeetingEasedValue(0, kMenuEmphasisMs, TimingCurves::cubic(0.215, 0.61, 0.355, 1), this, clock)),
      m_opacity(new MeetingEasedValue(1, kBusyFadeMs, TimingCurves::cubic(0.215, 0.61, 0.355, 1), this, clock))
{
    connect(m_emphasis, &MeetingEasedValue::changed, this, qOverload<>(&QWidget::update));
    connect(m_opacity, &MeetingEasedValue::changed, this, qOverload<>(&QWidget::update));
    KitAccessibility::install();
    setFocusPolicy(Qt::TabFocus);
    KitFocusRing::attach(this);
    connect(m_press, &GlassPress::changed, this, qOverload<>(&QWidget::update));
    connect(m_hover, &MeetingHoverFade::changed, this, qOverload<>(&QWidget::update));
    setFixedSize(sizeHint());
    // The icon is already the default one, so this call sets the accessible name, the tooltip and
    // the enabled state.
    setTemplate(m_icon, tr("Summary"), false);
}

void MeetingTemplateButton::setTemplate(const QString& icon, const QString& name, bool busy)
{
    // Only the icon is drawn from these; the rest repaints on its own change.
    const bool iconChanged = icon != m_icon;
    m_icon = icon;
    KitAccessibility::setName(this, MeetingTemplateMenu::accessibleName(name));
    setToolTip(MeetingTemplateMenu::toolTip(name, busy));
    setEnabled(!busy);
    m_opacity->setTarget(busy ? kBusyOpacity : 1.0);
    if (iconChanged)
        update();
}

void MeetingTemplateButton::setMenuOpen(bool open)
{
    // A repeated value stops here, so assistive technology is not told of a change that did not
    // happen.
    if (open == m_menuOpen)
        return;
    m_menuOpen = open;
    m_emphasis->setTarget(open ? 1 : 0);
    update();
    // In a state change event the bits name the states that changed, not their new values, so both
    // are set on opening and on closing.
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    KitAccessibility::notifyStateChanged(this, changed);
}

void MeetingTemplateButton::setHeld(bool held)
{
    m_press->setPressed(held);
}

qreal MeetingTemplateButton::menuEmphasis() const
{
    return m_emphasis->value();
}

qreal MeetingTemplateButton::contentOpacity() const
{
    return m_opacity->value();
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
    // The capsule follows the stronger of hover and menu and stays lit when the pointer leaves an
    // open menu. The ink below follows hover alone.
    const qreal emphasis = std::max(hover, m_emphasis->value());
    const GlassCapsule capsule{emphasis > 0};
    const qreal enabled = m_opacity->value();
    painter.setOpacity(enabled * (0.92 + 0.08 * emphasis));
    capsule.paint(painter, box, scheme);
    painter.setOpacity(enabled);
    QColor ink = MeetingStyle::color(MeetingStyle::Color::ink, scheme);
    ink.setAlphaF(float(0.68 + (0.88 - 0.68) * hover));
    // In the 46 point width the icon spans 8 to 21 and the chevron 29 to 38, which leaves 8 points
    // between them and at either end.
    SymbolIcons::paint(painter, QRectF(8, (height() - 13) / 2.0, 13, 13), m_icon, ink);
    SymbolIcons::paint(painter, QRectF(29, (height() - 9) / 2.0, 9, 9), QStringLiteral("chevron.up.chevron.down"), ink);
    m_press->end(painter, continuousRoundedRect(box, box.height() / 2));
}

void MeetingTemplateButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Unlike click(), this shows the button down for a moment, and clicked is sent only after
        // that.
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
