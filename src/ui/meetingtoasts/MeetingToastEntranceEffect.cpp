/*
 * Plays the toast's entrance and exit as a graphics effect on the live widget, so each draw takes
 * its picture from the source itself. The setters store their value and ask for a redraw; draw()
 * then paints nothing, the plain source over its shadows, or a blurred and scaled layer, depending
 * on progress.
 */
#include "ui/meetingtoasts/MeetingToastEntranceEffect.h"

#include "ui/kit/BackdropBlur.h"
#include "ui/meetingtoasts/MeetingToastSurface.h"

#include <QPainter>

#include <algorithm>

namespace velm {

namespace {

constexpr qreal kHiddenScale = 0.96;
constexpr qreal kHiddenOffset = 12;
constexpr qreal kHiddenBlur = 4;

} // namespace

MeetingToastEntranceEffect::MeetingToastEntranceEffect(QObject* parent) : QGraphicsEffect(parent) {}

void MeetingToastEntranceEffect::setProgress(qreal progress)
{
    m_progress = std::clamp(progress, 0.0, 1.0);
    update();
}

void MeetingToastEntranceEffect::setReduceMotion(bool on)
{
    m_reduceMotion = on;
    update();
}

void MeetingToastEntranceEffect::setCard(const QRectF& card, ColorScheme scheme, bool shadows)
{
    m_card = card;
    m_scheme = scheme;
    m_shadows = shadows;
    updateBoundingRect();
    update();
}

// Covers the furthest state whatever the progress, so the bounds need no update while the card
// moves. The top gets 12 points more for the travel and 8 for the blur.
QRectF MeetingToastEntranceEffect::boundingRectFor(const QRectF& rect) const
{
    using namespace MeetingToastSurface;
    return rect.adjusted(-kShadowSide, -kShadowTop - kHiddenOffset - kHiddenBlur * 2, kShadowSide,
                         kShadowBottom + kHiddenBlur * 2);
}

void MeetingToastEntranceEffect::paintShadows(QPainter& painter, qreal scale) const
{
    // The card is empty until setCard gives it a size, and has no shadow until then.
    if (!m_shadows || m_card.isEmpty())
        return;
    using namespace MeetingToastSurface;
    const QImage shadow = shadowImage(m_card.size(), m_scheme, scale);
    painter.drawImage(m_card.topLeft() - QPointF(kShadowSide, kShadowTop), shadow);
}

void MeetingToastEntranceEffect::draw(QPainter* painter)
{
    if (m_progress <= 0)
        return;
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // At rest the source is drawn directly, without the cost of a layer or any resampling.
    if (m_progress >= 1) {
        paintShadows(*painter, scale);
        drawSource(painter);
        return;
    }
    const qreal hidden = 1 - m_progress;
    const qreal blur = m_reduceMotion ? 0 : kHiddenBlur * hidden;
    const qreal cardScale = m_reduceMotion ? 1 : kHiddenScale + (1 - kHiddenScale) * m_progress;
    const qreal offset = m_reduceMotion ? 0 : -kHiddenOffset * hidden;

    QPoint origin;
    // The padding makes the pixmap as large as the effect's bounds, leaving room for the shadows;
    // origin receives its top-left corner in logical coordinates.
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (source.isNull())
        return;
    QImage layer(source.size(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(source.devicePixelRatio());
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        // Moves the layer's corner to origin, so the card's rectangle can be used in the source's
        // own coordinates.
        layerPainter.translate(-origin);
        paintShadows(layerPainter, source.devicePixelRatio());
        layerPainter.drawPixmap(origin, source);
    }
    if (blur > 0.05) {
        const qreal ratio = layer.devicePixelRatio();
        layer = gaussianBlurred(layer, blur * ratio);
        layer.setDevicePixelRatio(ratio);
    }
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Multiplied, so an opacity already set on the painter is kept.
    painter->setOpacity(painter->opacity() * m_progress);
    const QPointF anchor(m_card.center().x(), m_card.top());
    painter->translate(0, offset);
    painter->translate(anchor);
    painter->scale(cardScale, cardScale);
    painter->translate(-anchor);
    painter->drawImage(QPointF(origin), layer);
    painter->restore();
}

} // namespace velm
