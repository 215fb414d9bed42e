#pragma once

#include "platform/GlobalClickMonitor.h"
#include "platform/linux/X11Display.h"

class QSocketNotifier;

namespace velm {

/// Raw left and right button presses of the whole desktop through XInput2 on
/// the root window, read with the pointer position. A connection of its own,
/// so the presses are selected only while started.
class X11GlobalClickMonitor final : public GlobalClickMonitor {
    Q_OBJECT
public:
    explicit X11GlobalClickMonitor(const QString& displayName = {}, QObject* parent = nullptr);

    bool start() override;
    void stop() override;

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
