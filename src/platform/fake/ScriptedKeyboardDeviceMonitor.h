#pragma once

#include "platform/KeyboardDeviceMonitor.h"

namespace velm {

/// Keyboards the test drives; `openStatus` plays a missing device or permission.
class ScriptedKeyboardDeviceMonitor final : public KeyboardDeviceMonitor {
public:
    int open() override
    {
        isOpen = openStatus == 0;
        return openStatus;
    }
    void close() override { isOpen = false; }
    std::optional<bool> standardFunctionKeys() override { return functionKeyMode; }

    /// Reports only while open, as a closed device delivers nothing.
    void key(std::optional<int> virtualKeyCode, quint32 nativeCode, bool pressed, quint64 timestamp = 0)
    {
        if (isOpen)
            emit keyChanged(virtualKeyCode, nativeCode, pressed, timestamp);
    }

    int openStatus = 0;
    bool isOpen = false;
    std::optional<bool> functionKeyMode;
};

} // namespace velm
