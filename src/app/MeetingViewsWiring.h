#pragma once

#include "ui/meeting/list/MeetingsListPorts.h"

#include <functional>
#include <memory>

class QWidget;

namespace velm {

class AgentMCPManager;
class AppFolders;
class CalendarServiceSource;
class ApplicationState;
class HistoryManager;
class MeetingManagerVoiceModelSwitch;
class MeetingSettingsSheetFactory;
class ModelManager;
class WindowActivationGuard;
class ModelManagerPickerSource;
class ModelManagerTierDownloads;
class ModelManagerTierLookup;
class SettingsManager;
class UserDefaults;
class Vault;
class MeetingDiarizerPreloader;
class MeetingManager;
class MeetingManagerListSource;
class ModeManagerSetupSource;
class MeetingWindowsWiring;
class MeetingTemplateManager;
class RecoveringMeetings;
class ModeManager;
class NotificationCenter;
class SettingsWindowController;
class MeetingsOnboardingWindowController;
class OnboardingKnobs;
class MeetingsTourScenes;
class SystemAudioPermission;

/// The meeting views that need the meeting group: the settings window's
/// Meetings page, handed to the window's page builder from here, with the
/// meeting windows it opens, and the history's provider of the meeting
/// being recorded (left out of the list).
/// Built after the meeting group; every port it hands out does nothing once
/// it is gone. Main thread only.
class MeetingViewsWiring {
public:
    struct Dependencies {
        SettingsWindowController& settings;
        HistoryManager& history;
        NotificationCenter& bus;
        MeetingManager& manager;
        ModeManager& modes;
        ApplicationState& state;
        MeetingDiarizerPreloader* preloader = nullptr;
        const MeetingTemplateManager* templates = nullptr;
        /// What the meeting settings sheet edits the meeting mode's models
        /// with; without the catalogue the Meetings page has no gear.
        ModelManager* models = nullptr;
        const AppFolders* folders = nullptr;
        const Vault* vault = nullptr;
        SettingsManager* settingsStore = nullptr;
        UserDefaults* defaults = nullptr;
        /// Meetings cut off by a crash whose recovery runs (their rows say so).
        const RecoveringMeetings* recovering = nullptr;
        /// The live and review windows the card, "New recording" and the
        /// rows open; null: "New recording" starts the meeting without a
        /// window, and the card and the rows open nothing.
        MeetingWindowsWiring* windows = nullptr;
        /// The settings sheet's Notifications and Agents cards; each shows
        /// only with its service.
        CalendarServiceSource* calendar = nullptr;
        AgentMCPManager* agents = nullptr;
        /// With the settings file: the meetings tour (its info button and its
        /// first-visit opening).
        SystemAudioPermission* systemAudio = nullptr;
        /// Whether the meetings tour may take the focus; null: always.
        const WindowActivationGuard* activation = nullptr;
    };
    using SettingsSheetFactory = std::function<QWidget*(QWidget* parent, bool scrollToAgents)>;

    explicit MeetingViewsWiring(Dependencies dependencies);
    ~MeetingViewsWiring();
    MeetingViewsWiring(const MeetingViewsWiring&) = delete;
    MeetingViewsWiring& operator=(const MeetingViewsWiring&) = delete;

    /// The meeting settings sheet's content; none hides the Meetings page's
    /// gear. Made from the dependencies when they name the catalogue.
    void setSettingsSheetFactory(SettingsSheetFactory factory);
    /// What the Meetings page is given (tests of the wiring).
    MeetingsListPorts ports() const;

private:
    void makeSettingsSheet();
    void makeTour();

    Dependencies m_deps;
    std::unique_ptr<MeetingManagerListSource> m_source;
    std::unique_ptr<ModeManagerSetupSource> m_setup;
    // The sheet's services live as long as the application, so that a tier
    // download started in a sheet that has closed still saves its result.
    std::unique_ptr<MeetingManagerVoiceModelSwitch> m_voiceModelSwitch;
    std::unique_ptr<ModelManagerTierLookup> m_tierLookup;
    std::unique_ptr<ModelManagerTierDownloads> m_tierDownloads;
    std::unique_ptr<ModelManagerPickerSource> m_pickerSource;
    std::unique_ptr<MeetingSettingsSheetFactory> m_sheetFactory;
    std::unique_ptr<OnboardingKnobs> m_tourKnobs;
    std::unique_ptr<MeetingsTourScenes> m_tourScenes;
    std::unique_ptr<MeetingsOnboardingWindowController> m_tour;
    SettingsSheetFactory m_sheet;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    /// The preloader's unavailable reason was told (once per run).
    std::shared_ptr<bool> m_toldUnavailable = std::make_shared<bool>(false);
};

} // namespace velm
