/*
 * Builds, shows, places and closes the recording window, together with the failure row above its
 * content and the agent's chat surface attached to it. The window is created on first need and
 * then reused, hidden rather than destroyed, so showing it again has to restore its opacity and
 * check its place. The application state decides what appears: onboarding suppresses the window,
 * minimizing leaves it to the recorder pill, and a pending agent request overrides minimizing.
 * Closing stores the position and may schedule a displayed agent session to come back. Delayed
 * work rechecks the state when it runs.
 */
#include "app/RecordingWindowController.h"

#include "app/AgentWindowPorts.h"
#include "dictation/ApplicationState.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/recording/RecordingFailureView.h"
#include "ui/windows/FloatingPanel.h"
#include "ui/windows/WindowPlacement.h"
#include "util/Logger.h"
#include "util/MainThread.h"
#include "util/UserDefaults.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

QList<ScreenArea> recordingWindowScreenAreas()
{
    QList<ScreenArea> areas;
    // Each entry pairs the full screen with the part left free by panels and docks.
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append({screen->geometry(), screen->availableGeometry()});
    return areas;
}

int primaryScreenIndex()
{
    // indexOf() answers -1 when there is no primary screen; that becomes index 0.
    return int(std::max<qsizetype>(0, QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen())));
}

std::optional<int> storedInt(const UserDefaults& defaults, const char* key)
{
    const QVariant value = defaults.value(QString::fromLatin1(key));
    bool ok = false;
    const int number = value.toInt(&ok);
    // Tells a stored 0 from no value at all: "120" gives 120, while a missing key or text that is
    // no number gives nullopt.
    return value.isValid() && ok ? std::optional(number) : std::nullopt;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString displayStateText(std::optional<ApplicationState::DisplayState> state)
{
    using DisplayState = ApplicationState::DisplayState;
    if (!state)
        return QStringLiteral("nil");
    switch (*state) {
    case DisplayState::modeSwitch: return QStringLiteral("modeSwitch");
    case DisplayState::resultText: return QStringLiteral("resultText");
    case DisplayState::cancelRecording: return QStringLiteral("cancelRecording");
    case DisplayState::agentPendingSend: return QStringLiteral("agentPendingSend");
    }
    return QStringLiteral("nil");
}

/// The window's column: the failure row (hidden until a dictation fails)
/// above the content. Its height is what the rows need at the window's
/// width, so that a wrapped reason pushes the window taller instead of
/// running under the content.
class RecordingWindowColumn final : public WidgetBase {
public:
    using WidgetBase::WidgetBase;
    QSize sizeHint() const override
    {
        QSize hint = QWidget::sizeHint();
        const QLayout* rows = layout();
        // Before the first layout the width can be 0, which would give a meaningless height, so
        // the default width stands in until then.
        if (rows && rows->hasHeightForWidth())
            hint.setHeight(rows->heightForWidth(width() > 0 ? width() : RecordingWindowController::kDefaultWidth));
        return hint;
    }
};

// Wraps the real content in the column and remembers the failure row it made, so that the
// controller can reach the row after the panel is built.
class FailureRowContent final : public WindowContentProvider {
public:
    explicit FailureRowContent(WindowContentProvider* inner) : m_inner(inner) {}
    QWidget* createContent(QWidget* parent) override
    {
        auto* column = new RecordingWindowColumn(parent);
        column->setObjectName(QStringLiteral("RecordingWindowColumn"));
        auto* rows = new QVBoxLayout(column);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        failure = new RecordingFailureView(column);
        failure->hide();
        rows->addWidget(failure);
        // Without an inner provider, or when it returns no widget, the window holds just the
        // failure row.
        if (QWidget* content = m_inner ? m_inner->createContent(column) : nullptr)
            rows->addWidget(content);
        return column;
    }
    RecordingFailureView* failure = nullptr;

private:
    WindowContentProvider* m_inner;
};

void orderFront(QWidget& window)
{
    window.show();
    window.raise();
}

} // namespace

