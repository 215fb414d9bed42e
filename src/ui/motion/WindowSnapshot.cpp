/*
 * Paints a window's content into an image without needing it on screen. It picks the widget to
 * draw, works out the pixel size and renders into a transparent image. Only when the image or its
 * painter cannot be set up is the picture grabbed from the screen instead.
 */
#include "ui/motion/WindowSnapshot.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace velm::WindowSnapshot {

namespace {

bool isBackdrop(const QWidget* widget)
{
    return widget->property(kMaterialBackdropProperty).toBool();
}

QImage serverImage(QWidget* target, QSize pixels)
{
    QWidget* window = target->window();
    if (!window->isVisible() || !window->windowHandle())
        return {};
    QScreen* screen = window->screen();
    if (!screen)
        return {};
    // The grab takes its rectangle relative to the window, so the target's place inside the window
    // has to be worked out first.
    const QPoint offset = target->mapTo(window, QPoint(0, 0));
    const QPixmap grabbed =
        screen->grabWindow(window->winId(), offset.x(), offset.y(), target->width(), target->height());
    if (grabbed.isNull())
        return {};
    // The grabbed pixmap need not have the size asked for, so it is stretched to exactly that
    // size.
    return grabbed.toImage().scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

std::optional<QSize> pixelSize(QSizeF points, qreal scale)
{
    const double width = points.width() * scale;
    const double height = points.height() * scale;
    // Written as negated comparisons so that NaN is refused too. A size of 100.5 by 40 at scale
    // 1.5 gives 150.75 by 60 and is cut to 150 by 60.
    if (!(width >= 1) || !(height >= 1))
        return std::nullopt;
    return QSize(int(std::trunc(width)), int(std::trunc(height)));
}

QWidget* captureTarget(QWidget* window)
{
    if (!window)
        return nullptr;
    const auto children = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (!child->isWindow() && !isBackdrop(child))
            return child;
    }
    if (!isBackdrop(window))
        return window;
    // Reached only when the window and each of its embedded children are backdrops: then the first
    // such child is better than nothing.
    for (QWidget* child : children) {
        if (!child->isWindow())
            return child;
    }
    return nullptr;
}

QImage capture(QWidget* window, std::optional<qreal> scale)
{
    QWidget* target = captureTarget(window);
    if (!target)
        return {};
    const qreal resolved = scale.value_or(window->devicePixelRatioF());
    const auto pixels = pixelSize(QSizeF(target->size()), resolved);
    if (!pixels)
        return {};

    QImage image(*pixels, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return serverImage(target, *pixels).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // With the ratio set the painter works in points: at scale 2 a widget 200 points wide fills
    // 400 pixels.
    image.setDevicePixelRatio(resolved);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is changed again and returned.
        QPainter painter(&image);
        if (!painter.isActive())
            return serverImage(target, *pixels).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        // Only what the widget and its children draw; no window background.
        target->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    // Callers get a plain pixel image whose logical size equals its pixel size.
    image.setDevicePixelRatio(1);
    return image;
}

} // namespace velm::WindowSnapshot
