#include "ui/recording/InputDeviceMenuModel.h"

#include "shell/StatusMenuSources.h"

#include <QCoreApplication>

#include <algorithm>

namespace velm {

std::vector<InputDeviceMenuRow> InputDeviceMenuModel::rows() const
{
    const QString selected = m_devices.selectedDeviceID();
    std::vector<InputDeviceMenuRow> rows;
    rows.push_back({QString(), QCoreApplication::translate("recording.devices", "Use system default"),
                    QStringLiteral("speaker.wave.2"), selected.isEmpty()});
    for (const VLAudioDevice& device : m_devices.audioInputDevices()) {
        // A device without an id cannot be told from the system-default row.
        if (device.uniqueID.isEmpty())
            continue;
        rows.push_back(
            {device.uniqueID, device.name, m_devices.audioDeviceSymbolName(device), device.uniqueID == selected});
    }
    return rows;
}

void InputDeviceMenuModel::choose(const QString& option)
{
    if (option.isEmpty()) {
        if (!m_devices.selectedDeviceID().isEmpty())
            m_devices.selectDevice(std::nullopt);
        return;
    }
    const auto devices = m_devices.audioInputDevices();
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [&](const VLAudioDevice& device) { return device.uniqueID == option; });
    if (found == devices.end())
        m_devices.selectDevice(std::nullopt);
    else
        m_devices.selectDevice(*found);
}

InputDeviceButtonLabel InputDeviceMenuModel::buttonLabel() const
{
    const QString selected = m_devices.selectedDeviceID();
    const auto devices = m_devices.audioInputDevices();
    std::optional<VLAudioDevice> shown;
    if (!selected.isEmpty()) {
        const auto found = std::find_if(devices.begin(), devices.end(),
                                        [&](const VLAudioDevice& device) { return device.uniqueID == selected; });
        if (found != devices.end())
            shown = *found;
    }
    if (!shown)
        shown = m_devices.defaultAudioInputDevice();
    if (!shown)
        return {QCoreApplication::translate("recording.devices", "System default"), QStringLiteral("headphones")};
    return {shown->name, m_devices.audioDeviceSymbolName(*shown)};
}

} // namespace velm
