/*
 * Cross-fades one symbol into another by driving a single progress value from 0 to 1 with a
 * spring. setSymbol() moves the shown symbol to m_previous and starts the spring, whose values
 * reach the owner through changed(). paint() then draws the old symbol at the current progress and
 * the new one at the remainder, both from cached sharp and blurred pictures. A non-empty
 * m_previous is what marks a swap as running, so whatever ends a swap has to clear it.
 */
#include "ui/meeting/share/ShareGlyphSwap.h"

#include "ui/kit/BackdropBlur.h"
#include "ui/kit/PaintTargetScale.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/motion/SpringAnimation.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {
// Room around the symbol for the blur to spread into.
constexpr qreal kPadPoints = 8;
} // namespace

ShareGlyphSwap::ShareGlyphSwap(QString symbol, QObject* parent)
    : QObject(parent), m_symbol(std::move(symbol)), m_spring(new SpringAnimation(0.32, 0.72, this))
{
    m_spring->setStartValue(0.0);
    m_spring->setEndValue(1.0);
    connect(m_spring, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        emit changed();
    });
    // The end is set exactly to 1 and the old symbol dropped here; until m_previous is cleared,
    // paint() keeps treating the swap as running.
    connect(m_spring, &QAbstractAnimation::finished, this, [this] {
        m_progress = 1;
        m_previous.clear();
        emit changed();
    });
}

void ShareGlyphSwap::setSymbol(const QString& symbol, bool reduceMotion)
{
    if (symbol == m_symbol)
        return;
    // Stopped before the fields are written, so an earlier run cannot feed its values into the new
    // swap. A change in mid-swap drops the older outgoing symbol and makes the arriving one the
    // outgoing one.
    m_spring->stop();
    if (reduceMotion) {
        m_previous.clear();
        m_symbol = symbol;
        m_progress = 1;
        emit changed();
        return;
    }
    m_previous = m_symbol;
    m_symbol = symbol;
    m_progress = 0;
    m_spring->startSpring();
    emit changed();
}

bool ShareGlyphSwap::isSwapping() const
{
    return !m_previous.isEmpty();
}

void ShareGlyphSwap::setProgress(qreal progress)
{
    // Without the stop, the spring's next value would overwrite this one. A value below 1
    // therefore holds the swap at that point; 1 ends it, as the spring's own finish would.
    m_spring->stop();
    m_progress = std::clamp(progress, 0.0, 1.0);
    if (m_progress >= 1)
        m_previous.clear();
    emit changed();
}

// The returned reference points into the hash, so use it before the next call, which may insert
// and move the entries.
const ShareGlyphSwap::Pictures& ShareGlyphSwap::pictures(const QString& symbol, const QColor& color, qreal scale)
{
    const QString key = symbol + QLatin1Char('|') + QString::number(color.rgba(), 16) + QLatin1Char('|') +
                        QString::number(scale, 'f', 3);
    if (const auto found = m_cache.constFind(key); found != m_cache.constEnd())
        return *found;
    // The side is 14 + 2 * 8 = 30 points in whole pixels, rounded up: 60 at scale 2, 38 at scale
    // 1.25.
    const int side = int(std::ceil((kSymbolPoints + 2 * kPadPoints) * scale));
    QImage sharp(side, side, QImage::Format_ARGB32_Premultiplied);
    sharp.fill(Qt::transparent);
    {
        // Coordinates here are raw pixels, because the device pixel ratio is set only after
        // blurring. The inner scope ends the painter before the picture is read again.
        QPainter painter(&sharp);
        const QImage symbolImage = SymbolIcons::image(symbol, kSymbolPoints, color, scale);
        const qreal origin = kPadPoints * scale;
        painter.drawImage(QRectF(origin, origin, kSymbolPoints * scale, kSymbolPoints * scale), symbolImage);
    }
    Pictures made{sharp, gaussianBlurred(sharp, kBlurPoints * scale)};
    made.sharp.setDevicePixelRatio(scale);
    made.blurred.setDevicePixelRatio(scale);
    return *m_cache.insert(key, made);
}

void ShareGlyphSwap::paintSymbol(QPainter& painter, const QRectF& frame, const QString& symbol, const QColor& color,
                                 qreal swapAmount, qreal scale)
{
    // swapAmount 0: in place; 1: half size, fully blurred, invisible.
    const qreal opacity = std::clamp(1.0 - swapAmount, 0.0, 1.0);
    if (opacity <= 0)
        return;
    const Pictures& made = pictures(symbol, color, scale);
    // The size includes the padding, so it runs from 30 points down to 15 and may reach past the
    // frame. At swapAmount 0.5 it is 22.5 points, and the sharp and blurred pictures are each
    // drawn at 0.5 * 0.5 = 0.25 opacity.
    const qreal size = (kSymbolPoints + 2 * kPadPoints) * (1.0 - (1.0 - kSwapScale) * swapAmount);
    const QRectF target(frame.center() - QPointF(size / 2, size / 2), QSizeF(size, size));
    const qreal blur = std::clamp(swapAmount, 0.0, 1.0);
    // The caller's opacity is multiplied in and put back, so a symbol can be painted inside a
    // fade.
    const qreal before = painter.opacity();
    if (blur < 1) {
        painter.setOpacity(before * opacity * (1 - blur));
        painter.drawImage(target, made.sharp);
    }
    if (blur > 0) {
        painter.setOpacity(before * opacity * blur);
        painter.drawImage(target, made.blurred);
    }
    painter.setOpacity(before);
}

void ShareGlyphSwap::paint(QPainter& painter, const QRectF& frame, const QColor& color)
{
    const qreal scale = paintTargetScale(painter);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The spring overshoots; the picture never grows past its size.
    const qreal progress = std::clamp(m_progress, 0.0, 1.0);
    if (isSwapping())
        paintSymbol(painter, frame, m_previous, color, progress, scale);
    paintSymbol(painter, frame, m_symbol, color, 1.0 - progress, scale);
    painter.restore();
}

} // namespace velm
