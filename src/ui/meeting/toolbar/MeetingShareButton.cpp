/*
 * Draws the word on a glass capsule and turns pointer, press and keyboard input into repaints and
 * clicks. Hover comes in through the enter and leave events and the press through the button's own
 * pressed and released signals; two helper objects hold these states and ask for a repaint by
 * their changed signals. paintEvent then reads the hover value, isDown and the enabled state
 * together.
 */
#include "ui/meeting/toolbar/MeetingShareButton.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/GlassCapsule.h"
#include "ui/kit/GlassPress.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/toolbar/MeetingHoverFade.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace velm {

MeetingShareButton::MeetingShareButton(QWidget* parent)
    : ButtonBase(parent), m_press(new GlassPress(this)), m_hover(new MeetingHoverFade(this))
{
    KitAccessibility::install();
    setFocusPolicy(Qt::TabFocus);
    setText(tr("Share"));
    setAccessibleName(tr("Share summary"));
    setToolTip(tr("Share summary"));
    // sizeHint measures text(), so the label has to be set before this line.
    setFixedSize(sizeHint());
    KitFocusRing::attach(this);
    connect(m_press, &GlassPress::changed, this, qOverload<>(&QWidget::update));
    connect(m_hover, &MeetingHoverFade::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::pressed, m_press, [this] { m_press->setPressed(true); });
    connect(this, &QAbstractButton::released, m_press, [this] { m_press->setPressed(false); });
}

QFont MeetingShareButton::labelFont() const
{
    QFont label = font();
    label.setPixelSize(13);
    label.setWeight(QFont::Normal);
    return label;
}

QSize MeetingShareButton::sizeHint() const
{
    const qreal advance = QFontMetricsF(labelFont()).horizontalAdvance(text());
    // The word gets 24 points of room, rounded up so that it is not cut: an advance of 34.2 gives
    // a width of 59.
    return {int(std::ceil(advance + 24)), 28};
}

bool MeetingShareButton::isHovered() const
{
    return m_hover->isHovered();
}

void MeetingShareButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal hover = m_hover->value();
    const bool held = isDown();
    const GlassCapsule capsule{hover > 0 || held};
    const qreal enabled = isEnabled() ? 1.0 : 0.4;
    m_press->begin(painter, box);
    // The capsule goes from 0.92 at rest to 1 under the pointer, and a held button skips the ramp.
    // Disabled and at rest it is 0.4 × 0.92 = 0.368.
    painter.setOpacity(enabled * (held ? 1.0 : 0.92 + 0.08 * hover));
    capsule.paint(painter, box, scheme);
    // The word takes the enabled factor alone; hover shows in its ink instead, with an alpha of
    // 0.78 halfway.
    painter.setOpacity(enabled);
    QColor ink = MeetingStyle::color(MeetingStyle::Color::ink, scheme);
    ink.setAlphaF(float(0.68 + (0.88 - 0.68) * hover));
    painter.setPen(ink);
    painter.setFont(labelFont());
    // The word sits one point above the capsule's centre.
    painter.drawText(box.translated(0, -1), Qt::AlignCenter | Qt::TextSingleLine, text());
    m_press->end(painter, continuousRoundedRect(box, box.height() / 2));
}

void MeetingShareButton::enterEvent(QEnterEvent* event)
{
    m_hover->setHovered(true);
    QAbstractButton::enterEvent(event);
}

void MeetingShareButton::leaveEvent(QEvent* event)
{
    m_hover->setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void MeetingShareButton::keyPressEvent(QKeyEvent* event)
{
    // Returning here keeps the base class from handling the same key as well. click() does nothing
    // on a disabled button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void MeetingShareButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

} // namespace velm
