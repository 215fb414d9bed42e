/*
 * Gathers the permission states by asking the sound server and the accessibility bus, one request
 * after another, under a mutex that also covers enableAccessibility(). The sound connection is
 * kept between probes, the accessibility object made anew for each call.
 */
#include "platform/linux/PulsePermissionProbes.h"

#include "platform/linux/DbusAccessibilityStatus.h"
#include "platform/linux/PulseConnection.h"

namespace velm {

PulsePermissionProbes::PulsePermissionProbes(QDBusConnection session, int timeoutMs)
    : m_connection(
          std::make_unique<PulseConnection>(QStringLiteral("Velmorandine permissions"), PulseConnection::Loop::shared)),
      m_session(std::move(session)), m_timeoutMs(timeoutMs)
{
}

PulsePermissionProbes::~PulsePermissionProbes() = default;

PermissionSnapshot PulsePermissionProbes::probe()
{
    std::lock_guard lock(m_mutex);
    PermissionSnapshot snapshot;
    if (m_connection->ensureConnected(m_timeoutMs)) {
        if (const auto sources = m_connection->sources(m_timeoutMs)) {
            // One source that is not a monitor is enough; with monitors alone the microphone keeps
            // the snapshot's initial value.
            for (const PulseSourceInfo& source : *sources)
                if (!source.isMonitor)
                    snapshot.microphone = MicrophoneAccess::granted;
        }
        snapshot.systemAudio = m_connection->sourceByName(QStringLiteral("@DEFAULT_MONITOR@"), m_timeoutMs).has_value();
    } else if (m_connection->lastError() == PA_ERR_ACCESS) {
        // Only a refusal counts as denied; a server that cannot be reached leaves the initial
        // value.
        snapshot.microphone = MicrophoneAccess::denied;
    }
    DbusAccessibilityStatus accessibility(m_timeoutMs, m_session);
    // No answer from the bus counts as off.
    snapshot.accessibility = accessibility.isEnabled().value_or(false);
    return snapshot;
}

bool PulsePermissionProbes::enableAccessibility()
{
    std::lock_guard lock(m_mutex);
    DbusAccessibilityStatus accessibility(m_timeoutMs, m_session);
    return accessibility.enable();
}

} // namespace velm
