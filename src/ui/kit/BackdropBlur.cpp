#include "ui/kit/BackdropBlur.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>

#include <cmath>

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
    refreshBackdropIfShown();
}

void BackdropBlur::paintEvent(QPaintEvent*)
{
    if (m_grabbing || m_behind.isNull())
        return;
    if (m_blurredRadius != m_radius) {
        m_blurred = gaussianBlurred(m_behind, m_radius * m_behind.devicePixelRatio());
        m_blurredRadius = m_radius;
    }
    QPainter p(this);
    p.drawImage(QPoint(0, 0), m_blurred);
}

} // namespace velm
