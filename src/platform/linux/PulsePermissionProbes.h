#pragma once

#include "platform/PermissionProbes.h"

#include <QDBusConnection>

#include <memory>
#include <mutex>

namespace velm {

class PulseConnection;

/// The desktop's honest answers to the permissions dictation needs: the
/// microphone is granted while the sound server answers and offers a source
/// that is not an output's monitor, denied when it refuses this client;
/// accessibility is granted while the accessibility bus answers and is on;
/// system audio while the default output's monitor exists.
class PulsePermissionProbes final : public PermissionProbes {
public:
    explicit PulsePermissionProbes(QDBusConnection session = QDBusConnection::sessionBus(), int timeoutMs = 2000);
    ~PulsePermissionProbes() override;
    PermissionSnapshot probe() override;
    bool enableAccessibility() override;

private:
    std::mutex m_mutex;
    std::unique_ptr<PulseConnection> m_connection;
    QDBusConnection m_session;
    int m_timeoutMs;
};

} // namespace velm
