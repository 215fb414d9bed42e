#pragma once

#include <QString>

#include <mutex>
#include <optional>

namespace velm {

class InputVolume;

/// Full recording level for the microphone under test, and the user's own
/// level back afterwards: raising one device remembers its level (putting
/// back any device raised before), and restoring sets that level again
/// unless the user changed the device's level in the meantime. Blocking:
/// any thread but the main thread.
class MicrophoneVolumeGuard {
public:
    static constexpr float kTestVolume = 1.0f;

    explicit MicrophoneVolumeGuard(InputVolume& volume);
    void raise(const QString& uniqueID);
    void restore();
    /// The device raised now; empty when none.
    QString raisedDevice() const;

private:
    void restoreLocked();

    InputVolume& m_volume;
    mutable std::mutex m_mutex;
    QString m_device;
    std::optional<float> m_earlier;
};

} // namespace velm
