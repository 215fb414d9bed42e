// The launch sequence: the services are started in a fixed order.
#include "app/ApplicationDelegate.h"

#include "app/ApplicationEntry.h"
#include "app/ApplicationLifecycle.h"
#include "app/ApplicationWindows.h"
#include "app/AudioServices.h"
#include "app/CloudServices.h"
#include "app/CommandServices.h"
#include "app/CoreServices.h"
#include "app/DiarizationServices.h"
#include "app/DictationServices.h"
#include "app/FeatureIntroductions.h"
#include "app/HistoryServices.h"
#include "app/InputServices.h"
#include "app/LanguageModelServices.h"
#include "app/LaunchOnLogin.h"
#include "app/LaunchPreferences.h"
#include "app/ModeServices.h"
#include "app/PanelDesktopWatchers.h"
#include "app/ShellServices.h"
#include "app/SingleInstance.h"
#include "app/UrlSchemeRegistration.h"
#include "app/ViewServices.h"
#include "app/VocabularyPageWiring.h"
#include "dictation/DictationCompletion.h"
#include "meeting/detection/MeetingDetectionTypes.h"
#include "modes/ModeManager.h"
#include "util/CrashReporter.h"
#include "util/DataFolderAccess.h"
#include "util/FreedMemory.h"
#include "util/Logger.h"

#include <QPointer>
#include <QTimer>

namespace velm {

QCoro::Task<void> ApplicationDelegate::launch()
{
    QPointer<ApplicationDelegate> self(this);
    CoreServices& core = *m_core;
    CloudServices& cloud = *m_cloud;
    ModeServices& modes = *m_modes;

    // Fonts load with the first window that draws text (some 10 ms of its
    // first show), not at launch: loaded ahead they held over a megabyte in
    // every idle tray program.
    // velmorandine:// links reach this instance through the desktop entry.
    UrlSchemeRegistration().install();
    installPanelDesktopWatchers(core.bus, this);
    m_shell->appearance->apply(m_shell->appearance->current());
    // The sound effects preload on their own worker.
    m_audio->loadSounds(core);
    startCrashReporterIfEnabled();
    // The account key and the organisation policy: read once, not awaited
    // (the secure store may be slow to answer); an account change follows.
    cloud.vault->load().then([account = QPointer<AccountManager>(cloud.account.get()), &cloud,
                              models = QPointer<ModelManager>(modes.models.get())] {
        if (!account || !models)
            return;
        emit account->accountChanged();
        // Without an account the product's service is never asked: its model
        // list, like its warm-ups, would only carry this machine's identity
        // to a service the user does not use.
        if (cloud.productAccountStored())
            models->fetchRemoteCloudLanguageModels();
    });
    // The vocabulary runner follows every "settingsUpdated" from now on.
    m_languageModels->startVocabularyRunner(core, modes);

    // Model registry: custom voice models must be known before the modes
    // that use them are loaded and checked, so this load is awaited.
    auto loadingModels = modes.models->loadModelConfigurations();
    co_await std::move(loadingModels);
    if (!self)
        co_return;

    modes.modes->loadModes();
    modes.modes->ensureSystemMode(ModeType::meeting);
    modes.modes->moveMeetingModeOffCloudModels();
    modes.settings->loadSettings();
    if (dataFolderAccessDenied().get()) {
        core.dataFolderRecovery->showDataFolderPermissionAlert([self] {
            if (self)
                self->reloadAfterDataFolderRecovery();
        });
    }

    m_input->clipboard->poll();
    m_input->clipboard->startPolling();
    m_input->accessibility->start();
    cloud.filesync->startIfEnabled();

    m_audio->devices->refresh();

    LaunchPreferences::migrateSoundTheme(core.defaults);
    const bool speechEngineSetUp =
        LaunchPreferences::speechEngineSetUp(*modes.modes, *modes.models, cloud.productAccountStored());
    const bool showOnboarding = runOnboardingDecision(speechEngineSetUp);
    auto* introductions = new FeatureIntroductions(
        {core.defaults, core.bus, *modes.modes, *core.state, cloud.vault.get()}, core.state.get());
    introductions->launch(core.defaults.boolValue(QString::fromLatin1(kCompletedOnboardingKey)));
    syncLaunchAtLogin();
    DictationCompletion::migrateClipboardBehaviourPreference(core.defaults);

    if (!m_history->database->open())
        logErrorMessage(QStringLiteral("The recordings database could not be opened: ") +
                        m_history->database->openError());
    buildDictation();
    introductions->useActivationGuard(m_views->windows->activationGuard());
    // The speaker model, when detection prompts or a mode asks for speaker
    // labels; where it cannot run the request is answered without a download.
    m_diarization->requestModelAtLaunch(meetingDetectionModeFromString(core.defaults.stringValue(
                                            QStringLiteral("meetingDetectionMode"))) == MeetingDetectionMode::prompt,
                                        modes.modes->readModesFromDisk());
    // The views exist only from here on, and no page is made before this line.
    *m_views->vocabularyToasts = {&introductions->toastStore(), &introductions->toastManager()};
    m_views->warnings->startLaunchCheck();
    m_history->startMaintenance();
    registerObservers();
    m_views->recorderPill->showAtLaunch();
    if (showOnboarding)
        m_views->windows->showOnboardingAtLaunch();
    // The settings window is made at its first show (30-40 ms): built
    // ahead, hidden, it held its pages' memory in every idle tray program.
    ApplicationWindows* windows = m_views->windows.get();
    m_commands->recovery->install();

    connect(&m_context.singleInstance, &SingleInstance::linkReceived, this, &ApplicationDelegate::openLink);
    // Started again (the desktop entry): the main window comes up, the one
    // way back when no tray shows the program.
    connect(&m_context.singleInstance, &SingleInstance::secondStart, windows,
            [windows] { windows->showSettingsWindow(); });
    m_commands->links->openUrls(m_context.initialLinks);

    // Without a tray host (GNOME without its extension) the application
    // would have no visible face at all: its main window stands in. In a
    // Wayland session it would take the focus and a tile at every start
    // (sway), so a user who has nothing left to set up is spared it: the
    // record link they bound and a second start reach the program.
    if (!m_shell->trayView->isHostAvailable()) {
        const DisplaySessionKind session = m_input->desktopSession.kind;
        const bool waylandSession =
            session == DisplaySessionKind::wayland || session == DisplaySessionKind::xwaylandOnly;
        if (waylandSession && speechEngineSetUp && !showOnboarding) {
            logMessage("No system tray: the main window stays closed until the program is started again");
        } else {
            logMessage("No system tray: opening the main window");
            windows->showSettingsWindowAtLaunch();
        }
    }

    m_launched = true;
    logMessage("Launch finished");
    emit launched();
    // The tray's menus are needed when it is first clicked, not for the first
    // window: they are filled after the windows posted above are up.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->m_shell->refreshMenus();
    });
    // The calendar server answers its first call slowly (some 300 ms when it
    // has to be started); no dictation needs it, so it is asked after the launch.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->m_cloud->startCalendar(*self->m_core, self);
    });
    // The launch's later steps are over by then: what they freed goes back
    // to the system, so the idle program holds only what it still uses.
    QTimer::singleShot(kLaunchSettleTime, this, [self] {
        if (self)
            FreedMemory::returnToSystemThen(self, [] { logMessage("Launch settled"); });
    });
}

