#include "ui/kit/BackdropBlur.h"

#include "ui/kit/SeparableGaussianBlur.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QMoveEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velm {

QImage gaussianBlurred(const QImage& image, qreal radius)
{
    if (!(radius > 0) || image.isNull())
        return image;
    // Qt's blur is only reachable as an effect: blur through a one-item scene.
    // Blurred in device pixels: a pixmap keeps the image's pixel ratio, and
    // the scene would draw it at half its size on a screen of ratio 2.
    QImage devicePixels = image;
    devicePixels.setDevicePixelRatio(1);
    QGraphicsScene scene;
    auto* item = scene.addPixmap(QPixmap::fromImage(devicePixels));
    auto* blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(radius * 2); // Qt's radius is about twice the Gaussian sigma-based one
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(blur);
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        scene.render(&p, QRectF(), QRectF(0, 0, image.width(), image.height()));
    }
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

namespace {

/// True when this widget or one between it and its window was hidden: a
/// picture taken now is never shown, and showing again takes a new one.
bool hiddenInItsWindow(const QWidget* widget)
{
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget())
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return true;
    return false;
}

/// A blur whose radius on a copy shrunk by the factor is still at least
/// this many pixels looks as the full-size blur does once drawn back
/// smoothly; a narrower one would show the shrinking.
constexpr qreal kShrunkRadius = 2;
constexpr int kMostShrinking = 4;

int shrinkingFor(qreal deviceRadius)
{
    return std::clamp(int(deviceRadius / kShrunkRadius), 1, kMostShrinking);
}

/// The sigma to blur a copy shrunk by `factor` with for a blur of `sigma`
/// at full size: the shrinking into blocks and the smooth stretch back
/// spread the picture as a Gaussian of variance factor² / 4 does (in full
/// pixels), which the shrunk blur leaves out.
qreal shrunkSigma(qreal sigma, int factor)
{
    return std::sqrt(std::max<qreal>(0, sigma * sigma / (factor * factor) - 0.25));
}

/// Transparent pixels around a shrunk copy, so that stretching it back
/// blends its edge pixels with transparency rather than repeating them.
constexpr int kShrunkMargin = 1;

/// `image` (premultiplied) shrunk by `factor` in device pixels: each pixel
/// the rounded mean of a factor-square block, where pixels past the
/// image's edge count as transparent; kShrunkMargin transparent pixels around.
QImage shrunkWithMargin(const QImage& image, int factor)
{
    const int width = (image.width() + factor - 1) / factor;
    const int height = (image.height() + factor - 1) / factor;
    QImage out(width + 2 * kShrunkMargin, height + 2 * kShrunkMargin, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    const QImage in = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int area = factor * factor;
    std::vector<quint32> sums(std::size_t(width) * 4);
    for (int by = 0; by < height; ++by) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = by * factor; y < std::min((by + 1) * factor, in.height()); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(in.constScanLine(y));
            for (int bx = 0; bx < width; ++bx) {
                quint32* sum = &sums[std::size_t(bx) * 4];
                for (int x = bx * factor; x < std::min((bx + 1) * factor, in.width()); ++x) {
                    const QRgb pixel = row[x];
                    sum[0] += qAlpha(pixel);
                    sum[1] += qRed(pixel);
                    sum[2] += qGreen(pixel);
                    sum[3] += qBlue(pixel);
                }
            }
        }
        auto* outRow = reinterpret_cast<QRgb*>(out.scanLine(by + kShrunkMargin)) + kShrunkMargin;
        const auto mean = [area](quint32 sum) { return int((sum + quint32(area) / 2) / quint32(area)); };
        for (int bx = 0; bx < width; ++bx) {
            const quint32* sum = &sums[std::size_t(bx) * 4];
            outRow[bx] = qRgba(mean(sum[1]), mean(sum[2]), mean(sum[3]), mean(sum[0]));
        }
    }
    return out;
}

} // namespace

BackdropBlur::BackdropBlur(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BackdropBlur::setRadius(qreal radius)
{
    m_radius = std::isfinite(radius) && radius > 0 ? radius : 0;
    update();
}

void BackdropBlur::refreshBackdrop()
{
    QWidget* window = m_source ? m_source.data() : this->window();
    if (window == this || m_grabbing)
        return;
    const qreal dpr = devicePixelRatioF();
    QImage behind(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    behind.setDevicePixelRatio(dpr);
    behind.fill(Qt::transparent);
    // Rendered with this widget left out (its paint does nothing meanwhile).
    m_grabbing = true;
    const QPoint origin =
        window->isAncestorOf(this) ? mapTo(window, QPoint(0, 0)) : window->mapFromGlobal(mapToGlobal(QPoint(0, 0)));
    window->render(&behind, QPoint(), QRegion(QRect(origin, size())),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    m_grabbing = false;
    // Rows arriving below, a repaint or a relayout often leave the strip's
    // part of the window as it was: the blur already made of it stands.
    if (behind.devicePixelRatio() == m_behind.devicePixelRatio() && behind == m_behind)
        return;
    m_behind = behind;
    m_shrunk = QImage();
    m_shrinking = 1;
    m_blurredRadius = -1;
    ++m_version;
    update();
}

void BackdropBlur::refreshBackdropIfShown()
{
    if (!hiddenInItsWindow(this))
        refreshBackdrop();
}

void BackdropBlur::setBackdropSource(QWidget* source)
{
    m_source = source;
    refreshBackdropIfShown();
}

void BackdropBlur::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshBackdrop();
}

void BackdropBlur::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshBackdropIfShown();
}

void BackdropBlur::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Setting the geometry tells of a move even to where it stood: the same
    // part lies behind, and a resize takes its own picture.
    if (event->pos() != event->oldPos())
        refreshBackdropIfShown();
}

void BackdropBlur::paintEvent(QPaintEvent*)
{
    if (m_grabbing || m_behind.isNull())
        return;
    if (m_blurredRadius != m_radius) {
        // A wide blur at full size costs many frames: blur a shrunk copy
        // (kept while the picture stays) and draw it back stretched.
        const qreal deviceRadius = m_radius * m_behind.devicePixelRatio();
        const int shrinking = shrinkingFor(deviceRadius);
        // The last blur's memory freed first, for the new one to take over:
        // fresh pages cost more than the blur itself.
        m_blurred = QImage();
        if (shrinking == 1) {
            m_blurred = separableGaussianBlurred(m_behind, deviceRadius);
            m_blurredBlock = 1;
            m_blurredMargin = 0;
        } else {
            if (m_shrunk.isNull() || m_shrinking != shrinking) {
                m_shrunk = shrunkWithMargin(m_behind, shrinking);
                m_shrinking = shrinking;
            }
            m_blurred = separableGaussianBlurred(m_shrunk, shrunkSigma(deviceRadius, shrinking));
            m_blurredBlock = shrinking;
            m_blurredMargin = kShrunkMargin;
        }
        m_blurredRadius = m_radius;
    }
    QPainter p(this);
    if (m_blurredBlock == 1) {
        p.drawImage(QPoint(0, 0), m_blurred);
    } else {
        // Each shrunk pixel back over the block it was made of; the margin
        // lies outside, where the stretch fades the edges into transparency
        // as the full-size blur does.
        const qreal block = m_blurredBlock / m_behind.devicePixelRatio();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(-m_blurredMargin, -m_blurredMargin) * block, QSizeF(m_blurred.size()) * block),
                    m_blurred);
    }
}

} // namespace velm
