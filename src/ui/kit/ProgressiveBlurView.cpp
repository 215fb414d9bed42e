#include "ui/kit/ProgressiveBlurView.h"

#include "util/FreedMemory.h"

#include <QPainter>

#include <cmath>

namespace velm {

ProgressiveBlurView::ProgressiveBlurView(qreal maxRadius, int layerCount, QWidget* parent)
    : BackdropBlur(parent), m_picture(maxRadius, layerCount), m_rest(new QTimer(this))
{
    // The working memory pays off only while pictures follow each other (a
    // scroll); a page at rest does not keep megabytes for a next one.
    m_rest->setSingleShot(true);
    m_rest->setInterval(kRestMs);
    connect(m_rest, &QTimer::timeout, this, &ProgressiveBlurView::releaseAtRest);
}

void ProgressiveBlurView::releaseAtRest()
{
    m_picture.releaseWorkingMemory();
    FreedMemory::returnToSystem();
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
    // Laid out once per picture: a repaint for any other reason reuses it.
    if (m_composedVersion != backdropVersion() || m_composed.size() != behind.size()) {
        m_composed = m_picture.compose(behind);
        m_composedVersion = backdropVersion();
        m_rest->start();
    }
    QPainter(this).drawImage(QPoint(0, 0), m_composed);
}

} // namespace velm
