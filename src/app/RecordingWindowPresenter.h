#pragma once

#include "dictation/ApplicationState.h"

#include <QObject>
#include <QVariant>

#include <optional>

namespace velm {

class ModeManager;
class NotificationCenter;
class ShortcutManager;

/// The rules of the recording window around a dictation: whether it is shown
/// at all, the mode switcher inside it, the minimised form, the window type
/// the user picks, and its close (with the shortcuts that only act while it
/// is up). The window itself is driven through the two request signals.
/// Main thread only.
class RecordingWindowPresenter : public QObject {
    Q_OBJECT
public:
    RecordingWindowPresenter(ApplicationState& state, ModeManager& modes, ShortcutManager& shortcuts,
                             NotificationCenter& bus, QObject* parent = nullptr);
    ~RecordingWindowPresenter() override;

    /// The recording window preference (false while the onboarding is up).
    bool recordingViewEnabled() const;
    /// Opens or closes the mode switcher on the next turn of the event loop.
    void setModeChangeShown(bool shown);
    /// "toggleIsMinimized": between the recording window and its minimised form.
    void toggleMinimized();
    /// "setRecordingWindowType": "mini", "none" or the classic window.
    void applyRecordingWindowType(const QVariant& type);

public slots:
    /// Closes the recording window; its cancel and submit shortcuts go with it.
    void closeRecordingWindow();

signals:
    void recordingViewRequested();
    void recordingWindowCloseRequested();
    /// The minimised form was chosen or restored: the recorder pill shows.
    void recorderPillRequested();
    /// The mode switcher closed over a coding agent's pending send: the
    /// navigation shortcuts follow that send again.
    void navigationShortcutsNeedUpdate();

private:
    void applyModeChangeShown(bool shown);
    void showRecorderPill() { emit recorderPillRequested(); }

    ApplicationState& m_state;
    ModeManager& m_modes;
    ShortcutManager& m_shortcuts;
    NotificationCenter& m_bus;
    /// The display state saved while the mode switcher is open.
    std::optional<std::optional<ApplicationState::DisplayState>> m_displayStateBeforeModeSwitch;
};

} // namespace velm
