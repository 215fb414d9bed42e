/*
 * Creates and shows the application's windows, and reopens the settings when the application is
 * activated with nothing on screen. The show operations queue their work with postTo and capture a
 * QPointer to this object, so work that outlives it does nothing. Showing goes either through the
 * activation guard, which asks dictationInFlight, or, at launch, through a poll that waits for the
 * window to be on screen and then checks whether the user moved on. Closing runs through the
 * signals connected in watch, which end in m_allWindowsClosed. applicationWillBecomeActive reads
 * that flag, so each path that shows a window must clear it.
 */
#include "app/ApplicationWindows.h"

#include "app/AgentWindowPorts.h"
#include "dictation/ApplicationState.h"
#include "ui/windows/FloatingPanel.h"
#include "util/Logger.h"
#include "util/MainThread.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace velm {

namespace {

// CustomizeWindowHint switches off Qt's default title bar hints, so only the buttons listed here
// are asked for. There is no maximise button, in line with windowShouldZoom, which refuses the
// settings window.
constexpr Qt::WindowFlags kSettingsFlags = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
constexpr Qt::WindowFlags kOnboardingFlags =
    Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint;

bool countsAsOpenWindow(const QWidget& widget)
{
    // A minimised window still counts, because Qt reports it as visible; a window hidden with
    // hide() does not.
    if (!widget.isWindow() || !widget.isVisible())
        return false;
    // Panels (the recording window, the recorder pill), menus and tips are not the application's windows.
    switch (widget.windowType()) {
    // windowType() strips the hint bits, so a stay-on-top window is still judged by its plain
    // type.
    case Qt::Tool:
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen: return false;
    default: return true;
    }
}

bool isRecent(const std::optional<QDateTime>& at, qint64 withinMs)
{
    // An unset or invalid time is not recent. The limit is exclusive: with 2000 ms, a link 1999 ms
    // old is recent and one 2000 ms old is not.
    return at && at->isValid() && at->msecsTo(QDateTime::currentDateTimeUtc()) < withinMs;
}

} // namespace

// The guard's callback reads m_state and m_dependencies, which are declared before m_activation
// and so are already initialised when it is built.
ApplicationWindows::ApplicationWindows(ApplicationState& state, UserDefaults& defaults, NotificationCenter& bus,
                                       Views views, Dependencies dependencies, QObject* parent)
    : QObject(parent), m_state(state), m_defaults(defaults), m_bus(bus), m_views(std::move(views)),
      m_dependencies(std::move(dependencies)), m_activation([this] { return dictationInFlight(); })
{
    m_defaults.registerDefaults(
        {{QString::fromLatin1(kCompletedOnboardingKey), false}, {QString::fromLatin1(kShowInTaskbarKey), true}});
    // The hooks below are set on a copy, which goes to the controller; m_dependencies.recording
    // stays as the caller passed it.
    RecordingWindowController::Dependencies recording = m_dependencies.recording;
    // A link that just arrived brought the application forward for the agent's
    // request: the settings window must not cover it.
    recording.beforeChatSurfaceShown = [this] {
        if (m_settingsWindow && m_settingsWindow->isVisible() && agentLinkIsRecent())
            m_settingsWindow->hide();
    };
    if (!recording.postShowRecordingView)
        recording.postShowRecordingView = [this] { m_bus.post(QString(notifications::showRecordingView)); };
    m_recording = std::make_unique<RecordingWindowController>(m_state, m_defaults, m_views.recording, recording);
    // This snapshot is the baseline userMovedOn compares with later, so it has to be taken before
    // the application shows its launch windows.
    if (m_dependencies.activeWindow)
        m_activeAtLaunch = m_dependencies.activeWindow();
    // A dictation means the user is at work in another window.
    m_bus.addObserver(QString(notifications::recordingInitialized), this,
                      [this](const Notification&) { m_dictatedSinceLaunch = true; });
    connect(m_recording.get(), &RecordingWindowController::windowShown, this, [this] { m_allWindowsClosed = false; });
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                applicationWillBecomeActive();
        });
        // A second route to the same slot, beside the check in watch. The slot only sets a flag,
        // so running twice for one close changes nothing.
        connect(qGuiApp, &QGuiApplication::lastWindowClosed, this, &ApplicationWindows::lastWindowClosed);
    }
}

