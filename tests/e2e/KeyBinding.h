#pragma once

#include <QByteArray>
#include <QSocketNotifier>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include <sys/types.h>

namespace velm {
class WaylandVirtualKeyboardOutput;
}

namespace velm::test {

class DictationRun;

/// The README's binding for a desktop without a global-shortcuts portal, as
/// sway's configuration holds it: the program's own command on F9, pressed
/// and let go on a virtual keyboard of the compositor's. Two things of the
/// test desktop stand between: the compositor keeps a runtime folder apart
/// from the session's (a real session has one), so the command is told the
/// session's; and under root sway runs as "nobody", whose command may not
/// reach another user's program (the hand-over refuses it), so there sway
/// writes the link into a pipe and this process starts the command as the
/// session's user. Main thread; Wayland sessions only.
class KeyBinding {
public:
    explicit KeyBinding(DictationRun& run);
    ~KeyBinding();
    KeyBinding(const KeyBinding&) = delete;
    KeyBinding& operator=(const KeyBinding&) = delete;

    /// The virtual keyboard and, under root, the pipe are ready.
    bool isReady() const;
    /// Binds F9 (with `release`, its release) to the command with `link`.
    bool bind(const QString& link, bool release = false) const;
    bool unbind(bool release = false) const;

    /// The key goes down (and stays), comes up, or both; true once the
    /// compositor has taken it.
    bool press();
    bool release();
    bool tap() { return press() && release(); }

    /// How many bound commands ended other than with 0 (under root); waits
    /// for those still running.
    int failedCommands();

private:
    QString pipePath() const;
    void runRelayedCommands();
    void spawnCommand(const QString& link);

    DictationRun& m_run;
    std::unique_ptr<WaylandVirtualKeyboardOutput> m_keyboard;
    QTemporaryDir m_folder;
    int m_descriptor = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_pending;
    int m_failed = 0;
    std::vector<pid_t> m_running;
};

} // namespace velm::test
