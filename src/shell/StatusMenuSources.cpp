/*
 * Forwards the tray menu's questions to the mode manager and the audio device manager, and a
 * device choice back to the latter, so the menu code depends only on two small interfaces. The
 * adapters cache nothing and hold plain references, so both managers must outlive them.
 */
#include "shell/StatusMenuSources.h"

#include "audio/AudioDeviceManager.h"
#include "modes/ModeManager.h"

namespace velm {

QList<Mode> ModeManagerMenuModes::modes() const
{
    return m_modes.modes();
}

Mode ModeManagerMenuModes::activeMode() const
{
    return m_modes.activeMode();
}

QString AudioDeviceManagerMenuDevices::selectedDeviceDisplayName() const
{
    return m_devices.selectedDeviceDisplayName();
}

std::vector<VLAudioDevice> AudioDeviceManagerMenuDevices::audioInputDevices() const
{
    return m_devices.audioInputDevices();
}

QString AudioDeviceManagerMenuDevices::selectedDeviceID() const
{
    return m_devices.selectedDeviceID();
}

std::optional<VLAudioDevice> AudioDeviceManagerMenuDevices::defaultAudioInputDevice() const
{
    return m_devices.defaultAudioInputDevice();
}

QString AudioDeviceManagerMenuDevices::systemDefaultChoiceLabel() const
{
    return m_devices.systemDefaultChoiceLabel();
}

QString AudioDeviceManagerMenuDevices::audioDeviceSymbolName(const VLAudioDevice& device) const
{
    return m_devices.audioDeviceSymbolName(device);
}

// The one call here that changes state; an empty optional is passed through as it is.
void AudioDeviceManagerMenuDevices::selectDevice(const std::optional<VLAudioDevice>& device)
{
    m_devices.selectDevice(device);
}

} // namespace velm