void ApplicationDelegate::startCrashReporterIfEnabled()
{
    if (m_core->defaults.boolValue(QString::fromLatin1(kErrorLoggingEnabledKey)))
        startCrashReporter();
}

bool ApplicationDelegate::runOnboardingDecision(bool speechEngineSetUp)
{
    // Decided before "hasLaunchedBefore" is written in this launch.
    if (!LaunchPreferences::onboardingNeeded(m_core->defaults, speechEngineSetUp))
        return false;
    LaunchPreferences::recordOnboardingShown(m_core->defaults);
    logMessage("Showing the onboarding");
    return true;
}

void ApplicationDelegate::syncLaunchAtLogin()
{
    UserDefaults& defaults = m_core->defaults;
    if (defaults.boolValue(QString::fromLatin1(LaunchOnLogin::kLaunchOnLoginKey))) {
        LaunchOnLogin launchOnLogin;
        if (!launchOnLogin.isEnabled())
            launchOnLogin.setEnabled(true);
    }
    defaults.setValue(QString::fromLatin1(kHasLaunchedBeforeKey), true);
}

void ApplicationDelegate::reloadAfterDataFolderRecovery()
{
    ModeServices& modes = *m_modes;
    modes.settings->loadSettings();
    modes.modes->loadModes();
    modes.modes->activateMode(modes.modes->activeModeKey(), false);
    modes.models->loadModelConfigurations();
    if (RecordingFolderSync::listFolder(m_core->recordingsFolder()))
        m_history->startMaintenance();
}

} // namespace velm
