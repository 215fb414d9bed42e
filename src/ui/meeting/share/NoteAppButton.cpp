/*
 * Draws a round button from a few pieces of state: hover, drop highlight, press progress, and
 * either an icon or a symbol. Press progress is a single number from 0 to 1 that an animation
 * moves, and both the circle's opacity and the shrinking are computed from it while painting. Each
 * change of state asks for a repaint, and clicks count only inside the circle.
 */
#include "ui/meeting/share/NoteAppButton.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"

#include <QPainter>
#include <QVariantAnimation>

namespace velm {

NoteAppButton::NoteAppButton(QWidget* parent) : ButtonBase(parent), m_press(new QVariantAnimation(this))
{
    KitAccessibility::install();
    setFixedSize(sizeHint());
    // Reached with Tab only; a click does not move the focus here.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    m_press->setDuration(kPressMilliseconds);
    m_press->setEasingCurve(TimingCurves::easeOut());
    connect(m_press, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_pressProgress = value.toReal();
        update();
    });
    // Qt also emits released when a held pointer leaves the button, and pressed when it returns,
    // so the shrinking follows the pointer.
    connect(this, &QAbstractButton::pressed, this, [this] { animatePress(true); });
    connect(this, &QAbstractButton::released, this, [this] { animatePress(false); });
    KitFocusRing::attach(this);
}

void NoteAppButton::setDestination(const MeetingNoteDestination& destination)
{
    m_icon = NoteAppIcon(destination);
    // paintEvent() prefers a symbol, so one left in place would hide the new icon.
    m_symbol.clear();
    update();
}

void NoteAppButton::setSymbol(const QString& symbolName)
{
    m_symbol = symbolName;
    m_icon = NoteAppIcon();
    update();
}

void NoteAppButton::setDropHighlighted(bool highlighted)
{
    if (m_dropHighlighted == highlighted)
        return;
    m_dropHighlighted = highlighted;
    update();
}

// Blends from the rest or hover opacity to the pressed one. Hovered and half pressed gives 0.09 +
// 0.03 * 0.5 = 0.105; fully pressed gives 0.12 with or without hover.
qreal NoteAppButton::circleAlpha() const
{
    const qreal rest = m_hovering ? kHoverAlpha : kRestAlpha;
    return rest + (kPressedAlpha - rest) * m_pressProgress;
}

QSize NoteAppButton::sizeHint() const
{
    return {int(kSide), int(kSide)};
}

void NoteAppButton::animatePress(bool pressed)
{
    m_press->stop();
    // Starts from the current progress, so reversing midway does not jump: released at 0.4, it
    // runs from 0.4 to 0, still over the full duration.
    m_press->setStartValue(m_pressProgress);
    m_press->setEndValue(pressed ? 1.0 : 0.0);
    m_press->start();
}

void NoteAppButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF bounds = QRectF(rect());
    if (m_dropHighlighted) {
        // Behind the button, unscaled by its press.
        QColor fill = palette().color(QPalette::Highlight);
        QColor line = fill;
        fill.setAlphaF(0.15f);
        line.setAlphaF(0.6f);
        painter.setPen(QPen(line, 1));
        painter.setBrush(fill);
        painter.drawEllipse(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    const qreal scale = 1 - (1 - kPressedScale) * m_pressProgress;
    // Scales about the centre; without the two translations the button would shrink towards its
    // top left corner.
    painter.translate(bounds.center());
    painter.scale(scale, scale);
    painter.translate(-bounds.center());

    QColor circle = palette().color(QPalette::WindowText);
    circle.setAlphaF(float(circleAlpha()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(circle);
    painter.drawEllipse(bounds);

    const ColorScheme scheme = colorSchemeOf(palette());
    if (!m_symbol.isEmpty()) {
        const QRectF square(bounds.center().x() - kSymbolSide / 2, bounds.center().y() - kSymbolSide / 2, kSymbolSide,
                            kSymbolSide);
        QColor ink = palette().color(QPalette::WindowText);
        ink.setAlphaF(0.5f);
        SymbolIcons::paint(painter, square, m_symbol, ink);
        return;
    }
    // Centred: in the 48-point button the 28-point icon starts at (10, 10).
    const QRectF frame(bounds.center().x() - kIconSide / 2, bounds.center().y() - kIconSide / 2, kIconSide, kIconSide);
    m_icon.paint(painter, frame, scheme);
}

void NoteAppButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NoteAppButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool NoteAppButton::hitButton(const QPoint& pos) const
{
    // A circular hit shape: the corners of the square take no clicks.
    const QPointF centre = QRectF(rect()).center();
    // Measures from the middle of the pixel. At (0, 0) the squared distance is 1104.5, above the
    // limit of 576, so it misses; (24, 0) gives 552.5 and hits.
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - centre;
    return d.x() * d.x() + d.y() * d.y() <= (kSide / 2) * (kSide / 2);
}

} // namespace velm
