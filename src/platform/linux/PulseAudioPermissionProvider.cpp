/*
 * Derives the capture permission from whether the sound server can be reached, so asking and
 * requesting come down to the same connection attempt, and opens the mixer as the settings place.
 */
#include "platform/linux/PulseAudioPermissionProvider.h"

#include "platform/linux/PulseConnection.h"

#include <QProcess>
#include <QStandardPaths>

namespace velm {

namespace {
constexpr int kPermissionReachTimeoutMs = 2000;
}

PulseAudioPermissionProvider::PulseAudioPermissionProvider(PulseConnection& connection) : m_connection(connection) {}

PermissionStatus PulseAudioPermissionProvider::preflight()
{
    return m_connection.ensureConnected(kPermissionReachTimeoutMs) ? PermissionStatus::granted
                                                                   : PermissionStatus::unknown;
}

// The completion runs before this returns, on the caller's thread. The return value says that the
// request was handled, not that it was granted.
bool PulseAudioPermissionProvider::request(std::function<void(bool granted)> completion)
{
    const bool granted = preflight() == PermissionStatus::granted;
    if (completion)
        completion(granted);
    return true;
}

bool PulseAudioPermissionProvider::openPrivacySettings()
{
    const QString mixer = QStandardPaths::findExecutable(QStringLiteral("pavucontrol"));
    if (mixer.isEmpty())
        return false;
    // Detached, so the mixer outlives this program.
    return QProcess::startDetached(mixer, {});
}

} // namespace velm
