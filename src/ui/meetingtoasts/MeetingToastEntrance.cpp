/*
 * Paints a toast card in three states: nothing at progress 0, only shadows at 1, and a moving
 * picture between them. The picture comes from takeSnapshot, which has to run before the movement
 * is painted. Shadows and picture are joined in one layer, which is then blurred, moved, scaled
 * and faded as a whole.
 */
#include "ui/meetingtoasts/MeetingToastEntrance.h"

#include "ui/kit/BackdropBlur.h"
#include "ui/meetingtoasts/MeetingToastSurface.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace velm {

namespace {

constexpr qreal kHiddenScale = 0.96;
constexpr qreal kHiddenOffset = 12;
constexpr qreal kHiddenBlur = 4;

void paintShadows(QPainter& painter, const QRectF& card, ColorScheme scheme, qreal scale)
{
    using namespace MeetingToastSurface;
    // The shadow image begins left of and above the card by these margins, so the shift lines it
    // up with the card.
    painter.drawImage(card.topLeft() - QPointF(kShadowSide, kShadowTop), shadowImage(card.size(), scheme, scale));
}

} // namespace

void MeetingToastEntrance::setProgress(qreal progress)
{
    m_progress = std::clamp(progress, 0.0, 1.0);
}

void MeetingToastEntrance::takeSnapshot(QWidget& region)
{
    const qreal ratio = region.devicePixelRatioF();
    // Sized in device pixels: a region of 100 by 50 at ratio 2 needs 200 by 100. The ratio set
    // next lets render() go on working in logical units.
    QImage image((QSizeF(region.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent); // only the card and its button: the corners stay see-through
    region.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    m_snapshot = image;
}

void MeetingToastEntrance::paint(QPainter& painter, const QRectF& region, const QRectF& card, ColorScheme scheme,
                                 bool shadows) const
{
    if (m_progress <= 0)
        return;
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (m_progress >= 1) {
        if (shadows)
            paintShadows(painter, card, scheme, scale);
        return; // the live card draws itself over the shadows
    }
    // Without a picture the shadows are left out too, so they don't move around an empty place.
    if (m_snapshot.isNull())
        return;
    const qreal hidden = 1 - m_progress;
    // Halfway, at progress 0.5, the blur is 2, the scale 0.98 and the offset 6 points upwards.
    const qreal blur = m_reduceMotion ? 0 : kHiddenBlur * hidden;
    const qreal cardScale = m_reduceMotion ? 1 : kHiddenScale + (1 - kHiddenScale) * m_progress;
    const qreal offset = m_reduceMotion ? 0 : -kHiddenOffset * hidden;

    // Shadows and card as one layer, with room for the shadows and the blur.
    using namespace MeetingToastSurface;
    const qreal margin = kHiddenBlur * 2;
    const QRectF layerRect =
        region.adjusted(-kShadowSide - margin, -kShadowTop - margin, kShadowSide + margin, kShadowBottom + margin);
    const qreal ratio = m_snapshot.devicePixelRatio();
    QImage layer((layerRect.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        layerPainter.translate(-layerRect.topLeft());
        if (shadows)
            paintShadows(layerPainter, card, scheme, ratio);
        layerPainter.drawImage(region.topLeft(), m_snapshot);
    }
    // Below this the blur is skipped, which happens once progress passes 0.9875. The radius is
    // scaled by the ratio because the layer is made of device pixels.
    if (blur > 0.05) {
        layer = gaussianBlurred(layer, blur * ratio);
        layer.setDevicePixelRatio(ratio);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(painter.opacity() * m_progress);
    // Scaling around the card's top centre keeps that point fixed apart from the offset.
    const QPointF anchor(card.center().x(), card.top());
    painter.translate(0, offset);
    painter.translate(anchor);
    painter.scale(cardScale, cardScale);
    painter.translate(-anchor);
    painter.drawImage(layerRect.topLeft(), layer);
    painter.restore();
}

} // namespace velm
