#pragma once

#include "app/RecordingWindowController.h"
#include "platform/ActiveWindow.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/windows/NormalWindow.h"
#include "ui/windows/WindowActivationGuard.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

class ApplicationState;
class NotificationCenter;
class UserDefaults;

/// The application's own windows: the recording window with the agent's chat
/// surface, the settings, onboarding, model download and debug windows; what
/// happens when one closes or is to be maximised, and when the application is
/// activated while none is open. The views inside come from their areas
/// through factories; a window without one shows an empty placeholder.
/// The composition root owns one. Main thread only, except closeRecordingWindow.
class ApplicationWindows : public QObject {
    Q_OBJECT
public:
    static constexpr QSize kSettingsSize{750, 500};
    static constexpr QSize kSettingsMinimumSize{750, 400};
    static constexpr QSize kOnboardingSize{480, 600};
    static constexpr QSize kToolWindowSize{750, 900};
    static constexpr int kDebugWindowRightMargin = 20;
    static constexpr int kReopenDelayMs = 500;
    /// How often, and how many times, a launch window is looked at until it is on screen.
    static constexpr int kLaunchExposePollMs = 20;
    static constexpr int kLaunchExposePolls = 500;
    /// Without a word from the paster: how long after a dictation completed
    /// its paste may still be on its way (the paste keys wait up to three
    /// seconds for the user to let go).
    static constexpr int kPasteInFlightMs = 5000;
    static constexpr qint64 kRecentLinkMs = 2000;
    static constexpr auto kCompletedOnboardingKey = "completedOnboarding";
    /// Whether the application has a face in the taskbar: activated with every
    /// window closed, it opens the settings again. The stored name is the data
    /// model's (it syncs with the Mac's Dock setting).
    static constexpr auto kShowInTaskbarKey = "showApplicationInDock";
    static constexpr auto kDownloadFrameName = "Download model";
    static constexpr auto kDebugFrameName = "Debug Panel";

    /// The views of the windows; any may be empty.
    struct Views {
        WindowContentProvider* recording = nullptr;
        WindowViewFactory settings;
        WindowViewFactory onboarding;
        WindowViewFactory debug;
        /// The download view for a model (language "en"; its cancel and
        /// completion do nothing).
        std::function<QWidget*(QWidget* window, const QString& modelID)> modelDownload;
    };

    /// What the windows read and drive around them; any may be empty.
    struct Dependencies {
        RecordingWindowController::Dependencies recording;
        std::function<void()> endOnboardingShortcutRehearsal;
        /// The recording window preference (false while the onboarding is up).
        std::function<bool()> recordingViewEnabled;
        /// The live meeting window is on screen (it counts as an open window).
        std::function<bool()> meetingWindowVisible;
        /// A file picker of a file transcription is open.
        std::function<bool()> openPanelShown;
        /// The desktop's active window, where it tells.
        std::function<std::optional<ActiveWindowInfo>()> activeWindow;
        /// A dictation's text is being typed or pasted (for as long as that
        /// takes: the wait for the user to let go of the keys, the landing
        /// watch, a long text typed key by key).
        std::function<bool()> pasteInFlight;
        /// Where the delayed reopen waits; Qt's timers when none.
        DelayScheduler* scheduler = nullptr;
    };

    ApplicationWindows(ApplicationState& state, UserDefaults& defaults, NotificationCenter& bus, Views views,
                       Dependencies dependencies, QObject* parent = nullptr);
    ~ApplicationWindows() override;

    /// The meeting windows are made after these windows.
    void setMeetingWindowVisible(std::function<bool()> visible)
    {
        m_dependencies.meetingWindowVisible = std::move(visible);
    }

    // Recording window and chat surface.
    RecordingWindowController& recording() { return *m_recording; }
    void presentRecordingView() { m_recording->presentRecordingView(); }
    /// Any thread.
    void closeRecordingWindow() { m_recording->closeRecordingWindow(); }
    void dismissAgentWindows() { m_recording->dismissAgentWindows(); }
    void prepareChatSurfaceMeasurement() { m_recording->prepareChatSurfaceMeasurement(); }
    void hideChatSurface() { m_recording->hideChatSurface(); }

