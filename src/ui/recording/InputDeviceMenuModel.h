#pragma once

#include <QString>

#include <vector>

namespace velm {

class StatusMenuAudioDevices;

/// One row of the input-device menu. The option id is empty for the row
/// that follows the system default, else the device's unique id.
struct InputDeviceMenuRow {
    QString option;
    QString label;
    QString symbol;
    bool selected = false;
    bool operator==(const InputDeviceMenuRow&) const = default;
};

/// What the bottom bar's device button shows.
struct InputDeviceButtonLabel {
    QString text;
    QString symbol;
    bool operator==(const InputDeviceButtonLabel&) const = default;
};

/// The rules of the input-device menu over the audio device manager: the
/// rows as it lists them now, and what choosing a row does. All state stays
/// with the manager; the menu reads it again on every redraw.
class InputDeviceMenuModel {
public:
    explicit InputDeviceMenuModel(StatusMenuAudioDevices& devices) : m_devices(devices) {}

    /// The system-default row first, then one row per device in the manager's order.
    std::vector<InputDeviceMenuRow> rows() const;
    /// Switches the microphone to the row's device (the system default for
    /// the empty id, or for a device that has just left the list).
    void choose(const QString& option);
    /// The selected device, else the default device, else "System default".
    InputDeviceButtonLabel buttonLabel() const;

    StatusMenuAudioDevices& devices() const { return m_devices; }

private:
    StatusMenuAudioDevices& m_devices;
};

} // namespace velm
