/*
 * Reduces several probes of the desktop's accessibility to one verdict, ok or broken with a
 * reason. Both checks collect every answer before judging, then name the first failure in a fixed
 * order, so a reason gives one cause even when several hold.
 */
#include "accessibility/AccessibilityHealth.h"

#include "platform/AccessibilityStatus.h"

namespace velm {

QString AccessibilityHealth::Status::text() const
{
    if (!brokenReason)
        return QStringLiteral("ok");
    return QStringLiteral("broken(\"") + *brokenReason + QStringLiteral("\")");
}

AccessibilityHealth::AccessibilityHealth(AccessibilityStatus& status, EventPostingAccess& events)
    : m_status(status), m_events(events)
{
}

// An answer other than true counts as not trusted.
bool AccessibilityHealth::isTrusted()
{
    // No per-application permission on Linux: the layer must answer (the bus
    // service exists) and be switched on.
    return m_status.isEnabled() == true;
}

AccessibilityHealth::Status AccessibilityHealth::launchStatus()
{
    const bool trusted = isTrusted();
    const bool mayPost = m_events.mayPostEvents();
    const AccessibilityError read = m_status.probeRead(kReadTimeoutSeconds);
    if (!trusted)
        return Status::broken(QStringLiteral("not trusted"));
    if (!mayPost)
        return Status::broken(QStringLiteral("can't post events"));
    // Only apiDisabled breaks the verdict; a read that fails with another error, cannotComplete
    // for instance, still ends in ok.
    if (read == AccessibilityError::apiDisabled)
        return Status::broken(QStringLiteral("AX read returned apiDisabled"));
    return Status::ok();
}

// Does not ask about posting events, so a lost posting right shows only in launchStatus.
AccessibilityHealth::Status AccessibilityHealth::liveStatus()
{
    const bool trusted = isTrusted();
    const AccessibilityError read = m_status.probeRead(kReadTimeoutSeconds);
    if (!trusted)
        return Status::broken(QStringLiteral("not trusted"));
    if (read == AccessibilityError::apiDisabled)
        return Status::broken(QStringLiteral("AX read returned apiDisabled"));
    return Status::ok();
}

} // namespace velm
