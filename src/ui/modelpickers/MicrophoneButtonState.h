#pragma once

#include "ui/kit/DelayScheduler.h"

#include <QObject>

#include <memory>

namespace velm {

/// When the microphone button shows the device's name beside its circle:
/// while hovered, while its menu is open, and for 2 seconds after the menu
/// closed (a new opening in that time keeps it shown and ends the wait).
/// The circle is emphasised only while hovered or open. Main thread only.
class MicrophoneButtonState : public QObject {
    Q_OBJECT
public:
    static constexpr double kLingerSeconds = 2;

    explicit MicrophoneButtonState(DelayScheduler& scheduler, QObject* parent = nullptr);

    bool isHovered() const { return m_hovered; }
    bool isPanelOpen() const { return m_panelOpen; }
    bool isLingering() const { return m_lingering; }
    bool isNameShown() const { return m_hovered || m_panelOpen || m_lingering; }
    bool isEmphasized() const { return m_hovered || m_panelOpen; }

    void setHovered(bool hovered);
    /// The menu opens (a press or a click on the button).
    void panelOpened();
    /// The menu's window closed, for any reason.
    void panelClosed();

signals:
    void changed();

private:
    void cancelLinger();

    DelayScheduler& m_scheduler;
    std::shared_ptr<DelayScheduler::Handle> m_linger;
    bool m_hovered = false;
    bool m_panelOpen = false;
    bool m_lingering = false;
};

} // namespace velm
