#pragma once

#include "audio/RecordingState.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWindow;

namespace velm {

/// The shortcut manager as the hot-key handlers use it: handler tables by
/// shortcut name ("toggleRecording", "modeShortcut_<key>"), activation and
/// the double-tap window. Storing a handler under a name replaces the earlier
/// one. Main thread only.
class ShortcutRegistry {
public:
    using Handler = std::function<void(const QString& name)>;
    virtual ~ShortcutRegistry() = default;

    virtual void setKeyDownHandler(const QStringList& names, Handler handler) = 0;
    virtual void setKeyUpHandler(const QString& name, Handler handler) = 0;
    virtual void setInterruptHandler(const QString& name, Handler handler) = 0;
    /// Takes effect on a later turn of the main loop.
    virtual void setShortcutsActive(const QStringList& names, bool active) = 0;
    /// True when an earlier press of `name` armed a window of `seconds` that
    /// has not run out; otherwise arms one and returns false.
    virtual bool isDoubleTap(const QString& name, double seconds) = 0;
    virtual bool isPushToTalkSameAsToggle() const = 0;
    /// A toggle press is being delivered while hold shortcuts are held down.
    virtual bool isHandingOverHold() const = 0;
};

/// The recording control and the dictation engine as the hot-key handlers
/// use them. Main thread only.
class HotKeyRecording {
public:
    virtual ~HotKeyRecording() = default;

    /// Starts or stops a dictation.
    virtual QCoro::Task<void> toggleRecording() = 0;
    /// Cancels the dictation or first asks for confirmation.
    virtual void cancelRecording() = 0;
    /// Grows by one at every start of a dictation.
    virtual int recordingStartGeneration() const = 0;
    /// The latest start has created its engine start (it stays so after the
    /// engine start finished, until the next start).
    virtual bool hasEngineStart() const = 0;
    /// Completes when the latest engine start has finished (at once when none runs).
    virtual QCoro::Task<void> engineStartFinished() = 0;

    virtual RecordingState engineState() const = 0;
    virtual bool isEngineStarting() const = 0;
    /// Cancels through the engine itself, leaving the windows as they are.
    virtual QCoro::Task<void> cancelEngineRecording() = 0;
};

/// The windows, modes and coding-agent companion as the hot-key handlers use
/// them. The composition root adapts the real services. Main thread only.
class HotKeyEnvironment {
public:
    virtual ~HotKeyEnvironment() = default;

    // Windows
    /// Opens or closes the mode switcher; takes effect on a later main turn.
    virtual void setModeChangeShown(bool shown) = 0;
    virtual void closeRecordingWindow() = 0;
    virtual bool isRecordingWindowKey() const = 0;
    virtual bool isChatPanelKey() const = 0;
    /// The chat panel gives the keyboard back to the reply field the user
    /// tabbed in from.
    virtual void leaveChatPanel() = 0;
    /// The window is the recording window or the agent chat panel.
    virtual bool isNavigationWindow(const QWindow* window) const = 0;

    // Modes
    /// Keys of the modes that have a shortcut of their own, in list order.
    virtual QStringList modeKeysWithShortcut() = 0;
    virtual void activateMode(const QString& key, bool notify) = 0;

    // Coding-agent companion
    virtual bool canSendPendingMessage() const = 0;
    /// The number of the agent request drawn now (0 when none): a cancel the
    /// key asks for is meant for it alone.
    virtual quint64 shownAgentRequest() const = 0;
};

/// Time for the handlers' hold rules and waits, so tests need not wait.
class HotKeyClock {
public:
    virtual ~HotKeyClock() = default;
    /// Milliseconds of Unix time.
    virtual qint64 nowMs() const = 0;
    /// Sleeps on a monotonic clock.
    virtual QCoro::Task<void> sleep(int milliseconds) = 0;
};

/// The wall clock and Qt timers.
class SystemHotKeyClock final : public HotKeyClock {
public:
    qint64 nowMs() const override;
    QCoro::Task<void> sleep(int milliseconds) override;
};

} // namespace velm
