#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace velm {

/// The volume and mute of one output device (a sink) as the server holds them.
struct OutputDeviceState {
    QString name;                         ///< The server's name of the device: display and matching only.
    std::vector<uint32_t> channelVolumes; ///< Per channel; kNormalVolume is 100 %.
    bool muted = false;
    bool isBluetooth = false;
    double sampleRate = 0; ///< 0 when unknown.

    static constexpr uint32_t kNormalVolume = 0x10000;
    /// The loudest channel as a fraction of 100 %: the device's volume.
    float volume() const;
    bool operator==(const OutputDeviceState&) const = default;
};

/// Volume and mute of the sound server's output devices. Calls block for at
/// most a few seconds: never call them on the main thread.
class OutputVolume {
public:
    virtual ~OutputVolume() = default;

    /// The default output; none when there is none or the server is unreachable.
    virtual std::optional<OutputDeviceState> defaultOutput() = 0;
    /// The output of that name; none when it is gone.
    virtual std::optional<OutputDeviceState> output(const QString& name) = 0;
    /// Sets every channel; false when the device refused or is gone.
    virtual bool setChannelVolumes(const QString& name, const std::vector<uint32_t>& volumes) = 0;
    virtual bool setMuted(const QString& name, bool muted) = 0;
    /// Called on the backend's thread after an output or the default changed.
    /// Must not call back synchronously.
    virtual void setChangeListener(std::function<void()> listener) = 0;
};

} // namespace velm
