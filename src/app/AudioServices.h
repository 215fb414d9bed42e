#pragma once

#include "app/AudioDeviceManagerFactory.h"
#include "app/MuffleServices.h"
#include "app/RecorderAdapters.h"
#include "app/ScreenAudioHubFactory.h"
#include "app/WaveFormHolder.h"
#include "audio/MediaRemote.h"
#include "audio/Recorder.h"
#include "audio/SafeAudioManager.h"
#include "audio/SoundEffectManager.h"
#include "platform/linux/DBusPowerInhibitor.h"
#include "platform/linux/MprisMediaRemoteAdapter.h"
#include "platform/linux/PulseAudioDeviceList.h"
#include "platform/linux/PulseInputVolume.h"
#include "platform/linux/PulseOutputVolume.h"
#include "shell/DictationSleepGuard.h"
#include "shell/ScreenWakeManager.h"
#include "shell/StatusMenuSources.h"

#include <memory>

namespace velm {

struct CoreServices;
struct HistoryServices;
struct ModeServices;

/// Audio: the input devices, the microphone and system-audio capture, the
/// recorder, other media paused while recording, the display kept awake and
/// the sound effects. Main thread only.
struct AudioServices {
    AudioServices(CoreServices& core, ModeServices& modes, HistoryServices& history);
    ~AudioServices();
    AudioServices(const AudioServices&) = delete;
    AudioServices& operator=(const AudioServices&) = delete;

    /// The sound effects start preloading on their own worker. Once, at launch.
    void loadSounds(CoreServices& core);

    std::unique_ptr<MprisMediaRemoteAdapter> mediaAdapter;
    std::unique_ptr<MediaRemote> media;
    /// Players for the sounds kept loaded on the effects' engine (the sound
    /// effects, the warning's alert): all on one connection to the server.
    AudioPlayerEngine::PlayerFactory soundPlayers;
    std::unique_ptr<SoundEffectManager> sounds;
    std::unique_ptr<PulseAudioDeviceList> deviceList;
    std::unique_ptr<PulseOutputVolume> outputVolume = std::make_unique<PulseOutputVolume>();
    std::unique_ptr<PulseInputVolume> inputVolume = std::make_unique<PulseInputVolume>();
    std::unique_ptr<MuffleServices> muffle;
    std::unique_ptr<AudioDeviceManager> devices;
    /// The devices as the tray, the recording window and onboarding's menus read them.
    std::unique_ptr<AudioDeviceManagerMenuDevices> deviceChoices;
    std::unique_ptr<SafeAudioManager> audio;
    std::unique_ptr<ScreenAudioHub> systemAudio;
    std::unique_ptr<HistoryRecorderSessions> recorderSessions;
    std::unique_ptr<ModeRecorderSource> recorderModes;
    std::unique_ptr<StateRecorderAdapter> recorderState;
    // The display stays awake while a dictation records.
    DBusPowerInhibitor powerInhibitor;
    std::unique_ptr<ScreenWakeManager> wake;
    std::unique_ptr<DictationSleepGuard> sleepGuard;
    /// The live levels, published while a waveform is on screen.
    std::unique_ptr<WaveFormHolder> waveForm = std::make_unique<WaveFormHolder>();
    std::unique_ptr<Recorder> recorder;
};

} // namespace velm
