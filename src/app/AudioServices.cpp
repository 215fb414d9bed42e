/*
 * Builds the audio objects in the order they depend on each other and finishes with the recorder,
 * which receives raw pointers to the others. This struct owns those parts, while the settings,
 * notification bus, modes and sessions belong to the services passed in and must outlive it. The
 * sound effects are not part of construction; they come with a later call to loadSounds.
 */
#include "app/AudioServices.h"

#include "app/CoreServices.h"
#include "app/HistoryServices.h"
#include "app/ModeServices.h"
#include "platform/linux/PulseAudioCapture.h"
#include "platform/linux/PulseAudioPlayback.h"
#include "platform/linux/PulsePacedLoop.h"

namespace velm {

AudioServices::AudioServices(CoreServices& core, ModeServices& modes, HistoryServices& history)
{
    mediaAdapter = std::make_unique<MprisMediaRemoteAdapter>();
    media = std::make_unique<MediaRemote>(mediaAdapter.get());
    deviceList = std::make_unique<PulseAudioDeviceList>();
    muffle = std::make_unique<MuffleServices>(core.defaults, core.bus, *modes.modes,
                                              core.folders.applicationSupportFolder(), media.get());
    // The output volume already exists here, because its member initializer runs before the
    // constructor body. The sessions are captured by reference and asked each time, so the answer
    // follows the current meeting.
    devices = makeAudioDeviceManager(
        *deviceList, core.defaults, core.bus, media.get(),
        [&sessions = *history.sessions] { return sessions.isMeetingActive(); }, outputVolume.get(),
        core.folders.applicationSupportFolder(), muffle.get());
    deviceChoices = std::make_unique<AudioDeviceManagerMenuDevices>(*devices);
    muffle->startSelectionWatcher();
    liftPlaybackSuppressionWhenMeetingStarts(*devices, *history.sessions);
    // Paced only while a meeting alone records it (SafeAudioManager::Delivery).
    audio = std::make_unique<SafeAudioManager>(
        std::make_unique<PulseAudioCapture>(PulseAudioCapture::Role::microphone, kMeetingMicrophonePace));
    systemAudio = makeScreenAudioHub();
    // The record's path comes from the muffle services, so this can only run once they are built.
    recoverLeftoverOutputSinks(muffle->crashRecordPath());
    recorderSessions = std::make_unique<HistoryRecorderSessions>(*history.sessions);
    recorderModes = std::make_unique<ModeRecorderSource>(*modes.modes);
    recorderState = std::make_unique<StateRecorderAdapter>(*core.state);
    // The inhibitor is a plain member declared before the wake manager, so it is constructed
    // earlier and destroyed later than the object using it.
    wake = std::make_unique<ScreenWakeManager>(powerInhibitor);
    sleepGuard = std::make_unique<DictationSleepGuard>(*wake);
    // Each get() below hands over the pointer as it is now: a part created after this block would
    // reach the recorder as null.
    Recorder::Dependencies recorderDeps;
    recorderDeps.displaySleep = sleepGuard.get();
    recorderDeps.engine = audio.get();
    recorderDeps.sessions = recorderSessions.get();
    recorderDeps.modes = recorderModes.get();
    recorderDeps.devices = devices.get();
    recorderDeps.applicationState = recorderState.get();
    recorderDeps.systemAudio = systemAudio.get();
    recorderDeps.waveForm = waveForm.get();
    recorderDeps.defaults = &core.defaults;
    recorderDeps.notifications = &core.bus;
    recorderDeps.inputVolume = inputVolume.get();
    recorder = std::make_unique<Recorder>(recorderDeps);
}

// Members go in reverse order of declaration: the recorder first, then the parts it points to. The
// device manager likewise goes before the muffle services its callbacks use, so moving a member in
// the header can break shutdown.
AudioServices::~AudioServices() = default;

void AudioServices::loadSounds(CoreServices& core)
{
    // The sounds stay loaded from launch on: one client of the sound server
    // for all of them, not one each.
    soundPlayers = PulseAudioPlayback::onOneConnection(QStringLiteral("Velmorandine sounds"));
    sounds =
        std::make_unique<SoundEffectManager>(core.defaults, SoundEffectManager::defaultSoundsFolder(), soundPlayers);
}

} // namespace velm
