/*
 * Adapts the application's shared managers to the ports a meeting needs, then builds the meeting
 * controller on top of them. Most adapters only forward a call, while the microphone and the
 * calendar do their blocking work on an executor and hand the result back through co_await. The
 * MeetingServices constructor works upwards: adapters, live transcript, controller, recovery, then
 * the restore of held writes. Later objects keep plain pointers or references to earlier ones, and
 * the header declares users after what they use, so destruction in reverse order takes the users
 * first.
 */
#include "app/MeetingServices.h"

#include "app/AudioServices.h"
#include "app/CloudServices.h"
#include "app/CoreServices.h"
#include "app/DiarizationServices.h"
#include "app/HistoryServices.h"
#include "app/ModeServices.h"
#include "audio/AudioDeviceManager.h"
#include "audio/SafeAudioManager.h"
#include "audio/ScreenAudioHub.h"
#include "audio/SileroVAD.h"
#include "audio/SystemAudioHardware.h"
#include "catalog/ModelManager.h"
#include "cloud/CalendarService.h"
#include "history/HistoryManager.h"
#include "history/MeetingWriteSpill.h"
#include "history/RecordingSession.h"
#include "history/SessionMetadata.h"
#include "meeting/BatchDiarizer.h"
#include "meeting/MeetingHeldWritesRestore.h"
#include "meeting/MeetingRecovery.h"
#include "meeting/StreamingMeetingSpeakerLabelling.h"
#include "modes/ModeManager.h"
#include "platform/linux/PulseAudioClients.h"
#include "shell/ScreenWakeManager.h"
#include "transcription/CloudSpeechHosts.h"
#include "transcription/DeepgramWebSocketManager.h"
#include "transcription/ElevenLabsWebSocketManager.h"
#include "util/SerialExecutor.h"

#include <QCoreApplication>

