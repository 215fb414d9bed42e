// The composition root: the groups of services, built in a fixed order.
#include "app/ApplicationDelegate.h"
#include "app/SoundAdvancedPagesWiring.h"

#include "app/AgentComposerWiring.h"
#include "app/ApplicationEntry.h"
#include "app/ApplicationLifecycle.h"
#include "app/ApplicationWindows.h"
#include "app/AudioServices.h"
#include "app/CloudCalendarSource.h"
#include "app/CloudServices.h"
#include "app/CommandServices.h"
#include "app/CoreServices.h"
#include "app/DiarizationServices.h"
#include "app/DictationAdapters.h"
#include "app/DictationServices.h"
#include "app/HistoryServices.h"
#include "app/InputServices.h"
#include "app/LanguageModelServices.h"
#include "app/MeetingDetectionWiring.h"
#include "app/MeetingNotesServices.h"
#include "app/MeetingServices.h"
#include "app/MeetingShareServices.h"
#include "app/MeetingShareSheetWiring.h"
#include "app/MeetingToastSlots.h"
#include "app/MeetingViewsWiring.h"
#include "app/MeetingWindowsWiring.h"
#include "app/ModeActivationWiring.h"
#include "app/ModeFileNotice.h"
#include "app/ModeServices.h"
#include "app/PasteFailureNotice.h"
#include "app/RecorderPillWiring.h"
#include "app/RuntimeFolderNotice.h"
#include "app/ShellServices.h"
#include "app/SingleInstance.h"
#include "app/UncaughtExceptions.h"
#include "app/ViewServices.h"
#include "dictation/DictationEngine.h"
#include "dictation/TextInsertion.h"
#include "meeting/BatchDiarizer.h"
#include "meeting/MeetingManager.h"
#include "meeting/MeetingRecovery.h"
#include "meeting/speakers/MeetingSpeakerMonitor.h"
#include "modes/ModeManager.h"
#include "platform/linux/X11ApplicationActivation.h"
#include "shell/StatusItemManager.h"
#include "ui/meeting/MeetingViewsQuitParticipant.h"
#include "ui/meeting/window/MeetingWindowController.h"
#include "ui/meetingtoasts/MeetingToastWindowController.h"
#include "util/ShutdownParticipant.h"

#include <QPointer>

#include <unistd.h>

