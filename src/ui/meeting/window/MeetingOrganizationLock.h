#pragma once

#include "cloud/OrganizationPolicy.h"

#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// Covers the whole meeting window while the organisation turns meetings
/// off: the window's own background with one line of text, taking every
/// click. Main thread only.
class MeetingOrganizationLock final : public WidgetBase {
    Q_OBJECT
public:
    explicit MeetingOrganizationLock(QWidget* parent = nullptr);

    /// Whether meetings may be recorded and shown under the policy kept on
    /// this machine: no policy allows them, a policy allows them when it lets
    /// system audio be recorded, and a policy this machine keeps but cannot
    /// read allows nothing until it is read again (the meeting controller
    /// refuses to start then too).
    static bool allowsMeetings(const std::optional<OrganizationVaultData>& policy, bool policyUnreadable);

    static QString text();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace velm
