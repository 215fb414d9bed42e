#pragma once

#include <QtGlobal>

#include <QList>

#include <functional>

namespace velm {

/// Hands the keyboard from one of our windows to another program's at a key
/// press, in the display server's own order of keys: while armed on a
/// window, a press there of an answering key (Space, Return or keypad Enter,
/// with no modifier) stops the keyboard until handTo() or letThrough() says
/// where that press and the keys typed after it go. A user who answers and
/// types on at once so loses none of the keys after the answer, however late
/// the window manager moves the focus. Main thread only.
class KeyboardHandOff {
public:
    virtual ~KeyboardHandOff() = default;

    /// Arms on `windows` (native window ids): `pressed` gets each answering
    /// press in any of them, with its server time, and must call handTo() or
    /// letThrough() before it returns (else the press is let through).
    /// False when the keys cannot be held there.
    virtual bool arm(const QList<quint64>& windows, std::function<void(quint64 time)> pressed) = 0;
    /// Stops holding the keys. A press the server already held is first
    /// given to `pressed`: it came before whatever made the caller stop
    /// (the window losing the focus to the hold itself, say).
    virtual void disarm() = 0;
    /// The held press is taken here: the keyboard goes to `target` as of the
    /// press's `time`, and every key typed since goes there.
    virtual void handTo(quint64 target, quint64 time) = 0;
    /// The held press is taken here and the keyboard stays where it is: the
    /// keys after it go their usual way.
    virtual void take(quint64 time) = 0;
    /// The held press goes on to its window as if it had not been held.
    virtual void letThrough(quint64 time) = 0;
};

} // namespace velm
