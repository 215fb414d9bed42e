/*
 * Answers questions about one audio device by looking its id up in the device list, with false or
 * no value when the lookup finds nothing.
 */
#include "audio/AudioDeviceProperties.h"

#include "platform/AudioDeviceList.h"

namespace velm {

bool isBluetoothAudioDevice(AudioDeviceList& devices, uint32_t deviceID)
{
    if (deviceID == 0)
        return false;
    const auto device = devices.device(deviceID);
    return device && device->isBluetooth;
}

bool audioDeviceTransport(AudioDeviceList& devices, uint32_t deviceID)
{
    if (deviceID == 0)
        return false;
    const auto device = devices.device(deviceID);
    // A rate of 0 gives false instead of passing as a low one. A Bluetooth device at 16000 Hz
    // gives true, at 44100 Hz false.
    return device && device->isBluetooth && device->sampleRate > 0 && device->sampleRate < 44100;
}

std::optional<QString> audioDeviceUID(AudioDeviceList& devices, uint32_t deviceID)
{
    if (deviceID == 0)
        return std::nullopt;
    const auto device = devices.device(deviceID);
    if (!device || device->uniqueID.isEmpty())
        return std::nullopt;
    return device->uniqueID;
}

} // namespace velm
