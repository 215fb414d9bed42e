#pragma once

#include "platform/GlobalKeyMonitor.h"
#include "platform/linux/X11Display.h"

class QSocketNotifier;

namespace velm {

/// Raw key and button events of the whole desktop through XInput2, selected
/// on the root window; the focused window still gets every event.
class X11GlobalKeyMonitor final : public GlobalKeyMonitor {
    Q_OBJECT
public:
    explicit X11GlobalKeyMonitor(const QString& displayName = {}, QObject* parent = nullptr);

    bool start() override;
    void stop() override;
    quint64 currentModifierFlags() override;

    void processPendingEvents();

private:
    /// The connection and XInput2, at the first start: no round trip at launch.
    bool connectOnce();

    X11Display m_display;
    QSocketNotifier* m_notifier = nullptr;
    int m_xinputOpcode = -1;
    bool m_connectTried = false;
    bool m_running = false;
};

} // namespace velm
