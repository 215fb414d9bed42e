#pragma once

#include "ui/settings/SettingsPageBuilder.h"

#include <functional>
#include <memory>

namespace velm {

class AccountManager;
class AgentPluginInstaller;
class AppFolderMove;
class AppFolders;
class ApplicationState;
class FilesyncManager;
class ModelManager;
class MuffleServices;
class NotificationCenter;
class SoundEffectManager;
class TapMixerReadings;
class TapMixerSetup;
class UserDefaults;

/// The Sound and Advanced pages in the running application: the shared
/// Zuruve set-up (it outlives the page, so a set-up goes on when the page
/// closes) and the application folder's move.
class SoundAdvancedPagesWiring {
public:
    struct Dependencies {
        UserDefaults& defaults;
        ApplicationState& state;
        AppFolders& folders;
        SoundEffectManager& sounds;
        ModelManager& models;
        MuffleServices* muffle = nullptr;     ///< none: no router watch
        FilesyncManager* filesync = nullptr;  ///< none: file sync is off
        AccountManager* account = nullptr;
        /// The coding agents of the Advanced page's Agent Plugins section;
        /// none: the section is absent.
        AgentPluginInstaller* agentPlugins = nullptr;
        NotificationCenter* bus = nullptr;
    };

    explicit SoundAdvancedPagesWiring(Dependencies dependencies);
    ~SoundAdvancedPagesWiring();

    SettingsPageBuilder::Factory soundPage();
    SettingsPageBuilder::Factory advancedPage();
    /// A meeting records (the meetings are built after the views).
    void setMeetingRecording(std::function<bool()> isRecording) { m_meetingRecording = std::move(isRecording); }

private:
    Dependencies m_deps;
    std::unique_ptr<TapMixerReadings> m_readings;
    std::unique_ptr<TapMixerSetup> m_setup;
    std::unique_ptr<AppFolderMove> m_move;
    std::function<bool()> m_meetingRecording;
};

} // namespace velm