// Windows held only by QPointer have no other owner here, so they are deleted by hand while the
// members their callbacks use still exist. Pointers to windows already gone are null, and deleting
// null does nothing. The settings window and the recording controller follow through their
// unique_ptrs.
ApplicationWindows::~ApplicationWindows()
{
    delete m_onboardingWindow.data();
    delete m_debugWindow.data();
    for (const QPointer<NormalWindow>& window : std::as_const(m_downloadWindows))
        delete window.data();
    for (const QPointer<NormalWindow>& window : std::as_const(m_closedWindows))
        delete window.data();
}

void ApplicationWindows::watch(NormalWindow& window, bool delegated)
{
    // Connected before the check below because Qt calls slots in connection order: windowWillClose
    // has finished its onboarding bookkeeping by the time the window is judged to be the last one.
    if (delegated)
        connect(&window, &NormalWindow::willClose, this, [this](NormalWindow* closing) { windowWillClose(*closing); });
    connect(&window, &NormalWindow::willClose, this, [this](NormalWindow* closing) {
        // The closing window is left out of the search, since it can still be visible while it
        // announces its close.
        if (!anyWindowOpen(closing))
            lastWindowClosed();
    });
    window.shouldZoom = [this](NormalWindow& asked) { return windowShouldZoom(asked); };
}

bool ApplicationWindows::dictationInFlight() const
{
    switch (m_state.recordingState()) {
    case RecordingState::initializing:
    case RecordingState::recording:
    case RecordingState::processing:
    case RecordingState::printing: return true;
    case RecordingState::ready:
    case RecordingState::complete: break;
    }
    // The paste may wait for the user to let go of the keys, watch the
    // field, send the keys again, or type a long text: for all of it.
    if (m_dependencies.pasteInFlight && m_dependencies.pasteInFlight())
        return true;
    // This applies even when pasteInFlight is set and answers false. A dictation completed 3 s ago
    // still counts (3000 < 5000); at exactly 5 s it no longer does.
    const QDateTime completed = m_state.lastCompletionTime;
    return completed.isValid() && completed.msecsTo(QDateTime::currentDateTimeUtc()) < kPasteInFlightMs;
}

void ApplicationWindows::bringForward(QWidget& window)
{
    m_activation.bringForward(window);
}

void ApplicationWindows::bringForwardUnlessUserMovedOn(QWidget& window)
{
    // A launch window maps a moment after it is asked for (the settings page
    // takes a while to build). Focused by the window manager or by Qt once it
    // maps, it would take the keyboard from the field the user clicked into
    // meanwhile: it maps declining the focus, and takes it only while nobody
    // moved on.
    window.setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
    // The flag has to be set before this call: changing window flags through setWindowFlag hides a
    // widget that is already shown.
    WindowActivationGuard::showWithoutActivating(window);
    QPointer<QWidget> guarded(&window);
    QPointer<ApplicationWindows> self(this);
    auto* poll = new QTimer(this);
    auto polls = std::make_shared<int>(0);
    connect(poll, &QTimer::timeout, this, [self, guarded, poll, polls] {
        // Gives up when the window is destroyed or hidden, or on the 501st tick, after about 10 s
        // (500 polls of 20 ms). The count rises only while the window exists and is visible.
        const bool gone = !guarded || !guarded->isVisible() || ++*polls > kLaunchExposePolls;
        QWindow* handle = guarded ? guarded->windowHandle() : nullptr;
        if (!gone && (!handle || !handle->isExposed()))
            return;
        poll->stop();
        // The timer is deleted later because this code runs inside its own timeout signal.
        poll->deleteLater();
        if (!self || !guarded)
            return;
        const auto acceptFocus = [guarded] {
            // overrideWindowFlags changes the widget's record without hiding or recreating the
            // window, as setWindowFlags would. It does not reach the native window, so the flag is
            // cleared on the handle as well.
            guarded->overrideWindowFlags(guarded->windowFlags() & ~Qt::WindowDoesNotAcceptFocus);
            if (QWindow* handle = guarded->windowHandle())
                handle->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        };
        // The window is not activated on this path, but it must not keep refusing the focus if it
        // is shown again or appears late.
        if (gone) {
            acceptFocus();
            return;
        }
        // Decided after what is already queued (a dictation's start among it).
        postTo(self.data(), [self, guarded, acceptFocus] {
            // Both are checked again, because either can be destroyed between the tick and this
            // queued call.
            if (!self || !guarded)
                return;
            // The window accepts the focus from now on (a click into it, say),
            // without being mapped again.
            acceptFocus();
            if (!guarded->isVisible())
                return;
            if (self->userMovedOn()) {
                logMessage("Another window is in use since the launch: the main window stays behind it");
                return;
            }
            // The onboarding opened with the main window stands in front of
            // it with the keyboard, whichever of the two maps last.
            QWidget* front = self->isOnboardingWindowVisible() ? self->onboardingWindow() : guarded.data();
            self->bringForward(*front);
        });
    });
    poll->start(kLaunchExposePollMs);
}

