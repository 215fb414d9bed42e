#pragma once

#include "audio/AudioDeviceManager.h"

#include <functional>
#include <memory>

namespace velm {

/// The input-device manager over the sound server's device list, as the
/// running application builds it; `meetingActive` tells when a meeting records.
std::unique_ptr<AudioDeviceManager> makeAudioDeviceManager(AudioDeviceList& list, UserDefaults& defaults,
                                                           NotificationCenter& bus, MediaRemote* media,
                                                           std::function<bool()> meetingActive);

} // namespace velm
