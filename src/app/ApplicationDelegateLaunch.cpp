// The launch sequence: the services are started in a fixed order.
#include "app/ApplicationDelegate.h"

#include "app/ApplicationEntry.h"
#include "app/ApplicationLifecycle.h"
#include "app/ApplicationServices.h"
#include "app/LaunchPreferences.h"
#include "app/SingleInstance.h"
#include "app/UrlSchemeRegistration.h"
#include "platform/linux/CalendarStoreChoice.h"
#include "platform/linux/PulseAudioPlayback.h"
#include "ui/text/PlainInputField.h"
#include "util/CrashReporter.h"
#include "util/DataFolderAccess.h"
#include "util/Logger.h"

#include <QPointer>
#include <QTimer>

namespace velm {

QCoro::Task<void> ApplicationDelegate::launch()
{
    QPointer<ApplicationDelegate> self(this);
    Services& s = *m_services;

    // Fonts and the input context load now, not at the first field's focus.
    PlainInputField::warmUpTextSystem();
    // velmorandine:// links reach this instance through the desktop entry.
    UrlSchemeRegistration().install();
    s.appearance->apply(s.appearance->current());
    // The sound effects preload on their own worker.
    s.sounds = std::make_unique<SoundEffectManager>(s.defaults, SoundEffectManager::defaultSoundsFolder(),
                                                    [] { return std::make_unique<PulseAudioPlayback>(); });
    startCrashReporterIfEnabled();
    // The account key and the organisation policy: read once, not awaited
    // (the secure store may be slow to answer); an account change follows.
    s.vault->load().then([self] {
        if (!self)
            return;
        emit self->m_services->account->accountChanged();
        self->startAccountServices();
    });
    // The vocabulary runner follows every "settingsUpdated" from now on.
    s.vocabularyModels = std::make_unique<CatalogVelmovocabModelSource>(*s.models, s.folders);
    s.vocabularyRunner = std::make_unique<VelmovocabAudioRunner>(VelmovocabAudioRunner::Dependencies{
        *s.vocabularyModels, defaultVelmovocabAudioEngineFactory(), s.folders.applicationSupportFolder()});
    s.vocabularyRunner->observeSettings(s.bus);

    // Model registry: custom voice models must be known before the modes
    // that use them are loaded and checked, so this load is awaited.
    auto loadingModels = s.models->loadModelConfigurations();
    co_await std::move(loadingModels);
    if (!self)
        co_return;

    s.modes->loadModes();
    s.modes->ensureSystemMode(ModeType::meeting);
    s.modes->moveMeetingModeOffCloudModels();
    s.settings->loadSettings();
    if (dataFolderAccessDenied().get()) {
        s.dataFolderRecovery->showDataFolderPermissionAlert([self] {
            if (self)
                self->reloadAfterDataFolderRecovery();
        });
    }

    s.clipboard->clipboardUpdateCallback = [self] {
        if (self)
            self->clipboardDidChange();
    };
    s.clipboard->poll();
    s.clipboard->startPolling();
    s.accessibility->start();
    s.warnings = WarningWiring::build(s.sounds->audioEngine(), s.accessibilityStatus,
                                      [self] { return self && self->m_services->state->isOnboardingPresented; });
    s.warnings->startLaunchCheck();
    s.filesync->startIfEnabled();

    s.tray->onSelectMode = [self](const Mode& mode) {
        if (!self)
            return;
        self->m_services->modes->selectMode(mode.key);
        self->refreshMenus();
    };
    s.tray->onCheckForUpdates = [self] {
        if (self)
            self->checkForUpdates();
    };
    s.tray->onQuit = [self] {
        if (self)
            self->m_context.lifecycle.quit();
    };
    s.devices->refresh();
    refreshMenus();
    startCalendar();

    migrateSoundTheme();
    runOnboardingDecision();
    syncLaunchAtLogin();
    DictationCompletion::migrateClipboardBehaviourPreference(s.defaults);

    if (!s.database->open())
        logErrorMessage(QStringLiteral("The recordings database could not be opened: ") + s.database->openError());
    buildDictation();
    startRecordingMaintenance();
    registerObservers();
    // Built ahead, hidden, so that it opens at once when asked for.
    QTimer::singleShot(2000, this, [self] {
        if (self)
            self->m_services->windows->buildSettingsWindowIfNeeded();
    });
    s.recovery->install();

    connect(&m_context.singleInstance, &SingleInstance::linkReceived, this, &ApplicationDelegate::openLink);
    s.links->openUrls(m_context.initialLinks);

    // Without a tray host (GNOME without its extension) the application
    // would have no visible face at all: its main window stands in.
    if (!s.trayView->isHostAvailable()) {
        logMessage("No system tray: opening the main window");
        s.windows->showSettingsWindow();
    }

    m_launched = true;
    logMessage("Launch finished");
    emit launched();
}

bool ApplicationDelegate::productAccountStored() const
{
    const std::optional<QString> key = m_services->vault->cachedString(VaultItemKind::accountKey);
    return key && !key->trimmed().isEmpty();
}

void ApplicationDelegate::startAccountServices()
{
    // Without an account the product's service is never asked: its model
    // list, like its warm-ups, would only carry this machine's identity
    // to a service the user does not use.
    if (!productAccountStored())
        return;
    m_services->models->fetchRemoteCloudLanguageModels();
}

void ApplicationDelegate::startCalendar()
{
    Services& s = *m_services;
    QStringList ownAddresses;
    if (const QString email = s.account->userEmail(); !email.isEmpty())
        ownAddresses << email;
    // The desktop's calendar server when it answers, else .ics files the user keeps here.
    s.calendarStore = makeCalendarStore(s.folders.userDataFolder() + QStringLiteral("/calendars"), ownAddresses);
    Vault& vault = *s.vault;
    CalendarService::Collaborators collaborators{*s.calendarStore, s.defaults};
    collaborators.organizationAllows = [&vault] {
        if (const std::optional<OrganizationVaultData> policy = vault.cachedOrganizationPolicy())
            return policy->recordSystemAudioEnabled;
        // A policy this machine keeps but cannot read now allows nothing.
        return !vault.organizationPolicyUnreadable();
    };
    s.calendar = std::make_unique<CalendarService>(collaborators);
    // No meeting detection in this build takes the nudges yet.
    s.calendar->start();
    connect(s.account.get(), &AccountManager::accountChanged, s.calendar.get(),
            [this] { m_services->calendar->start(); });
}

void ApplicationDelegate::startCrashReporterIfEnabled()
{
    if (m_services->defaults.boolValue(QString::fromLatin1(kErrorLoggingEnabledKey)))
        startCrashReporter();
}

void ApplicationDelegate::runOnboardingDecision()
{
    // The onboarding view is not part of this build yet: an empty onboarding
    // window could never be completed, so it is not shown.
    if (LaunchPreferences::onboardingNeeded(m_services->defaults))
        logMessage("Onboarding not completed; no onboarding window in this build");
}

void ApplicationDelegate::migrateSoundTheme()
{
    LaunchPreferences::migrateSoundTheme(m_services->defaults);
}

void ApplicationDelegate::syncLaunchAtLogin()
{
    UserDefaults& defaults = m_services->defaults;
    if (defaults.boolValue(QString::fromLatin1(LaunchOnLogin::kLaunchOnLoginKey))) {
        LaunchOnLogin launchOnLogin;
        if (!launchOnLogin.isEnabled())
            launchOnLogin.setEnabled(true);
    }
    defaults.setValue(QString::fromLatin1(kHasLaunchedBeforeKey), true);
}

void ApplicationDelegate::startRecordingMaintenance()
{
    if (m_services->database->isOpen())
        m_services->maintenance->startMaintenance();
}

void ApplicationDelegate::reloadAfterDataFolderRecovery()
{
    Services& s = *m_services;
    s.settings->loadSettings();
    s.modes->loadModes();
    s.modes->activateMode(s.modes->activeModeKey(), false);
    s.models->loadModelConfigurations();
    const QString recordings = s.folders.appSubfolder(QStringLiteral("recordings"));
    if (RecordingFolderSync::listFolder(recordings))
        startRecordingMaintenance();
}

} // namespace velm
