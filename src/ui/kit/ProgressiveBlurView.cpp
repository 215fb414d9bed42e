#include "ui/kit/ProgressiveBlurView.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace velm {

ProgressiveBlurView::ProgressiveBlurView(qreal maxRadius, int layerCount, QWidget* parent)
    : BackdropBlur(parent), m_maxRadius(maxRadius), m_layerCount(std::max(layerCount, 1))
{
}

std::vector<qreal> ProgressiveBlurView::layerRadii(qreal maxRadius, int layerCount)
{
    const int n = std::max(layerCount, 1);
    std::vector<qreal> radii;
    for (int i = 0; i < n; ++i)
        radii.push_back(maxRadius * (0.05 + 0.95 * std::pow(double(i + 1) / n, 2.2)));
    return radii;
}

std::array<qreal, 3> ProgressiveBlurView::maskLocations(int index, int layerCount)
{
    const double n = std::max(layerCount, 1);
    return {0.0, std::max(1 - (index + 1) / n, 0.0), 1 - index / n};
}

void ProgressiveBlurView::paintEvent(QPaintEvent*)
{
    const QImage& behind = backdropPicture();
    if (isTakingPicture() || behind.isNull() || height() <= 0)
        return;
    if (m_composedVersion == backdropVersion() && m_composed.size() == behind.size()) {
        QPainter(this).drawImage(QPoint(0, 0), m_composed);
        return;
    }
    m_composed = QImage(behind.size(), QImage::Format_ARGB32_Premultiplied);
    m_composed.setDevicePixelRatio(behind.devicePixelRatio());
    m_composed.fill(Qt::transparent);
    QPainter p(&m_composed);
    const qreal dpr = behind.devicePixelRatio();
    const auto radii = layerRadii(m_maxRadius, m_layerCount);
    for (int i = 0; i < m_layerCount; ++i) {
        QImage layer = gaussianBlurred(behind, radii[i] * dpr);
        const auto stops = maskLocations(i, m_layerCount);
        {
            // Keep the layer where its mask is opaque: from the top down.
            QPainter mask(&layer);
            mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            QLinearGradient gradient(0, 0, 0, height());
            gradient.setColorAt(stops[0], Qt::black);
            gradient.setColorAt(stops[1], Qt::black);
            gradient.setColorAt(std::max(stops[2], stops[1]), Qt::transparent);
            gradient.setColorAt(1, Qt::transparent);
            mask.fillRect(QRectF(0, 0, width(), height()), gradient);
        }
        p.drawImage(QPoint(0, 0), layer);
    }
    p.end();
    m_composedVersion = backdropVersion();
    QPainter(this).drawImage(QPoint(0, 0), m_composed);
}

} // namespace velm
