#include "ui/dialogs/WarningCardEffect.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

/// Blur levels are drawn in quarter-point steps, each computed once for a
/// picture of the card.
constexpr qreal kBlurStep = 0.25;

QImage blurred(const QImage& source, qreal radiusPixels)
{
    // Qt's blur is only reachable as an effect: one item in a scene.
    // Device pixels one to one; changing the ratio of the shared picture
    // would copy it first.
    const QImage devicePixels(source.constBits(), source.width(), source.height(), source.bytesPerLine(),
                              source.format());
    QGraphicsScene scene;
    auto* item = scene.addPixmap(QPixmap::fromImage(devicePixels));
    auto* blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(radiusPixels);
    blur->setBlurHints(QGraphicsBlurEffect::PerformanceHint);
    item->setGraphicsEffect(blur);
    QImage result(devicePixels.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        scene.render(&painter, QRectF(), QRectF(0, 0, result.width(), result.height()));
    }
    result.setDevicePixelRatio(source.devicePixelRatio());
    return result;
}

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
        auto found = m_blurred.constFind(level);
        if (found == m_blurred.constEnd())
            found = m_blurred.insert(level, blurred(m_source, blur * ratio * 2));
        image = *found;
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
