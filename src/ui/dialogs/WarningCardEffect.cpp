#include "ui/dialogs/WarningCardEffect.h"

#include "ui/kit/SeparableGaussianBlur.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace velm {

namespace {

/// Blur levels come in quarter-point steps. Only a few are blurred, once
/// for a picture of the card: the others mix the two kept next to them. A
/// blur changes the look most at its start, so one is kept early on.
constexpr qreal kBlurStep = 0.25;
constexpr int kKeptLevels[] = {0, 3, 8}; // 0, 0.75 and 2 points; 0 is the card itself

} // namespace

WarningCardEffect::WarningCardEffect(QObject* parent) : QGraphicsEffect(parent) {}

void WarningCardEffect::setShown(qreal shown)
{
    m_shown = std::clamp(shown, 0.0, 1.0);
    // At rest or hidden the card may change; the next motion takes it anew.
    if (m_shown >= 1 || m_shown <= 0) {
        m_source = QImage();
        m_faded = QImage();
    }
    update();
}

void WarningCardEffect::retakeCard()
{
    m_source = QImage();
    update();
}

void WarningCardEffect::setReducedMotion(bool reduced)
{
    m_reducedMotion = reduced;
    update();
}

void WarningCardEffect::sourceChanged(ChangeFlags flags)
{
    m_source = QImage();
    m_blurredSource = QImage();
    m_blurred.clear();
    QGraphicsEffect::sourceChanged(flags);
}

void WarningCardEffect::draw(QPainter* painter)
{
    if (m_shown >= 1) {
        drawSource(painter);
        return;
    }
    if (m_shown <= 0)
        return;
    if (m_source.isNull() || m_sourceScale != painter->device()->devicePixelRatioF()) {
        // Taken once per motion: the card does not change while it moves.
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &m_sourceOffset, QGraphicsEffect::NoPad);
        if (source.isNull())
            return;
        m_source = source.toImage();
        m_sourceScale = painter->device()->devicePixelRatioF();
        // The levels stay good while the card looks the same (the same
        // warning shown again, an exit after its entrance); any change of
        // text, size, theme or scale makes them anew.
        if (m_source != m_blurredSource || m_source.devicePixelRatio() != m_blurredSource.devicePixelRatio()) {
            m_blurred.clear();
            m_blurredSource = m_source;
        }
    }
    const QPoint offset = m_sourceOffset;
    const qreal ratio = m_source.devicePixelRatio();
    QImage image = m_source;
    const qreal blur = m_reducedMotion ? 0 : std::round(kHiddenBlur * (1 - m_shown) / kBlurStep) * kBlurStep;
    if (blur > 0) {
        const int level = int(std::lround(blur / kBlurStep));
        const auto kept = [&](int keptLevel) -> const QImage& {
            if (keptLevel == 0)
                return m_source;
            auto found = m_blurred.constFind(keptLevel);
            if (found == m_blurred.constEnd())
                found = m_blurred.insert(keptLevel, separableGaussianBlurred(m_source, keptLevel * kBlurStep * ratio));
            return *found;
        };
        int above = 1;
        while (above < int(std::size(kKeptLevels)) - 1 && kKeptLevels[above] < level)
            ++above;
        const int lower = kKeptLevels[above - 1];
        const int upper = kKeptLevels[above];
        qreal between = qreal(level - lower) / (upper - lower);
        // The look of the blur the effect had (Qt's), whose half-point level
        // already softens as much as three-quarters of a point.
        if (lower == 0 && level > 1)
            between = 1;
        if (between >= 1) {
            image = kept(upper);
        } else {
            // The sharper picture with the softer over it: where the card is
            // opaque an exact mix, and near enough at its soft edge.
            image = kept(lower).copy();
            QPainter mix(&image);
            mix.setOpacity(between);
            mix.drawImage(QPointF(), kept(upper));
        }
    }
    // Qt blends a scaled picture with a constant opacity pixel by pixel at
    // several times the cost of a plain scaled blend; fading the picture
    // first, in one straight pass, gives the same pixels.
    if (m_faded.size() != image.size())
        m_faded = QImage(image.size(), QImage::Format_ARGB32_Premultiplied);
    m_faded.fill(Qt::transparent);
    {
        // The picture's pixels one to one, without the copy that changing
        // the ratio of a shared image makes.
        const QImage plain(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
        QPainter fade(&m_faded);
        fade.setOpacity(painter->opacity() * m_shown);
        fade.drawImage(0, 0, plain);
    }
    painter->save();
    painter->setOpacity(1);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRectF target(QPointF(offset), QSizeF(image.size()) / ratio);
    const qreal scale = m_reducedMotion ? 1 : kHiddenScale + (1 - kHiddenScale) * m_shown;
    const QPointF centre = target.center();
    painter->translate(centre);
    painter->scale(scale, scale);
    painter->translate(-centre);
    painter->drawImage(target, m_faded);
    painter->restore();
}

} // namespace velm
