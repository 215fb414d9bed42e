/*
 * Declares the device list backed by a PulseAudio connection that it alone owns. Ids handed out
 * are source indexes shifted by one, so device() finds nothing for 0.
 */
#pragma once

#include "platform/AudioDeviceList.h"
#include "platform/linux/PulseConnection.h"

#include <memory>

namespace velm {

/// The sources of the PulseAudio server as capture devices.
class PulseAudioDeviceList final : public AudioDeviceList {
public:
    PulseAudioDeviceList();
    ~PulseAudioDeviceList() override;

    std::vector<AudioDeviceInfo> devices() override;
    std::optional<AudioDeviceInfo> device(uint32_t id) override;
    std::optional<uint32_t> defaultInputDevice() override;
    void setChangeListener(std::function<void()> listener) override;

private:
    std::unique_ptr<PulseConnection> m_connection;
};

} // namespace velm
