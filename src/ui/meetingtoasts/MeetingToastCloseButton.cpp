/*
 * Draws a round close button whose visibility follows the reveal value and whose glyph darkens or
 * brightens under the pointer. Enter and leave events start one shared animation, which feeds the
 * hover amount into paintEvent by way of update(). Clicks are tested against the larger circle,
 * apart from what is painted.
 */
#include "ui/meetingtoasts/MeetingToastCloseButton.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/ReducedMotion.h"

#include <QCoreApplication>
#include <QPainter>
#include <QVariantAnimation>

namespace velm {

MeetingToastCloseButton::MeetingToastCloseButton(const QString& help, QWidget* parent)
    : ButtonBase(parent), m_hoverAnimation(new QVariantAnimation(this))
{
    setFixedSize(kHitDiameter, kHitDiameter);
    setCursor(Qt::PointingHandCursor);
    KitFocusRing::attach(this);
    setToolTip(help);
    // Without help text a screen reader would have no name for a button that shows only a glyph.
    setAccessibleName(help.isEmpty() ? QCoreApplication::translate("MeetingToast", "Dismiss") : help);
    m_hoverAnimation->setDuration(150);
    m_hoverAnimation->setEasingCurve(TimingCurves::revealEaseOut());
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hoverAmount = value.toReal();
        update();
    });
}

void MeetingToastCloseButton::setReveal(qreal reveal)
{
    m_reveal = std::clamp(reveal, 0.0, 1.0);
    update();
}

bool MeetingToastCloseButton::hitButton(const QPoint& position) const
{
    // QRectF gives the true centre (20, 20), where the integer QRect would round to (19, 19). A
    // press at (34, 34) counts, as 196 + 196 = 392 is within 400; one at (35, 35) gives 450 and
    // misses.
    const QPointF offset = QPointF(position) - QRectF(rect()).center();
    return offset.x() * offset.x() + offset.y() * offset.y() <= (kHitDiameter / 2.0) * (kHitDiameter / 2.0);
}

void MeetingToastCloseButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    animateHover(true);
}

void MeetingToastCloseButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    animateHover(false);
}

void MeetingToastCloseButton::animateHover(bool hovering)
{
    m_hovering = hovering;
    m_hoverAnimation->stop();
    // Starting from the present amount keeps the glyph from jumping when the pointer turns back
    // halfway through a fade.
    m_hoverAnimation->setStartValue(m_hoverAmount);
    m_hoverAnimation->setEndValue(hovering ? 1.0 : 0.0);
    m_hoverAnimation->start();
}

void MeetingToastCloseButton::paintEvent(QPaintEvent*)
{
    if (m_reveal <= 0)
        return;
    const ColorScheme scheme = colorSchemeOf(palette());
    const bool dark = scheme == ColorScheme::dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_reveal);
    const QPointF centre = QRectF(rect()).center();
    // At reveal 0.5 the scale is 0.925, and 0.888 while pressed. The press still shrinks the
    // button under reduced motion.
    qreal scale = ReducedMotion::shared().isOn() ? 1.0 : 0.85 + 0.15 * m_reveal;
    if (isDown())
        scale *= 0.96;
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    const QRectF circle(centre.x() - kDrawnDiameter / 2.0, centre.y() - kDrawnDiameter / 2.0, kDrawnDiameter,
                        kDrawnDiameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? QColor::fromRgbF(0.24f, 0.24f, 0.24f) : QColor(Qt::white));
    painter.drawEllipse(circle);
    painter.setPen(QPen(blackAt(dark ? 0.45 : 0.14), 1));
    painter.setBrush(Qt::NoBrush);
    // Half the pen's width inwards, so the outline stays within the filled circle.
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    const qreal opacity = 0.55 + (0.85 - 0.55) * m_hoverAmount;
    const QColor glyph = dark ? whiteAt(opacity) : blackAt(opacity);
    SymbolIcons::paint(painter, QRectF(centre.x() - 5, centre.y() - 5, 10, 10), QStringLiteral("xmark"), glyph);
}

} // namespace velm
