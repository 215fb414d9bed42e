#pragma once

#include <QString>

#include <functional>

class QAccessibleEvent;
class QWidget;

namespace velm {

/// Changes of state a user must hear (a recording starts or stops, a
/// dictation fails, an agent asks something), told to assistive technologies
/// as an alert whose object is named with the text. Main thread only.
namespace AccessibleAnnouncement {

/// Names `carrier` with `text` and sends one Alert event on it; empty text
/// sends nothing. Qt delivers the event only while assistive technologies
/// listen (`QAccessible::isActive()`).
void announce(QWidget* carrier, const QString& text);

/// A child of `parent` that only carries announcements: no size, no focus,
/// no pointer, outside every layout. Widgets whose own name must stay (a
/// window, a panel) announce through one of these.
QWidget* makeAnnouncer(QWidget* parent);

/// Sees every announcement's event before Qt is handed it, listening or not.
/// Qt drops events while nothing listens and offers no public way to start
/// listening, so an update handler alone never sees them off screen; tests
/// watch here. Null removes the observer.
using Observer = std::function<void(QAccessibleEvent& event)>;
void setObserver(Observer observer);

} // namespace AccessibleAnnouncement

} // namespace velm
