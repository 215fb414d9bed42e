#pragma once

#include "platform/GlobalHotKeys.h"

#include <QSet>

#include <utility>

namespace velm {

/// Records grabs; `press` and `release` play the desktop.
class ScriptedGlobalHotKeys final : public GlobalHotKeys {
public:
    bool grab(quint16 virtualKeyCode, int carbonModifiers, QString* error = nullptr) override
    {
        if (takenElsewhere.contains({virtualKeyCode, carbonModifiers})) {
            if (error)
                *error = QStringLiteral("taken by another program");
            return false;
        }
        grabbed.insert({virtualKeyCode, carbonModifiers});
        return true;
    }
    void ungrab(quint16 virtualKeyCode, int carbonModifiers) override
    {
        grabbed.remove({virtualKeyCode, carbonModifiers});
    }

    void press(quint16 virtualKeyCode, int carbonModifiers)
    {
        if (grabbed.contains({virtualKeyCode, carbonModifiers}))
            emit hotKeyPressed(virtualKeyCode, carbonModifiers);
    }
    void release(quint16 virtualKeyCode, int carbonModifiers)
    {
        if (grabbed.contains({virtualKeyCode, carbonModifiers}))
            emit hotKeyReleased(virtualKeyCode, carbonModifiers);
    }

    QSet<std::pair<quint16, int>> grabbed;
    QSet<std::pair<quint16, int>> takenElsewhere;
};

} // namespace velm
