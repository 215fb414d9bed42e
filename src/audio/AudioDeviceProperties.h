#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace velm {

class AudioDeviceList;

/// Device 0 and unknown devices are not Bluetooth. May block briefly: not on
/// the main thread.
bool isBluetoothAudioDevice(AudioDeviceList& devices, uint32_t deviceID);
/// A Bluetooth device running below 44100 Hz (a headset in its call profile).
bool audioDeviceTransport(AudioDeviceList& devices, uint32_t deviceID);
/// The device's stable identifier; none when it cannot be read.
std::optional<QString> audioDeviceUID(AudioDeviceList& devices, uint32_t deviceID);

} // namespace velm
