#pragma once

#include "app/AgentCompanionWiring.h"
#include "app/ApplicationWindows.h"
#include "app/DictationFailureNotifier.h"
#include "app/RecorderPillWiring.h"
#include "app/RecordingWindowContent.h"
#include "app/RecordingWindowPresenter.h"
#include "app/SettingsWindowViews.h"
#include "app/TranscribeFilePicker.h"
#include "app/UsageStatisticsWiring.h"
#include "app/WarningWiring.h"
#include "platform/linux/DBusDesktopNotifications.h"
#include "ui/history/RecordingDetailsSheet.h"

#include <functional>
#include <memory>
#include <optional>

namespace velm {

class FreedMemoryAtWindowClose;

class AgentChatSurfaceWiring;
class AgentCLIInstaller;
class AgentMCPManager;
class AgentPromptDelivery;
class AgentPluginCatalog;
class AgentComposerWiring;
class DebugWindowWiring;
class OnboardingWiring;

struct AudioServices;
struct CloudServices;
struct CoreServices;
struct HistoryServices;
struct InputServices;
struct ModeServices;
struct ShellServices;
struct VocabularyPageToasts;
class TranscribePageWiring;
class ModeActivationWiring;
class RecoveringMeetings;
class SoundAdvancedPagesWiring;

/// The application's windows and what presents them: one controller or
/// presenter per window, each built here from the services it names. A new
/// window's controller is added to this group. Views live in src/ui/<area>
/// libraries that src/app links and never include src/app; each window's
/// wiring sits in one src/app file (SettingsWindowViews, RecordingWindowContent)
/// that takes exactly the services it needs. Views bind to Qt properties and
/// change signals and send intents back; settings pages follow SettingsPage.
/// What a constructor is given is a struct named Dependencies; a struct of
/// handlers that only hear about an object's progress is named Callbacks.
/// Main thread only.
struct ViewServices {
    ViewServices(CoreServices& core, ModeServices& modes, InputServices& input, AudioServices& audio,
                 HistoryServices& history, ShellServices& shell, CloudServices& cloud);
    ~ViewServices();
    ViewServices(const ViewServices&) = delete;
    ViewServices& operator=(const ViewServices&) = delete;

    std::unique_ptr<RecordingWindowPresenter> recordingPresenter;
    /// The history rows follow the meeting recovery from here (the meeting
    /// services are made after the views).
    std::function<void(const RecoveringMeetings&)> useRecoveringMeetings;
    /// The recording-information page's services, shared with the History page.
    std::function<std::optional<RecordingDetailsSheet::Dependencies>()> recordingDetails;
    /// The mode editor's activation and shortcut card; outlives the pages.
    std::unique_ptr<ModeActivationWiring> modeActivation;
    /// The Transcribe page's tier downloads; outlives the settings window's pages.
    std::unique_ptr<TranscribePageWiring> transcribe;
    std::unique_ptr<AgentPluginCatalog> agentPlugins;
    /// The desktop agent applications meetings can be handed to (the agents
    /// card of the meeting settings shows them).
    std::unique_ptr<AgentCLIInstaller> companionInstaller;
    std::unique_ptr<AgentPromptDelivery> agentPromptDelivery;
    std::unique_ptr<AgentMCPManager> agentConnections;
    std::unique_ptr<SoundAdvancedPagesWiring> soundAdvanced;
    std::unique_ptr<OnboardingWiring> onboarding;
    /// The home page's statistics and the settings window's share and typing-test overlays.
    std::unique_ptr<UsageStatisticsWiring> statistics;
    /// The settings window's controller and views (outlives the windows).
    std::unique_ptr<SettingsWindowViews> settings;
    /// What the recording window shows, fed from the dictation's state.
    std::unique_ptr<RecordingWindowContent> recordingContent;
    /// The recorder pill, shown instead of the recording window in its form.
    std::unique_ptr<RecorderPillWiring> recorderPill;
    /// Outlives the windows, which reach it through their agent port.
    std::unique_ptr<AgentCompanionWiring> agents;
    std::unique_ptr<AgentComposerWiring> agentComposer;
    /// The developer's debug window; none in builds without it.
    std::unique_ptr<DebugWindowWiring> debugWindow;
    /// The chat surface above the recording window; outlives the windows.
    std::unique_ptr<AgentChatSurfaceWiring> agentChatSurface;
    std::unique_ptr<ApplicationWindows> windows;
    DBusDesktopNotifications desktopNotifications;
    /// A dictation that produced no text is told to the user.
    std::unique_ptr<DictationFailureNotifier> failureNotifier;
    /// The file picker of a file transcription.
    TranscribeFilePicker filePicker;
    /// The one warning window, and the accessibility warning presented on it
    /// (its alert plays through the sound effects, which outlive this group).
    std::unique_ptr<WarningWiring> warnings;
    /// A closed window's freed memory goes back to the system.
    std::unique_ptr<FreedMemoryAtWindowClose> freedAtWindowClose;
    /// The Vocabulary page's onboarding toasts, filled in by the launch.
    std::shared_ptr<VocabularyPageToasts> vocabularyToasts;
};

} // namespace velm
