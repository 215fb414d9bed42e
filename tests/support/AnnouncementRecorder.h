#pragma once

#include "ui/kit/AccessibleAnnouncement.h"

#include <QAccessible>
#include <QStringList>

namespace velm::test {

/// Collects the text of every accessible alert announced while it lives:
/// the name an assistive technology reads from the event's object.
struct AnnouncementRecorder {
    QStringList alerts;
    int otherEvents = 0;

    AnnouncementRecorder()
    {
        AccessibleAnnouncement::setObserver([this](QAccessibleEvent& event) {
            QAccessibleInterface* object = event.accessibleInterface();
            if (event.type() == QAccessible::Alert && object)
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
