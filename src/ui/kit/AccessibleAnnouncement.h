#pragma once

#include <QString>

#include <functional>

class QAccessibleEvent;
class QWidget;

namespace velm {

class AccessibleAnnouncer;

/// Changes of state a user must hear (a recording starts or stops, a
/// dictation fails, an agent asks something), told to assistive technologies
/// through a notification object that shows with the text. Qt's bridge to
/// the desktop's accessibility bus drops alert events, so an alert alone
/// would never be heard. Main thread only.
namespace AccessibleAnnouncement {

/// Names `carrier` with `text` and tells assistive technologies once that it
/// shows; empty text sends nothing. Qt delivers the event only while
/// assistive technologies listen (`QAccessible::isActive()`).
void announce(AccessibleAnnouncer* carrier, const QString& text);

/// The carrier of `parent`'s announcements, a child of it.
AccessibleAnnouncer* makeAnnouncer(QWidget* parent);

/// Sees every announcement's event before Qt is handed it, listening or not.
/// Qt drops events while nothing listens and offers no public way to start
/// listening, so an update handler alone never sees them off screen; tests
/// watch here. Null removes the observer.
using Observer = std::function<void(QAccessibleEvent& event)>;
void setObserver(Observer observer);

} // namespace AccessibleAnnouncement

} // namespace velm
