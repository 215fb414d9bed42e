/*
 * Turns the audio device manager's state into menu rows and a button label, and turns choices on a
 * row into calls on the manager and its exclusion list. Nothing is cached: each method asks the
 * manager again, so a caller must rebuild its rows after a change to see it. An empty device id
 * stands for following the system default throughout, and a null exclusion list turns the exclude,
 * include and star actions into no-ops.
 */
#include "ui/recording/InputDeviceMenuModel.h"

#include "audio/InputDeviceExclusions.h"
#include "shell/StatusMenuSources.h"

#include <QCoreApplication>

#include <algorithm>

namespace velm {

std::vector<InputDeviceMenuRow> InputDeviceMenuModel::rows() const
{
    // When the selected device is not connected, its id is not empty and matches no device, so no
    // row at all is marked selected.
    const QString selected = m_devices.selectedDeviceID();
    const std::set<QString> priority = m_exclusions ? m_exclusions->priorityDeviceUIDs() : std::set<QString>();
    std::vector<InputDeviceMenuRow> rows;
    rows.push_back({QString(), QCoreApplication::translate("recording.devices", "Use system default"),
                    QStringLiteral("speaker.wave.2"), selected.isEmpty(), false});
    for (const VLAudioDevice& device : m_devices.audioInputDevices()) {
        // A device without an id cannot be told from the system-default row.
        if (device.uniqueID.isEmpty())
            continue;
        rows.push_back({device.uniqueID, device.name, m_devices.audioDeviceSymbolName(device),
                        device.uniqueID == selected, priority.count(device.uniqueID) > 0});
    }
    return rows;
}

std::vector<InputDeviceExcludedRow> InputDeviceMenuModel::excludedRows() const
{
    std::vector<InputDeviceExcludedRow> rows;
    if (!m_exclusions)
        return rows;
    // An excluded entry gives only a name and a uid, so a device value is built from those two to
    // look up its symbol.
    for (const ExcludedDevice& device : m_exclusions->userExcludedDevices())
        rows.push_back(
            {device.uid, device.name, m_devices.audioDeviceSymbolName(VLAudioDevice{0, device.name, device.uid})});
    return rows;
}

InputDeviceRowControls InputDeviceMenuModel::controlsFor(const InputDeviceMenuRow& row, bool hovered,
                                                         size_t deviceCount) const
{
    // The system-default row is no device: nothing to exclude or star.
    if (!m_exclusions || row.option.isEmpty())
        return {};
    // A hovered row with two devices listed gets both controls, and with one device only the star.
    // A starred row that is not hovered keeps its star but has no minus.
    return {hovered && deviceCount >= 2, hovered || row.priority};
}

void InputDeviceMenuModel::exclude(const InputDeviceMenuRow& row)
{
    if (!m_exclusions || row.option.isEmpty())
        return;
    // The name the user saw on the row, so that the excluded list names the
    // device even when it has just left the list.
    m_exclusions->excludeDevice(row.option, row.label);
}

void InputDeviceMenuModel::include(const QString& uid)
{
    if (m_exclusions)
        m_exclusions->includeDevice(uid);
}

void InputDeviceMenuModel::togglePriority(const InputDeviceMenuRow& row)
{
    if (!m_exclusions || row.option.isEmpty())
        return;
    // The manager's present set decides, not row.priority, which may be older than the last
    // change.
    if (m_exclusions->priorityDeviceUIDs().count(row.option))
        m_exclusions->removePriorityDevice(row.option);
    else
        m_exclusions->addPriorityDevice(row.option);
}

void InputDeviceMenuModel::choose(const QString& option)
{
    if (option.isEmpty()) {
        // Choosing the system default when nothing else is selected makes no call to the manager.
        if (!m_devices.selectedDeviceID().isEmpty())
            m_devices.selectDevice(std::nullopt);
        return;
    }
    // The list is read afresh, because the device may have been unplugged since the row was drawn;
    // nullopt then selects the system default.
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
    // Reached with no selection, and also when the selected device is not in the list, so the
    // button names the default device rather than an absent one.
    if (!shown)
        shown = m_devices.defaultAudioInputDevice();
    if (!shown)
        return {QCoreApplication::translate("recording.devices", "System default"), QStringLiteral("headphones")};
    return {shown->name, m_devices.audioDeviceSymbolName(*shown)};
}

} // namespace velm
