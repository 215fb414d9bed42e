#pragma once

#include "app/ApplicationMeetingNeighbours.h"
#include "meeting/MeetingManager.h"
#include "meeting/MeetingManagerPorts.h"
#include "meeting/MeetingScheduler.h"
#include "meeting/MeetingTranscriberAdapters.h"
#include "meeting/RoutedMeetingLiveTranscript.h"
#include "processing/ProcessingQueue.h"
#include "shell/MeetingPromptPorts.h"

#include <memory>
#include <mutex>

namespace velm {

class AudioDeviceManager;
class CalendarService;
class DesktopNotifications;
class ModeManager;
class MeetingHeldWritesRestore;
class MeetingRecovery;
class ModelManager;
class SafeAudioManager;
class ScreenAudioHub;
class ScreenWakeManager;
class SerialExecutor;
class VoiceModelStage;
struct AudioServices;
struct CloudServices;
struct CoreServices;
struct DiarizationServices;
struct HistoryServices;
struct ModeServices;

/// The meeting mode and the catalogue through the mode and model managers.
class ModeManagerMeetingModes final : public MeetingModes {
public:
    ModeManagerMeetingModes(ModeManager& modes, ModelManager& models) : m_modes(modes), m_models(models) {}
    Mode ensureMeetingMode() override;
    bool meetingModelsNeedSetup(const Mode& mode) const override;
    std::optional<Model> voiceModel(const QString& id) const override;
    bool isModelReady(const Model& model) const override;

private:
    ModeManager& m_modes;
    ModelManager& m_models;
};

/// The shared microphone; registration, which builds the stream, runs on a
/// thread of its own so the main thread never waits for the sound server.
class SafeAudioMeetingMicrophone final : public MeetingMicrophone {
public:
    explicit SafeAudioMeetingMicrophone(SafeAudioManager& audio);
    ~SafeAudioMeetingMicrophone() override;
    QCoro::Task<QUuid> addTap(uint32_t deviceID, Tap tap) override;
    void removeTap(const QUuid& id) override;

private:
    SafeAudioManager& m_audio;
    std::unique_ptr<SerialExecutor> m_executor;
};

class DeviceManagerMeetingDevices final : public MeetingInputDevices {
public:
    explicit DeviceManagerMeetingDevices(AudioDeviceManager& devices) : m_devices(devices) {}
    QCoro::Task<std::optional<VLAudioDevice>> currentInputDevice() override;
    QCoro::Task<std::optional<uint32_t>> defaultInputDeviceID() override;
    void liftPlaybackSuppressionForMeeting() override;

private:
    AudioDeviceManager& m_devices;
};

class HubMeetingSystemAudio final : public MeetingSystemAudio {
public:
    explicit HubMeetingSystemAudio(ScreenAudioHub& hub) : m_hub(hub) {}
    QCoro::Task<QUuid> subscribe(BufferHandler onBuffer, StateHandler onState) override;
    QCoro::Task<void> unsubscribe(QUuid id) override;
    QCoro::Task<void> restart(QString reason) override;

private:
    ScreenAudioHub& m_hub;
};

/// Idle sleep held off through the screen-wake manager's meeting kind.
class WakeMeetingSleepGuard final : public MeetingSleepGuard {
public:
    explicit WakeMeetingSleepGuard(ScreenWakeManager& wake) : m_wake(wake) {}
    void preventIdleSleep(std::function<void()> onFailure) override;
    void allowIdleSleep() override;

private:
    ScreenWakeManager& m_wake;
};

/// The calendar service, read on a thread of its own (its store blocks).
class CalendarServiceMeetingCalendar final : public MeetingCalendar {
public:
    explicit CalendarServiceMeetingCalendar(CloudServices& cloud);
    ~CalendarServiceMeetingCalendar() override;
    QCoro::Task<std::optional<MeetingCalendarEvent>> meetingEvent(QDateTime moment) override;

private:
    CloudServices& m_cloud;
    std::unique_ptr<SerialExecutor> m_executor;
};

/// The controller as the end reminder and the application-folder move see it.
class MeetingManagerShellState final : public MeetingRecordingState {
public:
    explicit MeetingManagerShellState(MeetingManager& manager) : m_manager(manager) {}
    bool isRecording() const override;
    std::optional<QDateTime> recordingStartedAt() const override;
    std::optional<QString> sessionTitle() const override;
    void stopMeeting() override;

private:
    MeetingManager& m_manager;
};

/// Whether a program other than this one plays sound, asked of the sound
/// server; the connection is made on first use. Blocks: never on the main thread.
class SoundServerPlaybackProbe final {
public:
    SoundServerPlaybackProbe();
    ~SoundServerPlaybackProbe();
    bool isOtherAudioPlaying();

private:
    struct Connection;
    std::mutex m_mutex;
    std::unique_ptr<Connection> m_connection; ///< guarded by m_mutex
};

/// Meetings: one controller with its collaborators, and the live transcript
/// through the route of the meeting's voice model (the chunked transcriber,
/// or a cloud stream with the account's key). Built once, after the dictation
/// group (it shares the voice-model stage). Main thread only.
struct MeetingServices {
    /// Without `notes`, a stopped meeting gets the transcript-only notes.
    MeetingServices(CoreServices& core, CloudServices& cloud, ModeServices& modes, HistoryServices& history,
                    AudioServices& audio, VoiceModelStage& stage, MeetingNotesPort* notes = nullptr,
                    DiarizationServices* diarization = nullptr, DesktopNotifications* notices = nullptr);
    ~MeetingServices();
    MeetingServices(const MeetingServices&) = delete;
    MeetingServices& operator=(const MeetingServices&) = delete;

    std::unique_ptr<ModeManagerMeetingModes> modes;
    std::unique_ptr<SafeAudioMeetingMicrophone> microphone;
    std::unique_ptr<DeviceManagerMeetingDevices> devices;
    std::unique_ptr<HubMeetingSystemAudio> systemAudio;
    std::unique_ptr<WakeMeetingSleepGuard> sleepGuard;
    std::unique_ptr<CalendarServiceMeetingCalendar> calendar;
    std::unique_ptr<ProcessingQueue> queue;
    std::unique_ptr<SystemMeetingClock> transcriberClock;
    std::unique_ptr<VoiceModelStageMeetingVoiceModel> voiceModel;
    std::unique_ptr<CalendarMeetingNames> names;
    std::unique_ptr<RoutedMeetingLiveTranscript> liveTranscript;
    std::unique_ptr<SystemMeetingScheduler> scheduler;
    std::shared_ptr<SoundServerPlaybackProbe> playbackProbe;
    /// The pill's level bars, fed by the controller; outlives it.
    std::unique_ptr<ApplicationMeetingNeighbours> neighbours;
    std::unique_ptr<MeetingManager> manager;
    std::unique_ptr<MeetingManagerShellState> shellState;
    std::unique_ptr<MeetingRecovery> recovery;
    /// What a full disk refused of meetings, put back as soon as there is room.
    std::unique_ptr<MeetingHeldWritesRestore> heldWrites;
};

} // namespace velm
