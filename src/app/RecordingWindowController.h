#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace velm {

class ApplicationState;
class FloatingPanel;
class UserDefaults;
class WindowContentProvider;

/// The floating recording window: built hidden once, shown and hidden for
/// every dictation, its position remembered across starts and kept on
/// screen when screens change. Main thread only, except closeRecordingWindow.
class RecordingWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr auto kCoordinateXKey = "recordingViewCoordinateX";
    static constexpr auto kCoordinateYKey = "recordingViewCoordinateY";
    static constexpr double kCornerRadius = 24;

    /// What the window needs from the recorder pill, the mode switcher and the shortcuts.
    struct Hooks {
        std::function<void()> showRecorderPill;
        std::function<void()> hideRecorderPill;
        std::function<void(bool shown)> setModeChangeShown;
        std::function<void(const QStringList& names, bool active)> setShortcutsActive;
    };

    RecordingWindowController(ApplicationState& state, UserDefaults& defaults, WindowContentProvider* content,
                              Hooks hooks, QObject* parent = nullptr);
    ~RecordingWindowController() override;

    /// Builds the window without showing it (once, at launch).
    FloatingPanel& createRecordingWindow();
    /// Decides whether the window is to be shown and shows it on a later turn.
    void presentRecordingView();
    void showRecordingWindow();
    /// Any thread: moves itself to the main thread.
    void closeRecordingWindow();
    void saveRecordingWindowPosition();

    FloatingPanel* window() const { return m_window.get(); }

signals:
    /// A window of the application was shown (the application has windows again).
    void windowShown();

private:
    ApplicationState& m_state;
    UserDefaults& m_defaults;
    WindowContentProvider* m_content;
    Hooks m_hooks;
    std::unique_ptr<FloatingPanel> m_window;
};

} // namespace velm