namespace velm {

namespace {

/// Finishes a dictation still recording when the application quits.
class DictationQuitParticipant final : public ShutdownParticipant {
public:
    // Both callbacks are called without a check, so neither may be empty. The first is a coroutine
    // that can wait, the second a plain call that is over when it returns.
    DictationQuitParticipant(std::function<QCoro::Task<void>()> finish, std::function<void()> finishAtOnce)
        : m_finish(std::move(finish)), m_finishAtOnce(std::move(finishAtOnce))
    {
    }
    QCoro::Task<void> finishForQuit() override
    {
        // Kept in a local so that the task lives in this coroutine's frame until it has finished.
        auto finishing = m_finish();
        co_await std::move(finishing);
    }
    void finishAtOnce() override { m_finishAtOnce(); }

private:
    std::function<QCoro::Task<void>()> m_finish;
    std::function<void()> m_finishAtOnce;
};

} // namespace

ApplicationDelegate::ApplicationDelegate(LaunchContext& context, QObject* parent) : QObject(parent), m_context(context)
{
    // Each group takes references to groups made before it, which fixes the order of these lines.
    // ModeServices needs the core and the cloud, for example, and HistoryServices needs the vault
    // inside the cloud group.
    m_core = std::make_unique<CoreServices>(registeredDefaults());
    m_cloud = std::make_unique<CloudServices>(*m_core);
    m_modes = std::make_unique<ModeServices>(*m_core, *m_cloud);
    m_history = std::make_unique<HistoryServices>(*m_core, *m_modes, *m_cloud->vault);
    m_input = std::make_unique<InputServices>(*m_core, *m_modes);
    m_audio = std::make_unique<AudioServices>(*m_core, *m_modes, *m_history);
    m_shell = std::make_unique<ShellServices>(*m_core, *m_modes, *m_audio, m_context.lifecycle);
    m_languageModels = std::make_unique<LanguageModelServices>(*m_modes);

    // The quit callbacks hold a QPointer, so they do nothing once this object is gone.
    QPointer<ApplicationDelegate> self(this);
    m_quitParticipant = std::make_unique<DictationQuitParticipant>(
        [self]() -> QCoro::Task<void> {
            // The captured pointer lives in the closure and not in the coroutine's frame, so it is
            // read only before the first suspension.
            if (!self)
                co_return;
            auto finishing = self->finishDictationForQuit();
            co_await std::move(finishing);
        },
        [self] {
            if (self)
                self->finishDictationAtOnce();
        });
    // The participants stay owned by this object, so the destructor must take both out of the
    // lifecycle before they are destroyed.
    m_context.lifecycle.addParticipant(*m_quitParticipant);
    // Made before any meeting window exists; buildMeetingWindows later hands it to the windows.
    m_meetingViewsQuit = std::make_unique<MeetingViewsQuitParticipant>();
    m_context.lifecycle.addParticipant(*m_meetingViewsQuit);
}

ApplicationDelegate::~ApplicationDelegate()
{
    // Teardown in order: nothing from outside reaches the services once they
    // start to go (the members are destroyed before QObject disconnects this).
    // The lifecycle outlives them: a display lost during the teardown ends
    // the process through it, and a quit past its limit may still resume.
    m_context.lifecycle.removeParticipant(*m_quitParticipant);
    m_context.lifecycle.removeParticipant(*m_meetingViewsQuit);
    m_context.singleInstance.close();
    // The null arguments stand for any signal and any slot, so this cuts every connection from the
    // single instance to this object.
    QObject::disconnect(&m_context.singleInstance, nullptr, this, nullptr);
    // The calendar reads on a worker and nudges meeting detection: it stops
    // before the groups it calls are destroyed.
    if (m_cloud)
        m_cloud->stopCalendar();
    setUncaughtExceptionHandler({});
    // The dictation group is null if buildDictation never ran. Otherwise the engine is shut down
    // while the groups it uses still exist, as members are destroyed only after this body.
    if (m_dictation)
        m_dictation->engine->shutdown();
}

QVariantMap ApplicationDelegate::registeredDefaults()
{
    // Handed to CoreServices as the first group is made, so the values are in place before a later
    // group is built. The value types differ: the onboarding progress is an int, the clipboard
    // delay a double.
    return {
        {QString::fromLatin1(kHasLaunchedBeforeKey), false},
        {QString::fromLatin1(kCloseRecordingViewEnabledKey), true},
        {QString::fromLatin1(kErrorLoggingEnabledKey), false},
        {QString::fromLatin1(kShowInTaskbarKey), true},
        {QString::fromLatin1(kCompletedOnboardingKey), false},
        {QString::fromLatin1(kOnboardingProgressKey), 0},
        {QString::fromLatin1(kAutoSubmitAfterPasteKey), false},
        {QStringLiteral("clipboardBehaviour"), QStringLiteral("bypass")},
        {QStringLiteral("clipboardHistoryEnabled"), false},
        {QStringLiteral("simulateKeypressesEnabled"), false},
        {QStringLiteral("restoreClipboardTimeDelay"), 1.0},
    };
}

// Second stage of the build, which relies on the groups made in the constructor. Views come first,
// then dictation, commands and meetings with their windows, and the engine's followers are
// connected near the end. It must run only once, because a second call would replace groups that
// others still refer to.
void ApplicationDelegate::buildDictation()
{
    CoreServices& core = *m_core;
    // The shortcut manager grabs its keys as it is made; the command group
    // registers their handlers in the same turn of the event loop, so no
    // press is lost.
    m_input->grabShortcuts(core);
    m_views = std::make_unique<ViewServices>(core, *m_modes, *m_input, *m_audio, *m_history, *m_shell, *m_cloud);
    // These notices need the desktop notifications, which exist only once ViewServices is made.
    // Services built earlier are therefore hooked up to them here.
    tellDesktopSessionLimits(m_input->desktopSession, m_input->sessionInput, m_views->desktopNotifications);
    tellRefusedClipboardWrites(*m_input->paster, m_views->desktopNotifications);
    // All problems go into one notice, one to a line, so two unread files give two lines. The
    // captured reference points into the views, and the destructor stops the calendar before they
    // are destroyed.
    m_cloud->calendarFileProblems = [&notices = m_views->desktopNotifications](const QStringList& problems) {
        notices.show({QStringLiteral("Some calendar files were not read"), problems.join(u'\n'), {}});
    };
    tellUnreadableModeFiles(*m_modes->modes, m_views->desktopNotifications);
    tellUnreadableSettingsFiles(*m_modes->settings, core.defaults, m_views->desktopNotifications);
    tellRuntimeFolderFallback(m_views->desktopNotifications, qEnvironmentVariable("XDG_RUNTIME_DIR"), ::geteuid());
    tellLinkEndpointProblems(m_views->desktopNotifications, m_context.singleInstance, this);
    m_diarization = std::make_unique<DiarizationServices>(*m_modes->models, core.folders);
    m_dictation = std::make_unique<DictationServices>(core, *m_cloud, *m_modes, *m_history, *m_input, *m_audio,
                                                      *m_languageModels, *m_views);
    // The diarizer and the prewarm callback share one raw pointer owned by m_diarization, which
    // has to outlive its use by the run services. The callback leaves the moment of prewarming to
    // them.
    m_dictation->runServices->attachBatchDiarizer(m_diarization->batch.get(),
                                                  [batch = m_diarization->batch.get()] { batch->prewarm(); });
    m_commands =
        std::make_unique<CommandServices>(core, *m_modes, *m_input, *m_audio, *m_shell, *m_dictation, *m_views);
    // The notes group borrows the dictation's model loader, and the meeting group below takes the
    // notes and the dictation's stage, so the three must be built in this order.
    m_meetingNotes =
        std::make_unique<MeetingNotesServices>(core, *m_cloud, *m_modes, *m_history, *m_languageModels,
                                               *m_dictation->localModelLoader, m_views->desktopNotifications);
    m_meetingShare =
        std::make_unique<MeetingShareServices>(core, *m_cloud, *m_history, m_input->pasteboard, m_input->frontmost);
    m_meetings = std::make_unique<MeetingServices>(core, *m_cloud, *m_modes, *m_history, *m_audio, *m_dictation->stage,
                                                   m_meetingNotes->notes.get(), m_diarization.get(),
                                                   &m_views->desktopNotifications);
    // The tray's image shows a meeting that records.
    connect(m_meetings->manager.get(), &MeetingManager::stateChanged, m_shell->tray.get(),
            [&tray = *m_shell->tray](MeetingManager::State state) {
                // Any state other than recording clears the mark.
                tray.setMeetingRecording(state == MeetingManager::State::recording);
            });
    // The pill was made with the views, before the meeting group existed, so it receives the
    // meeting objects afterwards.
    m_views->recorderPill->useMeeting(*m_meetings->manager, *m_meetings->neighbours);
    // Placed between the meeting group, which the windows are built on, and the detection and view
    // wirings, which take m_meetingWindows. Moved further down, it would leave them a null
    // pointer.
    buildMeetingWindows();
    m_views->useRecoveringMeetings(m_meetings->recovery->recoveringMeetings());
    // A meeting that records keeps the application folder where it is.
    m_views->soundAdvanced->setMeetingRecording(
        [meeting = m_meetings->shellState.get()] { return meeting && meeting->isRecording(); });
    // The fields are filled by position, so reordering Dependencies changes what each value here
    // means. An accessibility status without a value counts as off.
    m_meetingDetection = std::make_unique<MeetingDetectionWiring>(MeetingDetectionWiring::Dependencies{
        core.defaults, *m_meetings->manager, *m_meetings->modes, *m_meetings->shellState, *m_shell->meetingToasts,
        *m_cloud, m_views->desktopNotifications,
        core.folders.applicationSupportFolder() + QLatin1Char('/') + MeetingDetectionWiring::kHoldRecordFile,
        [&status = m_input->accessibilityStatus] { return status.isEnabled().value_or(false); },
        m_meetings->names.get(), m_meetingWindows.get()});
    // The views that need the meeting group are wired once it exists.
    m_meetingViews = std::make_unique<MeetingViewsWiring>(MeetingViewsWiring::Dependencies{
        m_views->settings->controller(), *m_history->history, core.bus, *m_meetings->manager, *m_modes->modes,
        *core.state, m_diarization->preloader.get(), m_meetingNotes->templates.get(), m_modes->models.get(),
        &core.folders, m_cloud->vault.get(), m_modes->settings.get(), &core.defaults,
        &m_meetings->recovery->recoveringMeetings(), m_meetingWindows.get(), m_cloud->calendarSource.get(),
        m_views->agentConnections.get(), m_audio->muffle ? &m_audio->muffle->systemAudioPermission() : nullptr,
        &m_views->windows->activationGuard()});
    // An application coming to the front re-evaluates the speaker roster's polling.
    MeetingSpeakerMonitor* speakerMonitor = &m_meetingDetection->speakerMonitor();
    // The monitor is also the connection's context object, so Qt drops the connection when it is
    // destroyed and the captured pointer is not used after that.
    connect(m_input->accessibility.get(), &AxManager::activeApplicationChanged, speakerMonitor,
            [speakerMonitor] { speakerMonitor->workspaceChanged(); });

    // The application state and the tray follow the engine directly.
    DictationEngine& engine = *m_dictation->engine;
    // The recording content and the composer were made with the views, before there was an engine,
    // so both are given it here.
    m_views->recordingContent->followEngine(engine);
    startKeyOutputForDictation(m_input->sessionInput, engine);
    m_views->agentComposer->followEngine(engine);
    connect(&engine, &DictationEngine::currentStateChanged, this,
            [&state = *core.state, &tray = *m_shell->tray](RecordingState recordingState) {
                // The shared state is set first, so it already holds the new value when the tray
                // applies it. Both are captured by reference, and the destructor shuts the engine
                // down while they still exist.
                state.setRecordingState(recordingState);
                tray.applyRecordingState(recordingState);
            });
    // No tick in the tray before the text is known to have landed.
    connect(m_dictation->insertion.get(), &TextInsertion::deliveryPending, m_shell->tray.get(),
            &StatusItemManager::deliveryPending);
    connect(m_dictation->insertion.get(), &TextInsertion::deliveryJudged, m_shell->tray.get(),
            &StatusItemManager::deliveryJudged);
    // The clipboard captured as context follows the user's copies while recording.
    m_input->clipboard->clipboardUpdateCallback = [&engine, &modes = *m_modes->modes, &state = *core.state,
                                                   &clipboard = *m_input->clipboard] {
        // A copy counts only while recording and only if the active mode takes context from the
        // clipboard. The mode is looked up at each copy, so a switch during the recording applies
        // from the next copy on.
        if (engine.currentState() == RecordingState::recording && modes.activeMode().contextFromClipboard)
            state.setActiveClipboardContent(clipboard.recentString(3));
    };
}

void ApplicationDelegate::buildMeetingWindows()
{
    // Starts with three values by position; the other fields are set one by one below. All of them
    // must be in place before the struct is moved into the wiring.
    MeetingWindowsWiring::Dependencies windows{*m_meetings->manager, m_core->bus, *m_meetingViewsQuit};
    windows.history = m_history->history.get();
    windows.defaults = &m_core->defaults;
    windows.frontmost = &m_input->frontmost;
    // No member here keeps the activation object, so its shared ownership passes to the windows.
    windows.activation = std::make_shared<X11ApplicationActivation>();
    windows.activationGuard = &m_views->windows->activationGuard();
    windows.share = m_meetingShare->service.get();
    windows.regeneration = m_meetingNotes->regeneration.get();
    windows.templates = m_meetingNotes->templates.get();
    windows.suggestions = m_meetingNotes->suggestions.get();
    // Made ahead of the windows because they receive its card factory, and kept as a member so
    // that it stays alive after this method returns.
    m_meetingShareSheet = std::make_unique<MeetingShareSheetWiring>(MeetingShareSheetWiring::Dependencies{
        *m_meetingShare, m_input->pasteboard, &m_views->modeActivation->appSource(), m_history->database.get()});
    windows.makeShareCard = m_meetingShareSheet->cardFactory();
    windows.pill = &m_views->recorderPill->recorder();
    windows.clipboard = m_input->clipboard.get();
    windows.vault = m_cloud->vault.get();
    windows.account = m_cloud->account.get();
    windows.levels = &m_meetings->neighbours->pillWaveform();
    // Lets the windows hear of new levels without knowing the class behind them. The connection
    // belongs to the given context and ends when that is destroyed.
    windows.followLevels = [neighbours = m_meetings->neighbours.get()](QObject* context,
                                                                       std::function<void()> stepped) {
        QObject::connect(neighbours, &ApplicationMeetingNeighbours::pillWaveformChanged, context, std::move(stepped));
    };
    // The function may be unset, and it may also return nothing; in both cases windows.details
    // stays empty.
    if (m_views->recordingDetails) {
        if (auto details = m_views->recordingDetails()) {
            // The details come from the views, which were built before the notes group, so the
            // templates are added at this point.
            details->templates = m_meetingNotes->templates.get();
            windows.details.emplace(*details);
        }
    }
    // The mode is fetched on every call, so a changed model counts at once. A mode of type meeting
    // with an empty languageModelID gives false, and so does a voice mode that has a model.
    windows.hasSummaryMode = [&modes = *m_modes->modes] {
        const Mode meeting = modes.ensureSystemMode(ModeType::meeting);
        return meeting.type != ModeType::voice && !meeting.languageModelID.isEmpty();
    };
    // The local struct is moved from here, so the lines below work on the finished wiring through
    // made.
    m_meetingWindows = std::make_unique<MeetingWindowsWiring>(std::move(windows));
    MeetingWindowsWiring* made = m_meetingWindows.get();
    // The tray's Quit asks first while a meeting records, as closing its window does.
    m_shell->tray->onQuit = [windows = QPointer<MeetingWindowsWiring>(made), &lifecycle = m_context.lifecycle] {
        // The quit task starts at the call and goes on after the local is gone. requestQuit may
        // run this lambda later, which works because it captures only the lifecycle, and that
        // outlives this object.
        const auto quit = [&lifecycle] {
            auto quitting = lifecycle.quit();
            Q_UNUSED(quitting);
        };
        // If the windows wiring is already gone there is nothing left to ask, and the quit starts
        // directly.
        if (windows)
            windows->requestQuit(quit);
        else
            quit();
    };
    // The recorder pill follows the live window once it is made.
    connect(made, &MeetingWindowsWiring::liveMade, this, [made, pill = m_views->recorderPill.get()] {
        // Without a genie the pill is not tied to the live window.
        if (made->genie())
            pill->useMeetingWindow(made->live(), *made->genie());
    });
    // The windows were given the neighbours' levels above, and the neighbours now get the windows.
    // Neither side could receive the other in its constructor, so this step has to come after both
    // exist.
    m_meetings->neighbours->attachWindows(made);
    m_meetings->neighbours->attachPromptToast(&m_shell->meetingToasts->prompt());
    // The views keep this function and may ask after the meeting windows are destroyed; the
    // QPointer is then null and the answer is false.
    m_views->windows->setMeetingWindowVisible(
        [windows = QPointer<MeetingWindowsWiring>(made)] { return windows && windows->isLiveWindowVisible(); });
}

} // namespace velm