// The scheduler is picked from m_dependencies, not from the parameter, which has been moved from
// by then. m_dependencies must therefore stay declared before m_scheduler.
RecordingWindowController::RecordingWindowController(ApplicationState& state, UserDefaults& defaults,
                                                     WindowContentProvider* content, Dependencies dependencies,
                                                     QObject* parent)
    : QObject(parent), m_state(state), m_defaults(defaults), m_content(content),
      m_dependencies(std::move(dependencies)),
      m_scheduler(m_dependencies.scheduler ? *m_dependencies.scheduler : DelayScheduler::qtTimers())
{
}

RecordingWindowController::~RecordingWindowController() = default;

FloatingPanel& RecordingWindowController::createRecordingWindow()
{
    // Built once; later calls return the same window, wherever it stands.
    if (!m_window) {
        std::optional<QRect> mainScreen;
        const WindowPlacement::FirstPlace place = m_dependencies.firstPlace;
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            mainScreen =
                place == WindowPlacement::FirstPlace::centre ? screen->geometry() : screen->availableGeometry();
        const auto origin = WindowPlacement::initialOrigin(storedInt(m_defaults, kCoordinateXKey),
                                                           storedInt(m_defaults, kCoordinateYKey), mainScreen,
                                                           FloatingPanel::kDefaultSize, place);
        // This adapter lives only until the end of the block. Its failure pointer is read right
        // after the panel is constructed, so the panel has to ask for its content within its
        // constructor.
        FailureRowContent column(m_content);
        m_window = std::make_unique<FloatingPanel>(&column, origin, std::nullopt, kCornerRadius);
        m_failure = column.failure;
        connect(m_failure, &RecordingFailureView::dismissRequested, this, [this] { closeRecordingWindow(); });
        connect(m_window.get(), &FloatingPanel::moved, this, &RecordingWindowController::keepShownPlace);
        m_window->setObjectName(QStringLiteral("RecordingWindow"));
        // Read in window lists and matched by window rules, so never translated.
        m_window->setWindowTitle(QStringLiteral("Recording"));
        // What screen readers call it.
        m_window->setAccessibleName(tr("Recording"));
    }
    return *m_window;
}

void RecordingWindowController::presentRecordingView()
{
    if (m_state.onboardingShowsRecording())
        return;
    // Cleared even if the window then stays away, so that an old reason does not reappear later.
    clearFailure();
    // An agent's request is shown even while minimized. The pill then makes way for the window,
    // unless the user keeps it on screen permanently.
    const bool agentPending = m_state.displayState() == ApplicationState::DisplayState::agentPendingSend;
    if (m_state.isMinimized() && !agentPending)
        return; // the recorder pill stands in for the window
    if (m_state.isMinimized() && !m_state.alwaysShowMiniRecorder() && m_dependencies.hideRecorderPill)
        m_dependencies.hideRecorderPill();
    logMessage("[RecordingView] presentRecordingView — displayState=" + displayStateText(m_state.displayState()) +
               " recordingState=" + QString::number(int(m_state.recordingState())) +
               " windowExists=" + boolText(bool(m_window)));
    postTo(this, [this] { showRecordingWindow(); });
}