namespace velm {

Mode ModeManagerMeetingModes::ensureMeetingMode()
{
    return m_modes.ensureSystemMode(ModeType::meeting);
}

bool ModeManagerMeetingModes::meetingModelsNeedSetup(const Mode& mode) const
{
    return m_modes.meetingModelsNeedSetup(mode);
}

std::optional<Model> ModeManagerMeetingModes::voiceModel(const QString& id) const
{
    return m_models.voiceModel(id);
}

bool ModeManagerMeetingModes::isModelReady(const Model& model) const
{
    return m_models.isModelReady(model);
}

SafeAudioMeetingMicrophone::SafeAudioMeetingMicrophone(SafeAudioManager& audio)
    : m_audio(audio), m_executor(std::make_unique<SerialExecutor>(QStringLiteral("meetingMicrophone")))
{
}

SafeAudioMeetingMicrophone::~SafeAudioMeetingMicrophone() = default;

QCoro::Task<QUuid> SafeAudioMeetingMicrophone::addTap(uint32_t deviceID, Tap tap)
{
    // The job captures the manager's address and not this adapter, so on the executor's thread it
    // touches the manager alone, which has to outlive the job.
    SafeAudioManager* audio = &m_audio;
    // The tap moves into the job, and the inner lambda copies it from there because the job's
    // captures are const. From then on the stream's callback owns its own copy and does not depend
    // on this coroutine's frame.
    auto registering = m_executor->run([audio, deviceID, tap = std::move(tap)] {
        // The meeting places the microphone by capture time: it may come a pace late.
        return audio->registerMicTap(
            deviceID, [tap](const SafeAudioBuffer& buffer) { tap(buffer.data, buffer.capturedAt); },
            SafeAudioManager::Delivery::batched);
    });
    const QUuid id = co_await std::move(registering);
    co_return id;
}

void SafeAudioMeetingMicrophone::removeTap(const QUuid& id)
{
    SafeAudioManager* audio = &m_audio;
    // Goes through the same executor as the registration, so the two never work on the manager at
    // once. Nothing is awaited: a buffer may still reach the tap after this returns, and the tap's
    // captures must allow for that.
    m_executor->post([audio, id] { audio->removeMicTap(id); });
}

QCoro::Task<std::optional<VLAudioDevice>> DeviceManagerMeetingDevices::currentInputDevice()
{
    // This is no coroutine: without co_await or co_return, the manager's own task passes straight
    // to the caller. The hub adapter below does the same.
    return m_devices.activeInputDevice();
}

QCoro::Task<std::optional<uint32_t>> DeviceManagerMeetingDevices::defaultInputDeviceID()
{
    return m_devices.defaultInputDevice();
}

void DeviceManagerMeetingDevices::liftPlaybackSuppressionForMeeting()
{
    m_devices.liftPlaybackSuppressionForMeeting();
}

QCoro::Task<QUuid> HubMeetingSystemAudio::subscribe(BufferHandler onBuffer, StateHandler onState)
{
    // Buffers go on with their capture time, which the meeting uses to line up its sources.
    // onBuffer is called unchecked, so the subscriber must supply one; onState may be empty and is
    // then skipped.
    return m_hub.subscribeTimed([onBuffer = std::move(onBuffer)](const std::vector<float>& samples,
                                                                 double capturedAt) { onBuffer(samples, capturedAt); },
                                [onState = std::move(onState)](bool running, std::optional<QString> reason) {
                                    if (onState)
                                        onState(running, std::move(reason));
                                });
}

QCoro::Task<void> HubMeetingSystemAudio::unsubscribe(QUuid id)
{
    return m_hub.unsubscribe(id);
}

QCoro::Task<void> HubMeetingSystemAudio::restart(QString reason)
{
    return m_hub.restart(std::move(reason));
}

void WakeMeetingSleepGuard::preventIdleSleep(std::function<void()> onFailure)
{
    // The kind identifies the request. allowIdleSleep passes the same one, and changing it in one
    // place only would leave the meeting's hold unreleased.
    m_wake.preventSleep(ScreenWakeManager::Kind::meeting, std::move(onFailure));
}

void WakeMeetingSleepGuard::allowIdleSleep()
{
    m_wake.allowSleep(ScreenWakeManager::Kind::meeting);
}

CalendarServiceMeetingCalendar::CalendarServiceMeetingCalendar(CloudServices& cloud)
    : m_cloud(cloud), m_executor(std::make_unique<SerialExecutor>(QStringLiteral("meetingCalendar")))
{
}

CalendarServiceMeetingCalendar::~CalendarServiceMeetingCalendar() = default;

QCoro::Task<std::optional<MeetingCalendarEvent>> CalendarServiceMeetingCalendar::meetingEvent(QDateTime moment)
{
    // The service appears once the calendar backend has started.
    CalendarService* calendar = m_cloud.calendar.get();
    // The pointer is read at each call and not kept from construction, so a calendar created later
    // is picked up. Until then the answer is "no event", the same as for a moment without a
    // meeting.
    if (!calendar)
        co_return std::nullopt;
    // The moment is copied into the job and the calendar goes as a raw pointer, so the service
    // must stay alive until the read has finished.
    auto reading = m_executor->run([calendar, moment]() -> std::optional<MeetingCalendarEvent> {
        const std::optional<CalendarEvent> event = calendar->meetingEvent(moment);
        if (!event)
            return std::nullopt;
        // Converted while still on the executor's thread, so only the id, title and attendees
        // cross back to the caller.
        return MeetingCalendarEvent{event->id, event->title, event->attendees};
    });
    const std::optional<MeetingCalendarEvent> event = co_await std::move(reading);
    co_return event;
}

bool MeetingManagerShellState::isRecording() const
{
    return m_manager.state() == MeetingManager::State::recording;
}

std::optional<QDateTime> MeetingManagerShellState::recordingStartedAt() const
{
    const QDateTime at = m_manager.recordingStartedAt();
    // A default-made QDateTime is invalid, and that is how "no start time" arrives here; callers
    // get an empty optional instead of a date they would have to test.
    if (!at.isValid())
        return std::nullopt;
    return at;
}

std::optional<QString> MeetingManagerShellState::sessionTitle() const
{
    const QString title = m_manager.liveTitle();
    // True for a null string as well as an empty one, so both read as "no title".
    if (title.isEmpty())
        return std::nullopt;
    return title;
}

void MeetingManagerShellState::stopMeeting()
{
    m_manager.stopMeeting();
}

// The member order matters: hardware is built from clients and so must come after it, and is
// destroyed before it. The process id tells the query which sound is this program's own, so that
// only other programs count.
struct SoundServerPlaybackProbe::Connection {
    PulseAudioClients clients;
    SystemAudioHardware hardware{clients, QCoreApplication::applicationPid()};
};

// Constructor and destructor are defined here because the unique_ptr needs the complete
// Connection, which the header only declares.
SoundServerPlaybackProbe::SoundServerPlaybackProbe() = default;
SoundServerPlaybackProbe::~SoundServerPlaybackProbe() = default;

bool SoundServerPlaybackProbe::isOtherAudioPlaying()
{
    // Held for the whole query, not just for the first connection, so simultaneous callers take
    // turns on one connection. If making it throws, m_connection stays empty and the next call
    // tries again.
    std::lock_guard lock(m_mutex);
    if (!m_connection)
        m_connection = std::make_unique<Connection>();
    return m_connection->hardware.otherProcessIsPlaying();
}

// The services dereferenced below must already be built: nothing checks them. Only notes,
// diarization and notices may be null. The mode services have another parameter name than in the
// header because modes is the member assigned in the body.
MeetingServices::MeetingServices(CoreServices& core, CloudServices& cloud, ModeServices& modeServices,
                                 HistoryServices& history, AudioServices& audio, VoiceModelStage& stage,
                                 MeetingNotesPort* notes, DiarizationServices* diarization,
                                 DesktopNotifications* notices)
{
    modes = std::make_unique<ModeManagerMeetingModes>(*modeServices.modes, *modeServices.models);
    microphone = std::make_unique<SafeAudioMeetingMicrophone>(*audio.audio);
    devices = std::make_unique<DeviceManagerMeetingDevices>(*audio.devices);
    systemAudio = std::make_unique<HubMeetingSystemAudio>(*audio.systemAudio);
    sleepGuard = std::make_unique<WakeMeetingSleepGuard>(*audio.wake);
    calendar = std::make_unique<CalendarServiceMeetingCalendar>(cloud);
    queue = std::make_unique<ProcessingQueue>();
    transcriberClock = std::make_unique<SystemMeetingClock>();
    voiceModel = std::make_unique<VoiceModelStageMeetingVoiceModel>(stage);
    names = std::make_unique<CalendarMeetingNames>(cloud.calendar.get());
    RoutedMeetingLiveTranscript::Dependencies live;
    live.voiceModel = voiceModel.get();
    live.queue = queue.get();
    live.clock = transcriberClock.get();
    live.names = names.get();
    if (diarization)
        live.batchDiarizer = diarization->batch.get();
    // The capture binds the account itself, not the unique owner's pointer, so the account must
    // outlive the live transcript.
    live.fetchKey = [&account = *cloud.account](QString path) { return account.request(std::move(path)); };
    // Worked out once and copied into both factories below, each of which makes a new socket
    // manager per call.
    const CloudSpeechHosts speechHosts = cloudSpeechHostsFromDefaults(core.defaults);
    live.makeDeepgram = [speechHosts] { return std::make_unique<DeepgramWebSocketManager>(speechHosts); };
    live.makeElevenLabs = [speechHosts] { return std::make_unique<ElevenLabsWebSocketManager>(speechHosts); };
    // The speech detector the dictation uses: with it a chunk ends at a pause
    // in speech, without it only at the cap, seconds after the words.
    live.configure = [detector = SileroVAD::modelPath(core.folders.applicationSupportFolder())](
                         MeetingTranscriber::Config& config) { config.vadModelPath = detector; };
    liveTranscript = std::make_unique<RoutedMeetingLiveTranscript>(std::move(live));
    playbackProbe = std::make_shared<SoundServerPlaybackProbe>();
    scheduler = std::make_unique<SystemMeetingScheduler>();

    // The collaborators in the braces are passed as objects and must exist by now. Those assigned
    // afterwards go by pointer or function, and some of them may stay null.
    MeetingManager::Dependencies dependencies{*history.sessions, *modes,     *microphone,    *devices,
                                              *systemAudio,      *scheduler, *liveTranscript};
    neighbours = std::make_unique<ApplicationMeetingNeighbours>();
    dependencies.neighbours = neighbours.get();
    dependencies.notifications = &core.bus;
    dependencies.calendar = calendar.get();
    dependencies.sleepGuard = sleepGuard.get();
    dependencies.notices = notices;
    dependencies.applicationState = audio.recorderState.get();
    dependencies.defaults = &core.defaults;
    // The lambda shares ownership of the probe, so a query still running on another thread keeps
    // it alive even after this struct has let go of it.
    dependencies.isOtherAudioPlaying = [probe = playbackProbe] { return probe->isOtherAudioPlaying(); };
    dependencies.notes = notes;
    if (diarization)
        dependencies.speakerLabelling = diarization->labelling.get();
    // Asked anew at each call. A cached policy decides by its own flag: with
    // recordSystemAudioEnabled false, meetings are refused. Without a cached policy the answer is
    // true, unless one is stored but unreadable, which gives false.
    dependencies.organizationAllowsMeetings = [&vault = *cloud.vault] {
        if (const std::optional<OrganizationVaultData> policy = vault.cachedOrganizationPolicy())
            return policy->recordSystemAudioEnabled;
        // A policy this machine keeps but cannot read now allows nothing.
        return !vault.organizationPolicyUnreadable();
    };
    dependencies.describeSession = [&models = *modeServices.models](RecordingSession& session, const Mode& mode) {
        const RecordingMetadata described = makeMetadata(mode, models);
        session.updateMetadata([described](RecordingMetadata& metadata) {
            // Saved because the assignment below replaces the whole record. Any further field the
            // session must keep has to be saved here and put back in the same way.
            const QString datetime = metadata.datetime;
            // The session made it a meeting: described from the mode alone it
            // would be stored as a dictation, listed in History and never
            // among the meetings.
            const std::optional<RecordingKind> kind = metadata.kind;
            metadata = described;
            metadata.datetime = datetime;
            metadata.kind = kind;
        });
    };
    // Copied before the next line moves dependencies away; read afterwards, the function would be
    // in an unspecified state. The recovery uses this copy.
    const std::function<bool()> notesAllowed = dependencies.organizationAllowsMeetings;
    manager = std::make_unique<MeetingManager>(std::move(dependencies));
    // The link runs both ways: the controller already has the labelling, and the diarization can
    // be given the controller only now that it exists.
    if (diarization)
        diarization->attachMeetingManager(manager.get());
    shellState = std::make_unique<MeetingManagerShellState>(*manager);

    // Meetings a previous run left unfinished, taken before any meeting can
    // start here; their tails are transcribed in the background.
    MeetingRecovery::Dependencies recoveryDependencies{
        *modes, *voiceModel,
        [&historyManager = *history.history](QString folder, std::function<void(RecordingMetadata&)> change) {
            return historyManager.updateMetadata(std::move(folder), std::move(change));
        }};
    // The notes a cut-off meeting missed at its end, under the same policy.
    recoveryDependencies.notes = notes;
    recoveryDependencies.notesAllowed = notesAllowed;
    recoveryDependencies.notices = notices;
    recovery = std::make_unique<MeetingRecovery>(std::move(recoveryDependencies));
    // What a meeting's transcription could not hear while the disk held its
    // audio is transcribed once that audio is on disk.
    QObject::connect(manager.get(), &MeetingManager::heldAudioWritten, recovery.get(),
                     [recovering = recovery.get()](const QString& folderPath) {
                         // The result is dropped, so nothing here waits for the transcription. The
                         // recovery is also the connection's context object: Qt disconnects when
                         // it is destroyed, and the raw pointer is not used after that.
                         auto transcribing = recovering->transcribeHeldTail(folderPath);
                         Q_UNUSED(transcribing);
                     });
    // What a full disk refused of a meeting and was copied off it goes back
    // into its folder first, so that the recovery finds the meeting whole.
    MeetingHeldWritesRestore::Dependencies heldDependencies{MeetingWriteSpill::roots(),
                                                            [&core] { return core.recordingsFolder(); },
                                                            history.metadataWriter,
                                                            notices,
                                                            *scheduler,
                                                            &core.bus};
    // A folder may be put back much later, so the history manager is held by QPointer, which turns
    // null when the manager is destroyed; the callback then does nothing.
    heldDependencies.putBackStored = [historyManager = QPointer(history.history.get())](const QString& folderPath) {
        if (!historyManager)
            return;
        auto adopting = historyManager->adoptWrittenMetadata(folderPath);
        Q_UNUSED(adopting);
    };
    heldWrites = std::make_unique<MeetingHeldWritesRestore>(std::move(heldDependencies));
    heldWrites->restore();
    // The folders are listed only after restore() has been called, so this line must stay below
    // it. The constructor does not wait for the recovery to end.
    auto recovering = recovery->recover(MeetingRecovery::unfinishedMeetingFolders(core.recordingsFolder()));
    Q_UNUSED(recovering);
}

// Defined here because the header only declares the recovery and held-writes types, and their
// unique_ptrs need them complete to delete them.
MeetingServices::~MeetingServices() = default;

} // namespace velm