bool ApplicationWindows::userMovedOn() const
{
    // Nothing resets this flag, so after the first dictation no launch window takes the focus by
    // itself.
    if (m_dictatedSinceLaunch)
        return true;
    if (!m_dependencies.activeWindow)
        return false;
    return movedOnFrom(m_activeAtLaunch, m_dependencies.activeWindow(), qint32(QCoreApplication::applicationPid()));
}

bool ApplicationWindows::movedOnFrom(const std::optional<ActiveWindowInfo>& atLaunch,
                                     const std::optional<ActiveWindowInfo>& now, qint32 ownProcess)
{
    // The tests run from the strongest evidence to the weakest: process, then window identifier,
    // then window class. Each later one is reached only when the earlier ones cannot decide.
    if (!now)
        return false;
    if (now->processIdentifier == ownProcess)
        return false;
    // A desktop that tells nothing of its active window: nobody is seen moving on.
    if (!now->processIdentifier && now->windowIdentifier == 0 && now->windowClass.isEmpty())
        return false;
    if (!atLaunch)
        return true;
    // With both processes known, another window of the same process and class is not moving on.
    // Process 100 to process 200 is, and so is process 100 with a different class.
    if (now->processIdentifier && atLaunch->processIdentifier)
        return now->processIdentifier != atLaunch->processIdentifier || now->windowClass != atLaunch->windowClass;
    // At least one side names no process here, so a difference means exactly one of them does:
    // they are different programs.
    if (now->processIdentifier != atLaunch->processIdentifier)
        return true;
    // Neither side names a process. Window 7 at launch and window 9 now means moved on; if either
    // identifier is 0, only the class is left to compare.
    if (now->windowIdentifier != 0 && atLaunch->windowIdentifier != 0)
        return now->windowIdentifier != atLaunch->windowIdentifier;
    return now->windowClass != atLaunch->windowClass;
}

void ApplicationWindows::buildSettingsWindowIfNeeded()
{
    // The window is kept for the life of this object once built, so later calls return here and
    // showing it again reuses the same view.
    if (m_settingsWindow)
        return;
    m_settingsWindow = std::make_unique<NormalWindow>(m_views.settings, kSettingsSize, kSettingsFlags);
    m_settingsWindow->setObjectName(QStringLiteral("SettingsWindow"));
    m_settingsWindow->setWindowTitle(QCoreApplication::translate("ApplicationWindows", "Settings"));
    m_settingsWindow->setMinimumSize(kSettingsMinimumSize);
    watch(*m_settingsWindow, true);
}

void ApplicationWindows::showSettingsWindow()
{
    presentSettingsWindow(false);
}

void ApplicationWindows::showSettingsWindowAtLaunch()
{
    presentSettingsWindow(true);
}

void ApplicationWindows::presentSettingsWindow(bool atLaunch)
{
    QPointer<ApplicationWindows> self(this);
    postTo(this, [self, atLaunch] {
        if (!self)
            return;
        self->buildSettingsWindowIfNeeded();
        NormalWindow& window = *self->m_settingsWindow;
        window.forgetLostNativeWindow();
        // Centred only the first time, so a window the user has moved reopens where it was left.
        if (!self->m_hasPlacedSettingsWindow) {
            self->m_hasPlacedSettingsWindow = true;
            window.centre();
        }
        // Cleared before the window is brought forward: activating it can lead to
        // applicationWillBecomeActive, which would take a flag still set as a reason to schedule a
        // reopen.
        self->m_allWindowsClosed = false;
        if (atLaunch)
            self->bringForwardUnlessUserMovedOn(window);
        else
            self->bringForward(window);
        self->m_bus.post(QString(notifications::settingsPresented));
    });
}

void ApplicationWindows::showOnboarding()
{
    presentOnboarding(false);
}

void ApplicationWindows::showOnboardingAtLaunch()
{
    presentOnboarding(true);
}

