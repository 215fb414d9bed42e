#include "ui/pickers/WindowCornerRadiusReader.h"

#include "ui/kit/DynamicRoundedCornerView.h"
#include "ui/kit/DynamicRoundedCornerWindow.h"

#include <QEvent>
#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace velm {

WindowCornerRadiusReader::WindowCornerRadiusReader(QWidget* view) : QObject(view), m_view(view)
{
    view->installEventFilter(this);
    scheduleRead();
}

qreal WindowCornerRadiusReader::readRadius(const QWidget* view)
{
    const QWidget* window = view ? view->window() : nullptr;
    // A view that is its own window is in none.
    if (!window || window == view)
        return kFallbackRadius;
    if (const auto* rounded = qobject_cast<const DynamicRoundedCornerWindow*>(window);
        rounded && rounded->containerView() && rounded->containerView()->cornerRadius() > 0)
        return rounded->containerView()->cornerRadius();
    // Frameless windows of our own may publish their radius as a property.
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        bool ok = false;
        const qreal radius = window->property("cornerRadius").toReal(&ok);
        if (ok && radius > 0)
            return radius;
    }
    return kFallbackRadius;
}

bool WindowCornerRadiusReader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) {
        // Show covers an ancestor moving the view into another window.
        if (event->type() == QEvent::ParentChange || m_view->window() != m_window)
            scheduleRead();
    }
    return false;
}

void WindowCornerRadiusReader::scheduleRead()
{
    QPointer<WindowCornerRadiusReader> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_view)
            return;
        self->m_window = self->m_view->window();
        self->write(readRadius(self->m_view));
    });
}

void WindowCornerRadiusReader::write(qreal radius)
{
    // NaN on either side counts as a change.
    if (!std::isnan(radius) && !std::isnan(m_radius) && radius == m_radius)
        return;
    m_radius = radius;
    emit radiusChanged(radius);
}

} // namespace velm