void RecordingWindowController::showRecordingWindow()
{
    // Checked again, because onboarding may have begun between the request and this posted call.
    if (m_state.onboardingShowsRecording())
        return;
    if (!m_window) {
        FloatingPanel& window = createRecordingWindow();
        window.setWindowOpacity(1);
        // Never activated, not even for an agent's request: keys typed
        // elsewhere must not answer it. The reply field takes the keyboard
        // on the user's click or shortcut.
        window.present(false);
        logMessage("[RecordingView] built new window — isVisible=" + boolText(window.isVisible()) +
                   " alpha=" + QString::number(window.windowOpacity()));
    } else {
        // Read before anything is changed: the first value decides whether this counts as a fresh
        // showing, and both go into the log.
        const bool wasVisible = m_window->isVisible();
        const double previousAlpha = m_window->windowOpacity();
        // Dismissing the agent's windows and measuring the chat surface both leave the window
        // fully transparent.
        m_window->setWindowOpacity(1);
        const QList<ScreenArea> screens = recordingWindowScreenAreas();
        // A screen may have gone since the window was last shown.
        if (WindowPlacement::isFrameOffScreen(m_window->geometry(), screens))
            m_window->move(WindowPlacement::keepOnScreen(m_window->geometry(), screens, primaryScreenIndex()));
        // Only a hidden window that appears again is watched. The place is noted after the
        // off-screen correction and before present(), so a move by the window manager is compared
        // with the intended spot.
        if (!wasVisible) {
            m_shownAt = m_window->pos();
            m_shownClock.start();
        }
        m_window->present(false);
        logMessage("[RecordingView] showed existing window — wasVisible=" + boolText(wasVisible) +
                   " prevAlpha=" + QString::number(previousAlpha) + " isVisible=" + boolText(m_window->isVisible()) +
                   " alpha=" + QString::number(m_window->windowOpacity()));
    }
    m_state.isRecordingWindowVisible = true;
    emit windowShown();
    // The window is visible by now, so the measurement goes straight on to the chat surface
    // instead of asking for the window again.
    if (m_state.displayState() == ApplicationState::DisplayState::agentPendingSend)
        prepareChatSurfaceMeasurement();
    else
        hideChatSurface();
}

