#pragma once

#include "audio/AudioDeviceManager.h"

#include <functional>
#include <memory>

namespace velm {

class MuffleServices;
class RecordingSessionRegistry;

/// The input-device manager over the sound server's device list, as the
/// running application builds it; `meetingActive` tells when a meeting records.
/// The output is lowered and muted through `outputVolume`, with the volume to
/// restore kept in `supportFolder`; one left there by an earlier run is applied.
/// `muffle`, when given, runs the muffle behaviour.
std::unique_ptr<AudioDeviceManager> makeAudioDeviceManager(AudioDeviceList& list, UserDefaults& defaults,
                                                           NotificationCenter& bus, MediaRemote* media,
                                                           std::function<bool()> meetingActive,
                                                           OutputVolume* outputVolume, const QString& supportFolder,
                                                           MuffleServices* muffle = nullptr);

/// A meeting that starts while a dictation records lifts the dictation's playback suppression.
void liftPlaybackSuppressionWhenMeetingStarts(AudioDeviceManager& devices, RecordingSessionRegistry& sessions);

} // namespace velm
