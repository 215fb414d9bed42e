#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace velm {

/// Decides, event by event, which Fn-key combinations are pressed: the Fn key
/// held plus one key with an exact Carbon modifier mask. No platform calls.
struct FnComboMatcher {
    struct Combo {
        QString name;
        int keyCode;   ///< Virtual key code of the non-modifier key.
        int modifiers; ///< Carbon mask without the Fn bit.
        friend bool operator==(const Combo&, const Combo&) = default;
    };
    enum class EventType { keyDown = 10, keyUp = 11, flagsChanged = 12, other = 0 };
    struct Action {
        enum class Kind { press, release, releaseAndPass, repress, swallow, pass };
        Kind kind = Kind::pass;
        QString name;
        friend bool operator==(const Action&, const Action&) = default;
    };

    QList<Combo> combos;
    bool isPaused = false;
    bool fnDown = false;
    QHash<int, QString> held; ///< Key code to the name of the combination it holds.

    static constexpr quint64 kFnFlag = 0x800000;
    static constexpr int kFnKeyCode = 63;

    Action process(EventType type, int keyCode, quint64 flags, bool isRepeat);
    /// Empties `held` and answers the names it held (they are released).
    QStringList releaseAll();
};

} // namespace velm
