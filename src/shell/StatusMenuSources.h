#pragma once

#include "audio/RecorderPorts.h"
#include "modes/Mode.h"

#include <QList>

#include <optional>
#include <vector>

namespace velm {

class AudioDeviceManager;
class ModeManager;

/// The modes as the tray menu shows them. Main thread only.
class StatusMenuModes {
public:
    virtual ~StatusMenuModes() = default;
    virtual QList<Mode> modes() const = 0;
    virtual Mode activeMode() const = 0;
};

/// The input devices as the tray menu shows them; the audio device manager
/// serves it (AudioDeviceManagerMenuDevices). Main thread only.
class StatusMenuAudioDevices {
public:
    virtual ~StatusMenuAudioDevices() = default;
    virtual QString selectedDeviceDisplayName() const = 0;
    virtual std::vector<VLAudioDevice> audioInputDevices() const = 0;
    /// Empty: the system default is chosen.
    virtual QString selectedDeviceID() const = 0;
    virtual std::optional<VLAudioDevice> defaultAudioInputDevice() const = 0;
    /// "<default device> (Default)" or "System default".
    virtual QString systemDefaultChoiceLabel() const = 0;
    virtual QString audioDeviceSymbolName(const VLAudioDevice& device) const = 0;
    /// None: the system default.
    virtual void selectDevice(const std::optional<VLAudioDevice>& device) = 0;
};

/// The mode manager's modes and active mode.
class ModeManagerMenuModes final : public StatusMenuModes {
public:
    explicit ModeManagerMenuModes(ModeManager& modes) : m_modes(modes) {}
    QList<Mode> modes() const override;
    Mode activeMode() const override;

private:
    ModeManager& m_modes;
};

/// The audio device manager's devices and choice.
class AudioDeviceManagerMenuDevices final : public StatusMenuAudioDevices {
public:
    explicit AudioDeviceManagerMenuDevices(AudioDeviceManager& devices) : m_devices(devices) {}
    QString selectedDeviceDisplayName() const override;
    std::vector<VLAudioDevice> audioInputDevices() const override;
    QString selectedDeviceID() const override;
    std::optional<VLAudioDevice> defaultAudioInputDevice() const override;
    QString systemDefaultChoiceLabel() const override;
    QString audioDeviceSymbolName(const VLAudioDevice& device) const override;
    void selectDevice(const std::optional<VLAudioDevice>& device) override;

private:
    AudioDeviceManager& m_devices;
};

} // namespace velm
