/*
 * Fills in the dependencies of the input-device manager and builds it, and separately ties the
 * start of a meeting to that manager. References and raw pointers are passed on without taking
 * ownership, so whatever stands behind them has to stay alive while the manager can use it.
 */
#include "app/AudioDeviceManagerFactory.h"

#include "app/MuffleServices.h"
#include "history/RecordingSessionRegistry.h"

namespace velm {

std::unique_ptr<AudioDeviceManager> makeAudioDeviceManager(AudioDeviceList& list, UserDefaults& defaults,
                                                           NotificationCenter& bus, MediaRemote* media,
                                                           std::function<bool()> meetingActive,
                                                           OutputVolume* outputVolume, const QString& supportFolder,
                                                           MuffleServices* muffle)
{
    AudioDeviceManager::Dependencies deps;
    deps.devices = &list;
    deps.defaults = &defaults;
    deps.notifications = &bus;
    deps.media = media;
    deps.meetingActive = std::move(meetingActive);
    deps.outputVolume = outputVolume;
    deps.playbackRestoreRecordPath = supportFolder + QStringLiteral("/playback-volume-restore.json");
    // Without muffle services both callbacks keep their default state. With them, the processor is
    // looked up on each call, not once here.
    if (muffle) {
        deps.muffle = [muffle] { return &muffle->processor(); };
        deps.demoteMuffle = [muffle] { muffle->demoteMuffleToLower(); };
    }
    return std::make_unique<AudioDeviceManager>(std::move(deps));
}

void liftPlaybackSuppressionWhenMeetingStarts(AudioDeviceManager& devices, RecordingSessionRegistry& sessions)
{
    // With the manager as context object, Qt drops the connection when either side is destroyed,
    // so the captured reference is not used afterwards. A meeting that ends does nothing here.
    QObject::connect(&sessions, &RecordingSessionRegistry::isMeetingActiveChanged, &devices, [&devices](bool active) {
        if (active)
            devices.liftPlaybackSuppressionForMeeting();
    });
}

} // namespace velm
