/*
 * Presents a tour scene to assistive technologies as one image. The base class takes the name from
 * the widget and sends description queries through a virtual method, so a scene overrides that
 * method to tell what it shows. The toast scene composes its text from the live card at each query
 * and stores nothing.
 */
#include "ui/tour/scenes/ToastDesktopAccessible.h"

#include "ui/meetingtoasts/MeetingToastModel.h"
#include "ui/meetingtoasts/MeetingToastPresenterView.h"
#include "ui/meetingtoasts/MeetingToastView.h"
#include "ui/tour/scenes/ToastDesktop.h"

#include <QCoreApplication>

namespace velm {

TourPictureAccessible::TourPictureAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}

QString TourPictureAccessible::text(QAccessible::Text type) const
{
    switch (type) {
    case QAccessible::Name: return widget()->accessibleName();
    case QAccessible::Description: return description();
    default: return QAccessibleWidget::text(type);
    }
}

QAccessible::State TourPictureAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    // Both bits are cleared whatever the widget reports, so the picture is not announced as a
    // focus stop.
    s.focusable = false;
    s.focused = false;
    return s;
}

QString TourPictureAccessible::description() const
{
    return widget()->accessibleDescription();
}

ToastDesktopAccessible::ToastDesktopAccessible(QWidget* widget) : TourPictureAccessible(widget) {}

QString ToastDesktopAccessible::description() const
{
    auto* scene = qobject_cast<ToastDesktop*>(widget());
    // A hidden toast gives an empty description; the scene announces a description change when
    // visibility flips, so readers ask again.
    if (!scene || !scene->toast().isVisible())
        return {};
    const MeetingToastView& card = scene->presenter().card();
    QString shown = card.accessibleHeading();
    // Heading "A" with detail "B" reads "A. B"; without detail the heading stands alone, with no
    // stray full stop.
    if (const QString detail = card.accessibleDescription(); !detail.isEmpty())
        shown += QStringLiteral(". ") + detail;
    return QCoreApplication::translate("velm::ToastDesktopAccessible", "A meeting toast on the desktop: %1").arg(shown);
}

} // namespace velm
