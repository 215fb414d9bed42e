/*
 * Emits key and button events on the test's command and reports preset modifier flags.
 */
#pragma once

#include "platform/GlobalKeyMonitor.h"

namespace velm {

class ScriptedGlobalKeyMonitor final : public GlobalKeyMonitor {
public:
    bool start() override { return running = available; }
    void stop() override { running = false; }
    quint64 currentModifierFlags() override { return flags; }

    // Sent whether or not the monitor is running; `flags` stays as the test set it.
    void key(quint16 virtualKeyCode, bool pressed) { emit keyEvent(virtualKeyCode, pressed); }
    void button(int number, bool pressed) { emit buttonEvent(number, pressed); }

    bool available = true;
    bool running = false;
    quint64 flags = 0;
};

} // namespace velm
