/*
 * Raises one input device at a time to the test level and puts its earlier level back. A device is
 * recorded only after its level was really set, and the record is emptied before restoring, so a
 * second restore does nothing. The mutex is held across the volume calls, which keeps raise and
 * restore from interleaving.
 */
#include "ui/onboarding/flow/MicrophoneVolumeGuard.h"

#include "platform/InputVolume.h"
#include "util/Logger.h"

#include <cmath>

namespace velm {

MicrophoneVolumeGuard::MicrophoneVolumeGuard(InputVolume& volume) : m_volume(volume) {}

QString MicrophoneVolumeGuard::raisedDevice() const
{
    std::lock_guard lock(m_mutex);
    return m_device;
}

void MicrophoneVolumeGuard::raise(const QString& uniqueID)
{
    std::lock_guard lock(m_mutex);
    // Reading the level again here would store the test level as the user's own.
    if (uniqueID == m_device)
        return;
    restoreLocked();
    if (uniqueID.isEmpty())
        return;
    const std::optional<float> earlier = m_volume.volume(uniqueID);
    if (!earlier) {
        logMessage("Microphone test: no recording level to raise for", uniqueID);
        return;
    }
    if (!m_volume.setVolume(uniqueID, kTestVolume)) {
        logMessage("Microphone test: could not raise the recording level of", uniqueID);
        return;
    }
    m_device = uniqueID;
    m_earlier = earlier;
}

void MicrophoneVolumeGuard::restore()
{
    std::lock_guard lock(m_mutex);
    restoreLocked();
}

// The caller holds m_mutex.
void MicrophoneVolumeGuard::restoreLocked()
{
    if (m_device.isEmpty())
        return;
    const QString device = std::exchange(m_device, QString());
    const std::optional<float> earlier = std::exchange(m_earlier, std::nullopt);
    const std::optional<float> now = m_volume.volume(device);
    // A level other than the test's is the user's own choice: it stays.
    if (!earlier || !now || std::abs(*now - kTestVolume) > 0.005f)
        return;
    if (!m_volume.setVolume(device, *earlier))
        logMessage("Microphone test: could not restore the recording level of", device);
}

} // namespace velm
