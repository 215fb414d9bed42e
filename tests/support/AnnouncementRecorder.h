#pragma once

#include "ui/kit/AccessibleAnnouncement.h"

#include <QAccessible>
#include <QStringList>

namespace velm::test {

/// Collects the text of every announcement made while it lives: the name a
/// screen reader reads from the notification that comes to show.
struct AnnouncementRecorder {
    QStringList alerts;
    int otherEvents = 0;

    AnnouncementRecorder()
    {
        AccessibleAnnouncement::setObserver([this](QAccessibleEvent& event) {
            QAccessibleInterface* object = event.accessibleInterface();
            if (event.type() == QAccessible::ObjectShow && object && object->role() == QAccessible::Notification)
                alerts << object->text(QAccessible::Name);
            else
                ++otherEvents;
        });
    }
    ~AnnouncementRecorder() { AccessibleAnnouncement::setObserver(nullptr); }
    AnnouncementRecorder(const AnnouncementRecorder&) = delete;
    AnnouncementRecorder& operator=(const AnnouncementRecorder&) = delete;
};

} // namespace velm::test
