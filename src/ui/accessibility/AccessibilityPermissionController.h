#pragma once

#include "accessibility/AccessibilityHealth.h"
#include "ui/accessibility/AccessibilityPermissionPanel.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

class AccessibilityStatus;

/// The flow of the permission panel: it shows what is missing, offers the fix,
/// probes every half second, and, once everything works, shows the
/// confirmation for 2.5 seconds and closes. Main thread only.
class AccessibilityPermissionController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 500;
    static constexpr int kConfirmationMs = 2500;

    /// `liveCheck` is the live probe; `status` tells a missing service from a
    /// switched-off one and turns accessibility on. Both must outlive this.
    AccessibilityPermissionController(std::function<AccessibilityHealth::Status()> liveCheck,
                                      AccessibilityStatus& status, QObject* parent = nullptr);
    ~AccessibilityPermissionController() override;

    /// Shows the panel (or keeps the one shown) and starts probing.
    void present();
    /// Stops probing and closes the panel.
    void dismiss();
    /// Probes once now.
    void probe();

    AccessibilityPermissionPanel* panel() const { return m_panel; }
    bool isPresented() const { return m_panel != nullptr; }

Q_SIGNALS:
    void dismissed();

private:
    AccessibilityPermissionPanel::State stateFor(const AccessibilityHealth::Status& status);
    void runAction();

    std::function<AccessibilityHealth::Status()> m_liveCheck;
    AccessibilityStatus& m_status;
    QPointer<AccessibilityPermissionPanel> m_panel;
    QTimer m_poll;
    QTimer m_confirmation;
    std::optional<AccessibilityHealth::Status> m_lastLogged;
};

} // namespace velm
