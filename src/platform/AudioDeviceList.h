#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QString>

namespace velm {

/// One capture device as the sound server describes it.
struct AudioDeviceInfo {
    uint32_t id = 0;  ///< Backend id, never 0 (0 means "default").
    QString name;     ///< Human-readable description.
    QString uniqueID; ///< Stable across launches (the server's device name).
    bool isBluetooth = false;
    double sampleRate = 0; ///< Native rate, 0 when unknown.
    uint32_t channels = 0;
    bool isMonitor = false; ///< Monitor of an output: what the computer plays.
    bool isBuiltIn = false; ///< The computer's own microphone (form factor "internal").
};

/// The sound server's capture devices. Queries block for at most a few
/// seconds and must not be made on the main thread or the backend's thread.
class AudioDeviceList {
public:
    virtual ~AudioDeviceList() = default;

    /// Every capture device, monitors of outputs included; empty on failure.
    virtual std::vector<AudioDeviceInfo> devices() = 0;
    virtual std::optional<AudioDeviceInfo> device(uint32_t id) = 0;
    /// Id of the default input; none when it cannot be read.
    virtual std::optional<uint32_t> defaultInputDevice() = 0;
    /// Called on the backend's thread after a device appears, disappears or
    /// changes, or the defaults change. Must not call back synchronously.
    virtual void setChangeListener(std::function<void()> listener) = 0;
};

} // namespace velm
