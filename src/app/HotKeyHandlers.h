#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWindow;

namespace velm {

class ApplicationState;
class HotKeyClock;
class HotKeyEnvironment;
class HotKeyRecording;
class NotificationCenter;
class ShortcutRegistry;

/// Turns the global shortcuts into recording actions: how long a key was
/// held, how the running recording was started and what the recording window
/// shows decide whether a press starts, stops, cancels or keeps a recording,
/// opens or drives the mode switcher, or acts on a coding agent's reply.
/// Main thread only.
class HotKeyHandlers : public QObject {
    Q_OBJECT
public:
    /// A click-to-talk release at most this long after the start is a click.
    static constexpr qint64 kClickReleaseThresholdMs = 500;
    /// A push-to-talk release sooner than this leaves the recording running.
    static constexpr qint64 kPushToTalkMinimumHoldMs = 500;
    /// The same when push-to-talk and toggle share one shortcut.
    static constexpr qint64 kSharedShortcutMinimumHoldMs = 1000;
    /// A mode-shortcut release sooner than this turns the recording hands-free.
    static constexpr qint64 kModeShortcutMinimumHoldMs = 500;
    /// An interrupted hold waits at most this many steps for the engine start.
    static constexpr int kInterruptWaitSteps = 150;
    static constexpr int kInterruptWaitStepMs = 20;
    /// Second cancel press that cancels an agent's reply.
    static constexpr double kAgentCancelDoubleTapSeconds = 3.0;

    HotKeyHandlers(ShortcutRegistry& shortcuts, HotKeyRecording& recording, HotKeyEnvironment& environment,
                   ApplicationState& state, NotificationCenter& bus, HotKeyClock& clock, QObject* parent = nullptr);
    ~HotKeyHandlers() override;

    /// Once at launch: every handler, the mode shortcuts, and the observers of
    /// "modesUpdated" and of the focus moving to or from the recording window
    /// or the agent chat panel.
    void registerShortcutHandlers();
    /// The three handlers of every mode with a shortcut of its own. Entries
    /// of modes that lost their shortcut stay registered.
    void registerModeShortcuts();
    /// Switches "cancelRecording" and "actionSubmit" on or off while an
    /// agent's reply is composed; nothing changes in any other display state.
    void updateNavigationShortcuts();

    /// A push-to-talk or mode-shortcut press is waiting for its start result.
    bool hasHeldShortcutStart() const { return m_heldStart != nullptr; }

private:
    struct HeldStart;

    void toggleKeyDown();
    void clickKeyDown();
    void clickKeyUp();
    void pushToTalkKeyDown();
    void pushToTalkKeyUp();
    void pushToTalkInterrupted();
    void cancelKeyDown();
    void changeModeKeyDown();
    void modeNumberKeyDown(const QString& name);
    void modeKeyDown(const QString& modeKey);
    void modeKeyUp(const QString& modeKey);
    void modeInterrupted(const QString& modeKey);

    bool isRecordingRunning() const;
    qint64 elapsedSinceStart() const;
    void clearDisplayState();
    void focusWindowChanged(QWindow* window);

    // Tasks started by key events.
    QCoro::Task<void> toggleAsToggle();
    QCoro::Task<void> toggleThenMarkClick();
    QCoro::Task<void> toggleThenClearType(bool clearModeKey);
    QCoro::Task<void> pushToTalkStart();
    QCoro::Task<void> modeShortcutStart(QString modeKey);
    QCoro::Task<void> runHeldStart(std::shared_ptr<HeldStart> start, std::optional<QString> modeKey);
    QCoro::Task<void> cancelInterruptedHold(std::shared_ptr<HeldStart> start, std::function<bool()> matches);
    void finishInterruptedHold(int generation, const std::function<bool()>& matches);
    QCoro::Task<void> cancelThroughEngine();

    std::shared_ptr<HeldStart> startHeld(std::optional<QString> modeKey);

    ShortcutRegistry& m_shortcuts;
    HotKeyRecording& m_recording;
    HotKeyEnvironment& m_environment;
    ApplicationState& m_state;
    NotificationCenter& m_bus;
    HotKeyClock& m_clock;
    std::shared_ptr<HeldStart> m_heldStart;
    /// The agent request shown at the cancel key's last tap.
    quint64 m_cancelTapRequest = 0;
    QPointer<QWindow> m_focusWindow;
};

} // namespace velm
