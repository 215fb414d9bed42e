/*
 * Paints application icons looked up by name in a shared InstalledAppIconIndex, either one centred
 * icon or an overlapping row. Both widgets keep just the names and a reference to the index, so
 * the index has to outlive them. They ask for the icons anew on every paint and repaint on the
 * index's `changed` signal, which is how a changed icon reaches the screen.
 */
#include "ui/content/InstalledAppIcon.h"

#include "ui/content/InstalledAppIconIndex.h"

#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace velm {

namespace {

/// The icon's picture filling `side` points at `scale`, aspect fit.
QImage iconImage(const QIcon& icon, qreal side, qreal scale)
{
    // Rounded up so that a fractional scale loses no edge: 19 points at 1.25 are 23.75, so 24
    // pixels. At least one pixel, because a QImage without size is null and cannot be painted on.
    const int pixels = std::max(1, int(std::ceil(side * scale)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QPixmap pixmap = icon.pixmap(QSize(pixels, pixels));
    if (!pixmap.isNull()) {
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The icon may hand back another size than asked: a 48x32 picture in 24 pixels becomes
        // 24x16, placed 4 pixels down.
        const QSizeF fitted = QSizeF(pixmap.size()).scaled(QSizeF(pixels, pixels), Qt::KeepAspectRatio);
        p.drawPixmap(
            QRectF((pixels - fitted.width()) / 2, (pixels - fitted.height()) / 2, fitted.width(), fitted.height()),
            pixmap, QRectF(pixmap.rect()));
    }
    // Set last: the painting above counts in pixels, while callers paint on the result in points.
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace

InstalledAppIcon::InstalledAppIcon(InstalledAppIconIndex& index, QString name, QWidget* parent)
    : WidgetBase(parent), m_index(index), m_name(std::move(name))
{
    connect(&m_index, &InstalledAppIconIndex::changed, this, qOverload<>(&QWidget::update));
}

void InstalledAppIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const qreal side = std::min(width(), height());
    if (side <= 0)
        return;
    const qreal scale = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
    p.drawImage(square, iconImage(m_index.icon(m_name), side, scale));
}

// A size that is negative or not finite becomes 0, and the row then paints nothing. An overlap of
// 0 puts the icons side by side, 1 stacks them on one spot.
OverlappingAppIcons::OverlappingAppIcons(InstalledAppIconIndex& index, QStringList appNames, qreal iconSize,
                                         qreal overlap, QWidget* parent)
    : WidgetBase(parent), m_index(index), m_appNames(std::move(appNames)),
      m_iconSize(std::isfinite(iconSize) ? std::max<qreal>(0, iconSize) : 0),
      m_overlap(std::isfinite(overlap) ? overlap : 0)
{
    connect(&m_index, &InstalledAppIconIndex::changed, this, qOverload<>(&QWidget::update));
}

qreal OverlappingAppIcons::rowWidth(int count, qreal iconSize, qreal overlap)
{
    // Three icons of 20 points at overlap 0.25 take 2 x 15 + 20 = 50. Without the check, no icons
    // would still give 5.
    return count <= 0 ? 0 : (count - 1) * iconSize * (1 - overlap) + iconSize;
}

QSize OverlappingAppIcons::sizeHint() const
{
    return {int(std::ceil(rowWidth(int(m_appNames.size()), m_iconSize, m_overlap))), int(std::ceil(m_iconSize))};
}

void OverlappingAppIcons::paintEvent(QPaintEvent*)
{
    if (m_appNames.isEmpty() || m_iconSize <= 0)
        return;
    QPainter p(this);
    const qreal scale = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const qreal step = m_iconSize * (1 - m_overlap);
    // The first icon lies on top: paint from the last one back.
    for (qsizetype i = m_appNames.size() - 1; i >= 0; --i) {
        QImage layer = iconImage(m_index.icon(m_appNames[i]), m_iconSize, scale);
        if (i > 0) {
            // The shade darkens only the icon's own pixels.
            QPainter shade(&layer);
            // SourceAtop keeps the layer's alpha, so transparent corners stay transparent and no
            // dark square shows around the icon.
            shade.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            QLinearGradient gradient(QPointF(0, 0), QPointF(m_iconSize, 0));
            gradient.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.15f));
            gradient.setColorAt(1, Qt::transparent);
            shade.fillRect(QRectF(0, 0, m_iconSize, m_iconSize), gradient);
        }
        p.drawImage(QRectF(i * step, 0, m_iconSize, m_iconSize), layer);
    }
}

} // namespace velm
