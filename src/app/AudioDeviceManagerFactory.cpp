#include "app/AudioDeviceManagerFactory.h"

namespace velm {

std::unique_ptr<AudioDeviceManager> makeAudioDeviceManager(AudioDeviceList& list, UserDefaults& defaults,
                                                           NotificationCenter& bus, MediaRemote* media,
                                                           std::function<bool()> meetingActive)
{
    AudioDeviceManager::Dependencies deps;
    deps.devices = &list;
    deps.defaults = &defaults;
    deps.notifications = &bus;
    deps.media = media;
    deps.meetingActive = std::move(meetingActive);
    return std::make_unique<AudioDeviceManager>(std::move(deps));
}

} // namespace velm
