#include "app/RecordingWindowController.h"

#include "app/ApplicationState.h"
#include "app/FloatingPanel.h"
#include "app/WindowPlacement.h"
#include "util/Logger.h"
#include "util/MainThread.h"
#include "util/UserDefaults.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace velm {

namespace {

QList<ScreenArea> screenAreas()
{
    QList<ScreenArea> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append({screen->geometry(), screen->availableGeometry()});
    return areas;
}

int primaryScreenIndex()
{
    return int(std::max<qsizetype>(0, QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen())));
}

std::optional<int> storedInt(const UserDefaults& defaults, const char* key)
{
    const QVariant value = defaults.value(QString::fromLatin1(key));
    bool ok = false;
    const int number = value.toInt(&ok);
    return value.isValid() && ok ? std::optional(number) : std::nullopt;
}

} // namespace

RecordingWindowController::RecordingWindowController(ApplicationState& state, UserDefaults& defaults,
                                                     WindowContentProvider* content, Hooks hooks, QObject* parent)
    : QObject(parent), m_state(state), m_defaults(defaults), m_content(content), m_hooks(std::move(hooks))
{
}

RecordingWindowController::~RecordingWindowController() = default;

FloatingPanel& RecordingWindowController::createRecordingWindow()
{
    if (!m_window) {
        std::optional<QRect> mainScreen;
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            mainScreen = screen->geometry();
        const auto origin = WindowPlacement::initialOrigin(storedInt(m_defaults, kCoordinateXKey),
                                                           storedInt(m_defaults, kCoordinateYKey), mainScreen,
                                                           FloatingPanel::kDefaultSize);
        m_window = std::make_unique<FloatingPanel>(m_content, origin, std::nullopt, kCornerRadius);
        m_window->setObjectName(QStringLiteral("RecordingWindow"));
    }
    return *m_window;
}

void RecordingWindowController::presentRecordingView()
{
    if (m_state.isOnboardingPresented)
        return;
    const bool agentPending = m_state.displayState() == ApplicationState::DisplayState::agentPendingSend;
    if (m_state.isMinimized() && !agentPending)
        return; // the recorder pill stands in for the window
    if (m_state.isMinimized() && !m_state.alwaysShowMiniRecorder() && m_hooks.hideRecorderPill)
        m_hooks.hideRecorderPill();
    logMessage("[RecordingView] presentRecordingView — displayState=" +
               (m_state.displayState() ? QString::number(int(*m_state.displayState())) : QStringLiteral("nil")) +
               " recordingState=" + QString::number(int(m_state.recordingState())) +
               " windowExists=" + (m_window ? "true" : "false"));
    postTo(this, [this] { showRecordingWindow(); });
}

void RecordingWindowController::showRecordingWindow()
{
    if (m_state.isOnboardingPresented)
        return;
    if (!m_window) {
        createRecordingWindow().present(false);
    } else {
        const QList<ScreenArea> screens = screenAreas();
        // A screen may have gone since the window was last shown.
        if (WindowPlacement::isFrameOffScreen(m_window->geometry(), screens))
            m_window->move(WindowPlacement::keepOnScreen(m_window->geometry(), screens, primaryScreenIndex()));
        m_window->present(false);
    }
    m_state.isRecordingWindowVisible = true;
    emit windowShown();
}

void RecordingWindowController::closeRecordingWindow()
{
    if (!isMainThread()) {
        QPointer<RecordingWindowController> self(this);
        postToMain([self] {
            if (self)
                self->closeRecordingWindow();
        });
        return;
    }
    if (m_hooks.setShortcutsActive)
        m_hooks.setShortcutsActive({QStringLiteral("actionSubmit")}, false);
    if (!m_window)
        return;
    saveRecordingWindowPosition();
    m_window->hide();
    m_state.isRecordingWindowVisible = false;
    if (m_hooks.setModeChangeShown)
        m_hooks.setModeChangeShown(false);
    if (m_state.isMinimized() && m_state.alwaysShowMiniRecorder() && !m_state.isOnboardingPresented &&
        m_hooks.showRecorderPill)
        m_hooks.showRecorderPill();
}

void RecordingWindowController::saveRecordingWindowPosition()
{
    if (!m_window)
        return;
    m_defaults.setValue(QString::fromLatin1(kCoordinateXKey), m_window->x());
    m_defaults.setValue(QString::fromLatin1(kCoordinateYKey), m_window->y());
}

} // namespace velm
