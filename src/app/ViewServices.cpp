#include "app/ViewServices.h"

#include "app/AudioServices.h"
#include "app/CoreServices.h"
#include "app/HistoryServices.h"
#include "app/InputServices.h"
#include "app/ModeServices.h"
#include "app/SessionEventPosting.h"

namespace velm {

ViewServices::ViewServices(CoreServices& core, ModeServices& modes, InputServices& input, AudioServices& audio,
                           HistoryServices& history)
{
    ShortcutManager& shortcuts = *input.shortcuts;
    recordingPresenter = std::make_unique<RecordingWindowPresenter>(*core.state, *modes.modes, shortcuts, core.bus);
    RecordingWindowPresenter& presenter = *recordingPresenter;

    // The windows' views, the recorder pill, the meeting window and the agent
    // companion come with their own areas: until then the windows show
    // placeholders and those hooks stay empty.
    ApplicationWindows::Collaborators around;
    around.recording.setModeChangeShown = [&presenter](bool shown) { presenter.setModeChangeShown(shown); };
    around.recording.setShortcutsActive = [&shortcuts](const QStringList& names, bool active) {
        QList<VLKeyboardShortcutName> named;
        for (const QString& name : names)
            named << VLKeyboardShortcutName{name};
        shortcuts.setShortcutsActive(named, active);
    };
    around.endOnboardingShortcutRehearsal = [&shortcuts] { shortcuts.endOnboardingRehearsal(); };
    around.recordingViewEnabled = [&presenter] { return presenter.recordingViewEnabled(); };
    around.lastDeeplinkActivation = [this] { return lastLinkActivation; };
    settings = std::make_unique<SettingsWindowViews>(*core.state, core.defaults, core.bus, *history.history);
    recordingContent = std::make_unique<RecordingWindowContent>(*core.state, shortcuts, *modes.modes, *audio.waveForm,
                                                                core.bus);
    agents = AgentCompanionWiring::build(input.frontmost, core.bus);
    around.recording.agentSessions = agents.get();
    ApplicationWindows::Views views;
    views.settings = settings->factory();
    views.recording = recordingContent.get();
    windows = std::make_unique<ApplicationWindows>(*core.state, core.defaults, core.bus, std::move(views),
                                                   std::move(around));
    ApplicationWindows& shown = *windows;
    QObject::connect(&presenter, &RecordingWindowPresenter::recordingViewRequested, &shown,
                     [&shown] { shown.presentRecordingView(); });
    QObject::connect(&presenter, &RecordingWindowPresenter::recordingWindowCloseRequested, &shown,
                     [&shown] { shown.closeRecordingWindow(); });

    DictationFailureNotifier::Hooks failureHooks;
    failureHooks.openSettings = [&shown] { shown.showSettingsWindow(); };
    failureHooks.showInRecordingWindow = [&shown, &shortcuts](const QString& reason) {
        // The recording is over: its shortcuts go now, the window a little later.
        shortcuts.setShortcutsActive({VLKeyboardShortcutName::cancelRecording, VLKeyboardShortcutName::actionSubmit},
                                     false);
        shown.recording().showFailure(reason);
    };
    failureNotifier = std::make_unique<DictationFailureNotifier>(desktopNotifications, std::move(failureHooks));

    warnings = WarningWiring::build(audio.sounds->audioEngine(), input.accessibilityStatus,
                                    makeSessionEventPosting(input.desktopSession, input.sessionInput),
                                    [&state = *core.state] { return state.isOnboardingPresented; });
    agents->showNoticesIn(warnings->warningWindow());
}

ViewServices::~ViewServices() = default;

} // namespace velm
