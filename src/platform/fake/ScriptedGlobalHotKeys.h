/*
 * Keeps grabs as pairs of key code and modifiers, and emits key signals only for pairs held at
 * that moment. Triggers live in a separate table, so they can be set before a grab and outlast an
 * ungrab.
 */
#pragma once

#include "platform/GlobalHotKeys.h"

#include <QHash>
#include <QSet>

#include <utility>

namespace velm {

/// Records grabs; `press` and `release` play the desktop.
class ScriptedGlobalHotKeys final : public GlobalHotKeys {
public:
    bool grab(quint16 virtualKeyCode, int carbonModifiers, QString* error = nullptr) override
    {
        ++grabCalls;
        // A pair listed here is refused without entering `grabbed`; the message is written only if
        // the caller passed a place for it.
        if (takenElsewhere.contains({virtualKeyCode, carbonModifiers})) {
            if (error)
                *error = QStringLiteral("taken by another program");
            return false;
        }
        // A set holds no duplicates: grabbing the same pair twice succeeds twice, and one `ungrab`
        // releases it.
        grabbed.insert({virtualKeyCode, carbonModifiers});
        return true;
    }
    void ungrab(quint16 virtualKeyCode, int carbonModifiers) override
    {
        grabbed.remove({virtualKeyCode, carbonModifiers});
    }

    HotKeyTrigger trigger(quint16 virtualKeyCode, int carbonModifiers) const override
    {
        return triggers.value({virtualKeyCode, carbonModifiers}, HotKeyTrigger{});
    }
    /// The desktop binds the keys anew, as a shortcuts portal does.
    void setTrigger(quint16 virtualKeyCode, int carbonModifiers, HotKeyTrigger trigger)
    {
        triggers.insert({virtualKeyCode, carbonModifiers}, std::move(trigger));
        emit triggersChanged();
    }

    void press(quint16 virtualKeyCode, int carbonModifiers)
    {
        if (grabbed.contains({virtualKeyCode, carbonModifiers}))
            emit hotKeyPressed(virtualKeyCode, carbonModifiers);
    }
    void release(quint16 virtualKeyCode, int carbonModifiers)
    {
        // A release that comes after `ungrab` is dropped, even if its press was delivered.
        if (grabbed.contains({virtualKeyCode, carbonModifiers}))
            emit hotKeyReleased(virtualKeyCode, carbonModifiers);
    }

    QSet<std::pair<quint16, int>> grabbed;
    QSet<std::pair<quint16, int>> takenElsewhere;
    int grabCalls = 0;
    /// A desktop that refused every shortcut of this run.
    bool refusesAll = false;
    // Reported on its own: `grab` consults only `takenElsewhere`.
    bool refusesEveryGrab() const override { return refusesAll; }
    QHash<std::pair<quint16, int>, HotKeyTrigger> triggers;
};

} // namespace velm