void RecordingWindowController::keepShownPlace()
{
    if (!m_shownAt || !m_window)
        return;
    // Past this time a move is taken as intended, and the watch ends. Within it, a window shown at
    // (300, 700) and put at (0, 0) goes back, while one put at (500, 700) keeps its height and is
    // left alone.
    if (m_shownClock.elapsed() > kShownPlaceMs) {
        m_shownAt.reset();
        return;
    }
    // Mapped again right after it was withdrawn, the window may be placed
    // anew by the window manager (at the screen's corner): the request
    // above it would follow it there. Our own moves keep its height on
    // screen; a drag holds the button.
    if (m_window->y() == m_shownAt->y() || QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    logMessage("[RecordingView] the window manager placed the window elsewhere: moved back");
    const QPoint place = *m_shownAt;
    // Forgotten before the move, because move() can bring control back here through the moved
    // signal. The window is thus put back at most once per showing.
    m_shownAt.reset();
    m_window->move(place);
}

void RecordingWindowController::closeRecordingWindow()
{
    // Widgets may only be touched on the main thread, so a call from elsewhere is posted there and
    // does nothing if the controller is gone by then.
    if (!isMainThread()) {
        QPointer<RecordingWindowController> self(this);
        postToMain([self] {
            if (self)
                self->closeRecordingWindow();
        });
        return;
    }
    clearFailure();
    if (!m_window) {
        hideChatSurface();
        setShortcutActive(QStringLiteral("actionSubmit"), false);
        // No window covered the request, but a dictation held it back: it
        // is shown now that the dictation's window has gone.
        if (m_dependencies.agentSessions && m_dependencies.agentSessions->pendingShowOnWindowClose()) {
            const QString displayed = m_dependencies.agentSessions->displayedSessionId();
            // Reset before the session is checked, so that the flag does not stay set for a
            // session that has ended.
            m_dependencies.agentSessions->setPendingShowOnWindowClose(false);
            if (!displayed.isEmpty() && m_dependencies.agentSessions->activeSessionIds().contains(displayed))
                reshowAgentSessionLater(displayed);
        }
        return;
    }
    const auto displayState = m_state.displayState();
    // Fixed once for the whole close: asking the sessions to resolve the request may change the
    // display state, yet the re-show decision further down needs the state from the start.
    const bool agentPending = displayState == ApplicationState::DisplayState::agentPendingSend;
    // An answer on its way to the waiting agent keeps the window open.
    if (agentPending && m_dependencies.agentSessions &&
        m_dependencies.agentSessions->resolvePendingRequestForClose() == 0)
        return;
    setShortcutActive(QStringLiteral("actionSubmit"), false);
    // Stored only once the close is certain; the early return above leaves the shortcut and the
    // saved position alone.
    saveRecordingWindowPosition();
    // With a visible chat surface both windows must go together, so the shared dismissal replaces
    // the plain hide.
    if (m_chatSurface && m_chatSurface->window().isVisible()) {
        dismissAgentWindows();
    } else {
        m_window->hide();
        hideChatSurface();
        m_state.isRecordingWindowVisible = false;
    }
    if (m_dependencies.setModeChangeShown)
        m_dependencies.setModeChangeShown(false);
    // A dictation over a displayed agent request gives the request back afterwards.
    if (!agentPending && m_dependencies.agentSessions) {
        const QString displayed = m_dependencies.agentSessions->displayedSessionId();
        if (!displayed.isEmpty() && m_dependencies.agentSessions->activeSessionIds().contains(displayed)) {
            // The re-show is scheduled right here, so the pending flag must not trigger a second
            // one at a later close.
            m_dependencies.agentSessions->setPendingShowOnWindowClose(false);
            reshowAgentSessionLater(displayed);
        }
    }
    bringBackRecorderPill();
}

void RecordingWindowController::showFailure(const QString& reason)
{
    // A window the user chose not to see (none, or the recorder pill) stays
    // away: the desktop notice tells the reason then.
    if (!m_window || !m_window->isVisible() || !m_failure) {
        // A full close even though nothing is visible: it still turns the submit shortcut off and
        // gives a displayed agent request back.
        closeRecordingWindow();
        return;
    }
    m_failure->setReason(reason);
    m_failure->show();
}

QString RecordingWindowController::clipboardNoticeText(const QString& pasteKeys)
{
    return RecordingFailureView::notPastedNotice(pasteKeys);
}

bool RecordingWindowController::showClipboardNotice(const QString& pasteKeys)
{
    return showNotice(clipboardNoticeText(pasteKeys));
}

// Unlike showFailure(), this brings the window up, creating it if needed and even while minimized.
// The result tells the caller whether the text is on screen; during onboarding it is not.
bool RecordingWindowController::showNotice(const QString& text)
{
    if (m_state.onboardingShowsRecording())
        return false;
    if (!m_window)
        createRecordingWindow();
    if (!m_window || !m_failure)
        return false;
    m_failure->setReason(text);
    m_failure->show();
    m_window->setWindowOpacity(1);
    // Presented without activation, so the keyboard stays with the application the user is working
    // in.
    m_window->present(false);
    m_state.isRecordingWindowVisible = true;
    return true;
}

QString RecordingWindowController::shownFailure() const
{
    // isHidden() asks about the row itself. isVisible() would also be false whenever the whole
    // window is hidden, and the reason would seem to be gone.
    return m_failure && !m_failure->isHidden() ? m_failure->reason() : QString();
}

void RecordingWindowController::clearFailure()
{
    if (m_failure)
        m_failure->hide();
}

void RecordingWindowController::reshowAgentSessionLater(const QString& sessionId)
{
    QPointer<RecordingWindowController> self(this);
    // The scheduler takes seconds: a delay of 250 ms would go in as 0.25. Dividing by 1000 as an
    // integer would cut it to 0.
    m_scheduler.schedule(kAgentReshowDelayMs / 1000.0, [self, sessionId] {
        if (!self || !self->m_dependencies.agentSessions)
            return;
        // The session may have ended during the delay; nothing is shown then.
        if (!self->m_dependencies.agentSessions->activeSessionIds().contains(sessionId))
            return;
        self->m_dependencies.agentSessions->showSessionWithLayoutHint(sessionId);
        if (self->m_dependencies.postShowRecordingView)
            self->m_dependencies.postShowRecordingView();
    });
}

void RecordingWindowController::bringBackRecorderPill()
{
    // The pill returns only for a user who works minimized and keeps it on screen permanently.
    if (m_state.isMinimized() && m_state.alwaysShowMiniRecorder() && !m_state.onboardingShowsRecording() &&
        m_dependencies.showRecorderPill)
        m_dependencies.showRecorderPill();
}

void RecordingWindowController::dismissAgentWindows()
{
    // Both windows turn transparent before either is hidden, so they vanish together and not one
    // after the other.
    if (m_chatSurface)
        m_chatSurface->window().setWindowOpacity(0);
    if (m_window)
        m_window->setWindowOpacity(0);
    if (m_chatSurface) {
        m_chatSurface->stopTracking();
        m_chatSurface->window().hide();
    }
    if (m_window)
        m_window->hide();
    // Reset once the surface is hidden, so that the change is not seen and the next showing starts
    // afresh.
    if (m_chatSurface)
        m_chatSurface->resetFadeIn();
    saveRecordingWindowPosition();
    m_state.isRecordingWindowVisible = false;
    QPointer<RecordingWindowController> self(this);
    // The width is reset later and only if the window is still hidden; one shown again in the
    // meantime keeps the width its content needs.
    m_scheduler.schedule(kWidthResetDelayMs / 1000.0, [self] {
        if (self && (!self->m_window || !self->m_window->isVisible()))
            self->resetRecordingWindowWidth();
    });
    if (m_dependencies.setShortcutsActive)
        m_dependencies.setShortcutsActive({QStringLiteral("cancelRecording"), QStringLiteral("actionSubmit")}, false);
}

void RecordingWindowController::prepareChatSurfaceMeasurement()
{
    if (m_state.onboardingShowsRecording())
        return;
    if (m_state.displayState() != ApplicationState::DisplayState::agentPendingSend) {
        hideChatSurface();
        return;
    }
    // Called before the window is checked, so it runs twice when the window has to be shown first:
    // once now and once when control comes back here. The hook must tolerate that.
    if (m_dependencies.beforeChatSurfaceShown)
        m_dependencies.beforeChatSurfaceShown();
    if (!m_window || !m_window->isVisible()) {
        presentRecordingView(); // shows the window, then comes back here
        return;
    }
    showChatSurface();
}

void RecordingWindowController::showChatSurface()
{
    // Made on first need and then kept for later requests.
    if (!m_chatSurface && m_dependencies.makeChatSurface)
        m_chatSurface = m_dependencies.makeChatSurface();
    if (!m_chatSurface)
        return; // no agent companion in this build
    if (m_chatSurface->needsMeasurement()) {
        logMessage("[ChatSurface] hiding recording window for measurement phase");
        // Transparent rather than hidden, so that the surface still has a shown window to attach
        // to while it measures.
        m_window->setWindowOpacity(0);
    }
    m_chatSurface->attach(*m_window);
    orderFront(m_chatSurface->window());
}

void RecordingWindowController::hideChatSurface()
{
    // The work is posted, so the surface is still there when this returns. The width is reset even
    // if no surface was ever made.
    QPointer<RecordingWindowController> self(this);
    postTo(this, [self] {
        if (!self)
            return;
        if (ChatSurface* surface = self->m_chatSurface.get()) {
            surface->detach(true);
            surface->window().hide();
            surface->resetFadeIn();
        }
        self->resetRecordingWindowWidth();
    });
}

void RecordingWindowController::resetRecordingWindowWidth()
{
    m_state.setAgentContentWidth(kDefaultWidth);
    // The state's width is always reset, the window's only beyond the tolerance, which spares a
    // resize for a rounding difference. Position and height stay as they are.
    if (m_window && std::abs(m_window->width() - kDefaultWidth) > kWidthTolerance) {
        m_window->setGeometry(QRect(m_window->pos(), QSize(kDefaultWidth, m_window->height())));
        m_window->update();
    }
}

void RecordingWindowController::saveRecordingWindowPosition()
{
    if (!m_window)
        return;
    // createRecordingWindow() reads these two values back when it places a new window.
    m_defaults.setValue(QString::fromLatin1(kCoordinateXKey), m_window->x());
    m_defaults.setValue(QString::fromLatin1(kCoordinateYKey), m_window->y());
}

void RecordingWindowController::setShortcutActive(const QString& name, bool active)
{
    // The hook is optional; without it shortcut changes are dropped.
    if (m_dependencies.setShortcutsActive)
        m_dependencies.setShortcutsActive({name}, active);
}

} // namespace velm
