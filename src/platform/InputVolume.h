#pragma once

#include <QString>

#include <optional>

namespace velm {

/// The recording level of the sound server's capture devices. Calls block
/// for at most a few seconds: never call them on the main thread.
class InputVolume {
public:
    virtual ~InputVolume() = default;
    /// The loudest channel as a fraction of 100 %; none when the device is gone.
    virtual std::optional<float> volume(const QString& uniqueID) = 0;
    /// Sets every channel to `volume`; false when refused or gone.
    virtual bool setVolume(const QString& uniqueID, float volume) = 0;
    /// Sets every channel of the default input to 100 %; false when there is
    /// no default input or the server refused.
    virtual bool raiseDefaultInputToFull() = 0;
};

} // namespace velm