    // The other windows. The show operations run on a later turn.
    void buildSettingsWindowIfNeeded();
    void showSettingsWindow();
    void showOnboarding();
    /// The same at launch: the window is activated once it is on screen,
    /// unless the user went on to another program's window meanwhile.
    void showSettingsWindowAtLaunch();
    void showOnboardingAtLaunch();
    void showModelDownloadWindow(const QString& modelID);
    void openDebugWindow();

    // Platform callbacks.
    /// The application was activated (connected to the application's state).
    void applicationWillBecomeActive();
    /// The last window of the application closed.
    void lastWindowClosed();
    void windowWillClose(NormalWindow& window);
    bool windowShouldZoom(const NormalWindow& window) const;
    /// A velmorandine:// link arrived at `at`: the activation it causes does
    /// not reopen the settings.
    void linkActivated(const QDateTime& at) { m_lastLinkActivation = at; }
    /// An agent's link arrived at `at`: the request it brings is not covered
    /// by the settings window. Other links (the settings link itself) leave
    /// the settings where they are.
    void agentLinkActivated(const QDateTime& at) { m_lastAgentLinkActivation = at; }

    bool allWindowsClosed() const { return m_allWindowsClosed; }
    int activationCount() const { return m_activationCount; }
    NormalWindow* settingsWindow() const { return m_settingsWindow.get(); }
    NormalWindow* onboardingWindow() const { return m_onboardingWindow.data(); }
    /// The onboarding window is on screen (announcements wait while it is).
    bool isOnboardingWindowVisible() const { return m_onboardingWindow && m_onboardingWindow->isVisible(); }
    NormalWindow* downloadWindow() const { return m_downloadWindow.data(); }
    NormalWindow* debugWindow() const { return m_debugWindow.data(); }
    /// What every window of the application that takes the focus by itself
    /// asks first: none does during a dictation and a while after it.
    const WindowActivationGuard& activationGuard() const { return m_activation; }

    /// Whether `now` is another program's window than the one active at
    /// launch (a window of the program `ownProcess` is not). Windows that
    /// name no process (Tk's, some X clients') are told apart by window.
    static bool movedOnFrom(const std::optional<ActiveWindowInfo>& atLaunch,
                            const std::optional<ActiveWindowInfo>& now, qint32 ownProcess);

private:
    void reopenSettingsIfIdle();
    bool linkIsRecent() const;
    bool agentLinkIsRecent() const;
    bool meetingWindowVisible() const;
    /// `delegated`: windowWillClose runs for it; every window ends the
    /// application's open windows when it is the last to close.
    void watch(NormalWindow& window, bool delegated);
    /// Shows, raises and activates `window`; while a dictation is on its
    /// way into the user's field it is shown without taking the focus.
    void bringForward(QWidget& window);
    /// A dictation is recording, being transcribed or being pasted.
    bool dictationInFlight() const;
    /// Shows `window` without activating it and activates it once it is on
    /// screen, unless the user moved on by then.
    void bringForwardUnlessUserMovedOn(QWidget& window);
    /// Another program's window became active since the launch began, or a
    /// dictation started.
    bool userMovedOn() const;
    void presentSettingsWindow(bool atLaunch);
    void presentOnboarding(bool atLaunch);
    bool anyWindowOpen(const QWidget* closing) const;

    ApplicationState& m_state;
    UserDefaults& m_defaults;
    NotificationCenter& m_bus;
    Views m_views;
    Dependencies m_dependencies;
    std::optional<QDateTime> m_lastLinkActivation;
    std::optional<QDateTime> m_lastAgentLinkActivation;
    WindowActivationGuard m_activation;
    std::unique_ptr<RecordingWindowController> m_recording;
    std::unique_ptr<NormalWindow> m_settingsWindow;
    bool m_hasPlacedSettingsWindow = false;
    std::optional<ActiveWindowInfo> m_activeAtLaunch;
    bool m_dictatedSinceLaunch = false;
    QPointer<NormalWindow> m_onboardingWindow;
    QPointer<NormalWindow> m_downloadWindow;
    QList<QPointer<NormalWindow>> m_downloadWindows;
    QPointer<NormalWindow> m_debugWindow;
    /// Closed windows whose deferred deletion has not run yet.
    QList<QPointer<NormalWindow>> m_closedWindows;
    bool m_allWindowsClosed = true;
    int m_activationCount = 0;
};

} // namespace velm