void ApplicationWindows::presentOnboarding(bool atLaunch)
{
    QPointer<ApplicationWindows> self(this);
    postTo(this, [self, atLaunch] {
        if (!self)
            return;
        // A repeated request raises the window already on screen, but a launch request leaves it
        // alone and does not compete for the focus.
        if (self->m_onboardingWindow && self->m_onboardingWindow->isVisible()) {
            if (!atLaunch)
                self->bringForward(*self->m_onboardingWindow);
            return;
        }
        ApplicationState& state = self->m_state;
        // Stays set until windowWillClose sees this window close. The recording window, the pill
        // and the chat surface are put away so that the onboarding stands alone.
        state.isOnboardingPresented = true;
        const RecordingWindowController::Dependencies& recording = self->m_dependencies.recording;
        if (recording.hideRecorderPill)
            recording.hideRecorderPill();
        if (FloatingPanel* recording = self->m_recording->window())
            recording->hide();
        if (ChatSurface* surface = self->m_recording->chatSurface())
            surface->window().hide();
        state.isRecordingWindowVisible = false;

        delete self->m_onboardingWindow.data(); // a closed one is built again
        auto* window = new NormalWindow(self->m_views.onboarding, kOnboardingSize, kOnboardingFlags);
        window->setObjectName(QStringLiteral("OnboardingWindow"));
        window->setWindowTitle(QStringLiteral("Velmorandine"));
        window->setFixedSize(kOnboardingSize);
        self->watch(*window, true);
        // Stored before the window is shown, because windowWillClose recognises the onboarding by
        // this pointer and the launch poll of the settings window uses it to choose which window
        // goes in front.
        self->m_onboardingWindow = window;
        window->centre();
        if (atLaunch)
            self->bringForwardUnlessUserMovedOn(*window);
        else
            self->bringForward(*window);
        showOnAllWorkspaces(*window);
        self->m_allWindowsClosed = false;
    });
}

void ApplicationWindows::showModelDownloadWindow(const QString& modelID)
{
    QPointer<ApplicationWindows> self(this);
    postTo(this, [self, modelID] {
        if (!self)
            return;
        WindowViewFactory content;
        // The factory and the model ID are copied into the closure, and the callback the window
        // offers its view is dropped. Without a factory, content stays empty.
        if (const auto& factory = self->m_views.modelDownload)
            content = [factory, modelID](QWidget* window, std::function<void()>) { return factory(window, modelID); };
        // Every request gets its own window; an earlier one stays open.
        auto* window = new NormalWindow(content, kToolWindowSize);
        // Qt deletes the window once its close is accepted. The QPointers then turn null, and the
        // next request prunes them from the list.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setObjectName(QStringLiteral("DownloadWindow"));
        window->setWindowTitle(QCoreApplication::translate("ApplicationWindows", "Download model"));
        window->onClose = [] {};
        window->centre();
        window->setFrameAutosaveName(QString::fromLatin1(kDownloadFrameName), self->m_defaults);
        self->watch(*window, false);
        self->m_downloadWindows.removeIf([](const QPointer<NormalWindow>& kept) { return kept.isNull(); });
        self->m_downloadWindows.append(window);
        // Refers to the newest window only: it becomes null when that one closes, even if earlier
        // downloads are still open.
        self->m_downloadWindow = window;
        self->m_allWindowsClosed = false;
        self->bringForward(*window);
    });
}

void ApplicationWindows::openDebugWindow()
{
    QPointer<ApplicationWindows> self(this);
    postTo(this, [self] {
        if (!self)
            return;
        if (!self->m_debugWindow) {
            auto* window = new NormalWindow(self->m_views.debug, kToolWindowSize, Qt::WindowStaysOnTopHint);
            window->setObjectName(QStringLiteral("DebugWindow"));
            window->setWindowTitle(QCoreApplication::translate("ApplicationWindows", "Debug Panel"));
            // Forgotten when closed; the next open builds it again.
            window->onClose = [self, window] {
                // Compared first, so that a late close of an old window does not forget a newer
                // one.
                if (self && self->m_debugWindow == window)
                    self->m_debugWindow = nullptr;
                // A close at quit is followed by the services' end: the
                // destructor deletes the window before they go.
                if (self)
                    self->m_closedWindows.append(window);
                // Deferred because the window is still running its own close code when this is
                // called.
                window->deleteLater();
            };
            window->centre();
            window->setFrameAutosaveName(QString::fromLatin1(kDebugFrameName), self->m_defaults);
            self->watch(*window, true);
            if (const QScreen* main = QGuiApplication::primaryScreen()) {
                const QRect screen = main->geometry();
                // Comes after the centring and the frame name, so this position wins. It is the
                // right edge of the primary screen, centred vertically: on a 1920x1080 screen at
                // the origin, a 750x900 window lands at x = 1920 - 750 - 20 = 1150 and y = 540 -
                // 450 = 90. Without a primary screen this step is skipped.
                window->move(screen.x() + screen.width() - window->width() - kDebugWindowRightMargin,
                             screen.y() + screen.height() / 2 - window->height() / 2);
            }
            self->m_debugWindow = window;
        }
        self->bringForward(*self->m_debugWindow);
        self->m_allWindowsClosed = false;
    });
}

