#pragma once

#include <QString>

#include <set>
#include <vector>

namespace velm {

class InputDeviceExclusions;
class StatusMenuAudioDevices;

/// One row of the input-device menu. The option id is empty for the row
/// that follows the system default, else the device's unique id.
struct InputDeviceMenuRow {
    QString option;
    QString label;
    QString symbol;
    bool selected = false;
    /// The user starred the device: it is chosen when it connects.
    bool priority = false;
    bool operator==(const InputDeviceMenuRow&) const = default;
};

/// A device the user excluded, listed below the offered ones.
struct InputDeviceExcludedRow {
    QString uid;
    QString name;
    QString symbol;
    bool operator==(const InputDeviceExcludedRow&) const = default;
};

/// Which controls a device row shows besides its label.
struct InputDeviceRowControls {
    bool exclude = false; ///< the minus button
    bool star = false;
    bool operator==(const InputDeviceRowControls&) const = default;
};

/// What the bottom bar's device button shows.
struct InputDeviceButtonLabel {
    QString text;
    QString symbol;
    bool operator==(const InputDeviceButtonLabel&) const = default;
};

/// The rules of the input-device menu over the audio device manager: the
/// rows as it lists them now, and what choosing, excluding, including and
/// starring a row does. All state stays with the manager; the menu reads it
/// again on every redraw. Without `exclusions` the menu offers selection
/// only and shows no exclude, include or star control.
class InputDeviceMenuModel {
public:
    explicit InputDeviceMenuModel(StatusMenuAudioDevices& devices, InputDeviceExclusions* exclusions = nullptr)
        : m_devices(devices), m_exclusions(exclusions)
    {
    }

    /// The system-default row first, then one row per device in the manager's order.
    std::vector<InputDeviceMenuRow> rows() const;
    /// The devices the user excluded, in the manager's order.
    std::vector<InputDeviceExcludedRow> excludedRows() const;
    /// Switches the microphone to the row's device (the system default for
    /// the empty id, or for a device that has just left the list).
    void choose(const QString& option);
    /// The controls of a device row; `deviceCount` is the number of listed
    /// devices (the last one cannot be excluded from here).
    InputDeviceRowControls controlsFor(const InputDeviceMenuRow& row, bool hovered, size_t deviceCount) const;
    /// Excluded rows show their include control under the pointer.
    bool includeShown(bool hovered) const { return m_exclusions && hovered; }
    /// Excludes the row's device under the name the row shows.
    void exclude(const InputDeviceMenuRow& row);
    void include(const QString& uid);
    /// Stars an unstarred device, unstars a starred one.
    void togglePriority(const InputDeviceMenuRow& row);
    /// The selected device, else the default device, else "System default".
    InputDeviceButtonLabel buttonLabel() const;

    StatusMenuAudioDevices& devices() const { return m_devices; }

private:
    StatusMenuAudioDevices& m_devices;
    InputDeviceExclusions* m_exclusions;
};

} // namespace velm
