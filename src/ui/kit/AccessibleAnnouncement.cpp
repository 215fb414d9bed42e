#include "ui/kit/AccessibleAnnouncement.h"

#include "ui/kit/AccessibleAnnouncer.h"

#include <QAccessible>

#include <utility>

namespace velm::AccessibleAnnouncement {

namespace {
Observer& observer()
{
    static Observer watching;
    return watching;
}
} // namespace

void announce(AccessibleAnnouncer* carrier, const QString& text)
{
    if (!carrier || text.isEmpty())
        return;
    carrier->setAccessibleName(text);
    // Screen readers speak a notification when it comes to show; the carrier
    // widget never shows on its own, so the event is sent here, once.
    QAccessibleEvent shown(carrier, QAccessible::ObjectShow);
    if (observer())
        observer()(shown);
    QAccessible::updateAccessibility(&shown);
}

AccessibleAnnouncer* makeAnnouncer(QWidget* parent)
{
    return new AccessibleAnnouncer(parent);
}

void setObserver(Observer watching)
{
    observer() = std::move(watching);
}

} // namespace velm::AccessibleAnnouncement