void ApplicationWindows::windowWillClose(NormalWindow& window)
{
    logDebug("Closing window", window.objectName());
    if (&window == m_onboardingWindow.data()) {
        // Cleared before recordingViewEnabled is asked, as that preference reads false while the
        // onboarding is up and the pill would not come back.
        m_state.isOnboardingPresented = false;
        if (m_dependencies.endOnboardingShortcutRehearsal)
            m_dependencies.endOnboardingShortcutRehearsal();
        const bool viewEnabled = m_dependencies.recordingViewEnabled && m_dependencies.recordingViewEnabled();
        if (viewEnabled && m_state.isMinimized() && !m_state.isOnboardingPresented &&
            m_dependencies.recording.showRecorderPill)
            m_dependencies.recording.showRecorderPill();
    }
}

bool ApplicationWindows::windowShouldZoom(const NormalWindow& window) const
{
    return &window != m_settingsWindow.get();
}

bool ApplicationWindows::anyWindowOpen(const QWidget* closing) const
{
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != closing && countsAsOpenWindow(*widget))
            return true;
    }
    return false;
}

void ApplicationWindows::lastWindowClosed()
{
    // The process keeps running without windows.
    m_allWindowsClosed = true;
}

void ApplicationWindows::applicationWillBecomeActive()
{
    const bool openPanel = m_dependencies.openPanelShown && m_dependencies.openPanelShown();
    // m_allWindowsClosed starts out true, so the activation count is what keeps the first
    // activation at launch from opening the settings: it is 0 then and 1 from there on.
    if (!openPanel && m_defaults.boolValue(QString::fromLatin1(kCompletedOnboardingKey)) && !meetingWindowVisible() &&
        m_allWindowsClosed && m_defaults.boolValue(QString::fromLatin1(kShowInTaskbarKey)) && m_activationCount > 0) {
        QPointer<ApplicationWindows> self(this);
        DelayScheduler& scheduler = m_dependencies.scheduler ? *m_dependencies.scheduler : DelayScheduler::qtTimers();
        // Dividing by 1000.0 gives 0.5 s; integer division would give 0. The wait leaves time for
        // a link or an agent's request behind the activation to be recorded.
        scheduler.schedule(kReopenDelayMs / 1000.0, [self] {
            if (self)
                self->reopenSettingsIfIdle();
        });
        // The increment below brings this back to 1, so the next activation can qualify again.
        m_activationCount = 0;
    }
    ++m_activationCount;
}

void ApplicationWindows::reopenSettingsIfIdle()
{
    AgentSessionWindows* agents = m_dependencies.recording.agentSessions;
    const bool agentAccountsForIt =
        agents && (agents->agentActivationPending() || !agents->activeSessionIds().isEmpty());
    // Everything is judged afresh, as half a second has passed. A link that came 1.4 s before the
    // activation is 1.9 s old now and still holds the settings back; one that came 1.6 s before is
    // past the 2 s limit.
    if (m_allWindowsClosed && !meetingWindowVisible() && !agentAccountsForIt && !linkIsRecent())
        showSettingsWindow();
}

bool ApplicationWindows::linkIsRecent() const
{
    return isRecent(m_lastLinkActivation, kRecentLinkMs);
}

bool ApplicationWindows::agentLinkIsRecent() const
{
    // Kept apart from linkIsRecent so that only an agent's link hides a visible settings window,
    // while any recorded link stops the reopen.
    return isRecent(m_lastAgentLinkActivation, kRecentLinkMs);
}

bool ApplicationWindows::meetingWindowVisible() const
{
    // Without a callback the meeting window counts as not shown.
    return m_dependencies.meetingWindowVisible && m_dependencies.meetingWindowVisible();
}

} // namespace velm
