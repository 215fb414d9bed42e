/*
 * Connects the Sound and Advanced settings pages to the application's managers through small
 * callbacks. The constructor builds the shared parts once: the tap mixer readings, the set-up that
 * uses them, and the folder move. soundPage() and advancedPage() return factories that make a new
 * page at each call and lend it those parts by reference. The factories capture this object and
 * the callbacks hold references or pointers to the managers, so these must outlive the factories
 * and the pages they made.
 */
#include "app/SoundAdvancedPagesWiring.h"

#include "app/MuffleServices.h"
#include "agent/AgentPlugin.h"
#include "audio/SoundEffectManager.h"
#include "catalog/ModelManager.h"
#include "cloud/AccountManager.h"
#include "cloud/FilesyncManager.h"
#include "dictation/ApplicationState.h"
#include "ui/settings/general/AdvancedSettings.h"
#include "ui/settings/general/AgentPluginRows.h"
#include "ui/settings/general/AppFolderMove.h"
#include "ui/settings/general/AudioView.h"
#include "ui/settings/general/TapMixerReadings.h"
#include "ui/settings/general/TapMixerSetup.h"
#include "util/AppFolders.h"
#include "util/UserDefaults.h"

namespace velm {

SoundAdvancedPagesWiring::SoundAdvancedPagesWiring(Dependencies dependencies)
    : m_deps(dependencies), m_readings(std::make_unique<TapMixerReadings>())
{
    if (m_deps.muffle)
        m_readings->follow(m_deps.muffle->routerWatch());
    TapMixerSetup::Ports ports;
    // The set-up is handed a bare pointer. m_readings is declared before m_setup, so it is built
    // first and destroyed last, and the pointer holds for the set-up's whole life.
    ports.readings = m_readings.get();
    // None of the routers the set-up knows exists on this desktop: the set-up
    // reports that, and the callout falls back to its manual steps.
    ports.autoSetUp = [](TapMixer, std::function<void(std::optional<QString>)> finished) {
        // Answers before autoSetUp returns, so the caller has to cope with `finished` running
        // inside its own call.
        finished(QObject::tr("this router cannot be set up automatically on this desktop"));
    };
    m_setup = std::make_unique<TapMixerSetup>(std::move(ports));

    AppFolderMove::Ports move;
    // The lambdas below outlive this constructor. Capturing `folders` and `state` by reference is
    // sound because these locals are themselves references to the managers; `filesync` is a local
    // pointer and has to be copied.
    AppFolders& folders = m_deps.folders;
    ApplicationState& state = m_deps.state;
    FilesyncManager* filesync = m_deps.filesync;
    move.currentFolder = [&folders] { return folders.userDataFolder(); };
    // m_meetingRecording is read through `this` at each call, since setMeetingRecording() can run
    // only after construction. While it is unset, no meeting counts as recording.
    move.isRecording = [this, &state] {
        const RecordingState recording = state.recordingState();
        // A dictation still writes into its recording folder while it is processed.
        const bool dictating = recording == RecordingState::recording || recording == RecordingState::processing;
        return dictating || (m_meetingRecording && m_meetingRecording());
    };
    move.isSyncing = [filesync] { return filesync && filesync->isCycleRunning(); };
    move.move = [&folders](const QString& parent) { return folders.moveAppFolder(parent); };
    m_move = std::make_unique<AppFolderMove>(std::move(move));
}

// Defined here because the header only forward-declares the types its unique_ptrs delete.
SoundAdvancedPagesWiring::~SoundAdvancedPagesWiring() = default;

SettingsPageBuilder::Factory SoundAdvancedPagesWiring::soundPage()
{
    return [this](QWidget* parent) -> SettingsPage* {
        SoundEffectManager& sounds = m_deps.sounds;
        MuffleServices* muffle = m_deps.muffle;
        // The readings outlive a page, so the selection is refreshed at each opening; the observer
        // below passes on later changes of the default.
        m_readings->setMuffleSelected(muffle && muffle->isMuffleSelected());
        // Filled by position: members added to or reordered in AudioView::Dependencies have to be
        // matched here.
        AudioView::Dependencies dependencies{m_deps.defaults, *m_setup, {}, {}, {}, {}, false, {}};
        dependencies.playStart = [&sounds] { sounds.playStart(); };
        dependencies.playStop = [&sounds] { sounds.playStop(); };
        dependencies.applyVolume = [&sounds](double volume) { sounds.setSoundEffectVolume(volume); };
        // Zuruve taps other programs' audio one by one, which this desktop cannot.
        dependencies.muffleAvailable = false;
        auto* page = new AudioView(std::move(dependencies), parent);
        m_deps.defaults.observe(QLatin1String(AudioView::kDefaultPlaybackBehaviorKey), page,
                                [readings = m_readings.get(), muffle](const QVariant&) {
                                    readings->setMuffleSelected(muffle && muffle->isMuffleSelected());
                                });
        return page;
    };
}

SettingsPageBuilder::Factory SoundAdvancedPagesWiring::advancedPage()
{
    return [this](QWidget* parent) -> SettingsPage* {
        AppFolders& folders = m_deps.folders;
        ModelManager& models = m_deps.models;
        FilesyncManager* filesync = m_deps.filesync;
        AccountManager* account = m_deps.account;
        AdvancedSettings::Dependencies dependencies{m_deps.defaults, *m_move, {}, {}, {}, {}, {}, {}};
        dependencies.appFolder = [&folders] { return folders.userDataFolder(); };
        dependencies.fileSync.isEnabled = [filesync] { return filesync && filesync->filesyncEnabled(); };
        dependencies.fileSync.isEnabling = [filesync] { return filesync && filesync->isEnabling(); };
        // Without file sync the request is dropped, and isEnabled goes on answering false.
        dependencies.fileSync.setEnabled = [filesync](bool on) {
            if (filesync)
                filesync->setFilesyncEnabled(on);
        };
        dependencies.fileSync.userEmail = [account] { return account ? account->userEmail() : QString(); };
        dependencies.showExperimentalModels = [&models] { return models.showExperimentalModels(); };
        dependencies.setShowExperimentalModels = [&models](bool show) { models.setShowExperimentalModels(show); };
        // AgentPluginSection takes both by reference, so one of them alone is not enough and the
        // callback stays empty.
        if (m_deps.agentPlugins && m_deps.bus)
            dependencies.agentPlugins = [installer = m_deps.agentPlugins, bus = m_deps.bus](QWidget* column) {
                return new AgentPluginSection(*installer, *bus, column);
            };
        auto* page = new AdvancedSettings(std::move(dependencies), parent);
        // The page is the connections' receiver, so they end with it while the manager lives on.
        if (filesync) {
            QObject::connect(filesync, &FilesyncManager::filesyncEnabledChanged, page,
                             &AdvancedSettings::refreshFileSync);
            QObject::connect(filesync, &FilesyncManager::isEnablingChanged, page, &AdvancedSettings::refreshFileSync);
        }
        return page;
    };
}

} // namespace velm
