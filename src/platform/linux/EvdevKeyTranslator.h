#pragma once

#include "platform/FnComboMatcher.h"

#include <QSet>

#include <optional>

namespace velm {

/// Turns a keyboard's input events (EV_KEY code and value: 0 up, 1 down,
/// 2 repeat) into key events with the data model's virtual key codes and
/// event flags, the Fn key's secondary-Fn bit included.
class EvdevKeyTranslator {
public:
    struct KeyEvent {
        FnComboMatcher::EventType type;
        int keyCode;
        quint64 flags;
        bool isRepeat;
        friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
    };

    /// None for keys outside the table.
    std::optional<KeyEvent> translate(quint32 linuxKeyCode, int value);

private:
    QSet<int> m_modifiersDown;
};

} // namespace velm
