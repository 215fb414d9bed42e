#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// The object that speaks a window's announcements to screen readers. It is
/// a notification for assistive technologies: each announcement names it
/// with the text and tells them it is showing, the event desktop screen
/// readers read a notification's text on, once per announcement (never
/// again when its window shows). No size, no focus, no pointer, outside
/// every layout. Main thread only.
class AccessibleAnnouncer : public WidgetBase {
    Q_OBJECT
public:
    explicit AccessibleAnnouncer(QWidget* parent);
};

} // namespace velm
