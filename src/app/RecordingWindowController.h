#pragma once

#include "ui/windows/WindowPlacement.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

class AgentSessionWindows;
class DelayScheduler;
class ApplicationState;
class ChatSurface;
class FloatingPanel;
class RecordingFailureView;
class UserDefaults;
class WindowContentProvider;

/// The floating recording window with the agent's chat surface beside it:
/// built hidden once, shown and hidden for every dictation, its position
/// remembered across starts and kept on screen when screens change.
/// Main thread only, except closeRecordingWindow.
class RecordingWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr auto kCoordinateXKey = "recordingViewCoordinateX";
    static constexpr auto kCoordinateYKey = "recordingViewCoordinateY";
    static constexpr double kCornerRadius = 24;
    static constexpr int kDefaultWidth = 429;
    static constexpr double kWidthTolerance = 0.5;
    static constexpr int kWidthResetDelayMs = 50;
    static constexpr int kAgentReshowDelayMs = 300;
    /// How long after a show a move by the window manager is undone.
    static constexpr int kShownPlaceMs = 1000;

    /// What the window needs from the recorder pill, the mode switcher, the
    /// shortcuts and the coding-agent companion. Every member may be empty.
    struct Dependencies {
        std::function<void()> showRecorderPill;
        std::function<void()> hideRecorderPill;
        std::function<void(bool shown)> setModeChangeShown;
        std::function<void(const QStringList& names, bool active)> setShortcutsActive;
        /// Where the window opens while no position is stored.
        WindowPlacement::FirstPlace firstPlace = WindowPlacement::FirstPlace::centre;
        /// Builds the chat surface on first use; none without the agent companion.
        std::function<std::unique_ptr<ChatSurface>()> makeChatSurface;
        AgentSessionWindows* agentSessions = nullptr;
        /// Runs before the chat surface is put beside the recording window.
        std::function<void()> beforeChatSurfaceShown;
        /// Posts "showRecordingView".
        std::function<void()> postShowRecordingView;
        /// Times the width reset and the agent's return; null: Qt timers.
        DelayScheduler* scheduler = nullptr;
    };

    RecordingWindowController(ApplicationState& state, UserDefaults& defaults, WindowContentProvider* content,
                              Dependencies dependencies, QObject* parent = nullptr);
    ~RecordingWindowController() override;

    /// Builds the window without showing it (once, at launch).
    FloatingPanel& createRecordingWindow();
    /// Decides whether the window is to be shown and shows it on a later turn.
    void presentRecordingView();
    void showRecordingWindow();
    /// Any thread: moves itself to the main thread.
    void closeRecordingWindow();
    /// Shows why the dictation produced no text in a row of the window's own,
    /// above its content. It stays until the window closes, the user dismisses
    /// it or the next dictation takes the window back.
    void showFailure(const QString& reason);
    /// The dictated text was not pasted and waits on the clipboard: the
    /// window, never activated, says so until the user dismisses it or the
    /// next dictation takes the window back; the minimised form gives way to
    /// the window for it. False when the onboarding shows the recording (its
    /// window is where the user looks) or no window can be built.
    /// `pasteKeys` names the chord the focused window pastes with.
    bool showClipboardNotice(const QString& pasteKeys = QStringLiteral("Ctrl+V"));
    /// Shows `text` in the window's notice row, the window brought up
    /// without the focus; false where it cannot be shown.
    bool showNotice(const QString& text);
    static QString clipboardNoticeText(const QString& pasteKeys = QStringLiteral("Ctrl+V"));
    /// The reason on screen; empty when none is shown.
    QString shownFailure() const;
    /// The failure row; null before the window is built.
    RecordingFailureView* failureView() const { return m_failure; }
    /// Hides the chat surface and the recording window at once.
    void dismissAgentWindows();
    /// Puts the chat surface beside the recording window in the agent reply state.
    void prepareChatSurfaceMeasurement();
    /// Detaches and hides the chat surface on a later turn.
    void hideChatSurface();
    void resetRecordingWindowWidth();
    void saveRecordingWindowPosition();

    FloatingPanel* window() const { return m_window.get(); }
    ChatSurface* chatSurface() const { return m_chatSurface.get(); }

signals:
    /// A window of the application was shown (the application has windows again).
    void windowShown();

private:
    void setShortcutActive(const QString& name, bool active);
    void showChatSurface();
    void reshowAgentSessionLater(const QString& sessionId);
    void bringBackRecorderPill();
    void clearFailure();
    /// Puts the window back where it was shown if the window manager placed
    /// it elsewhere as it mapped it again.
    void keepShownPlace();

    ApplicationState& m_state;
    UserDefaults& m_defaults;
    WindowContentProvider* m_content;
    Dependencies m_dependencies;
    std::unique_ptr<FloatingPanel> m_window;
    std::unique_ptr<ChatSurface> m_chatSurface;
    DelayScheduler& m_scheduler;
    RecordingFailureView* m_failure = nullptr; ///< Owned by the window.
    /// Where the window was shown last, while its mapping may still move it.
    std::optional<QPoint> m_shownAt;
    QElapsedTimer m_shownClock;
};

} // namespace velm
