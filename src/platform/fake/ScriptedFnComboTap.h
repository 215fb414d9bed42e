/*
 * Records what its user asks of the tap and emits combo changes on the test's command.
 */
#pragma once

#include "platform/FnComboTap.h"

namespace velm {

/// An Fn tap the test drives; `startSucceeds` plays a missing permission.
class ScriptedFnComboTap final : public FnComboTap {
public:
    bool start() override { return running = startSucceeds; }
    void stop() override { running = false; }
    void update(const QList<Combo>& newCombos, bool isPaused) override
    {
        combos = newCombos;
        paused = isPaused;
    }
    void recover() override { ++recoveries; }

    // Emitted whatever `running`, `paused` and `combos` hold, so a test can also send names that
    // were never passed to `update`.
    void press(const QString& name) { emit comboChanged(name, true); }
    void release(const QString& name) { emit comboChanged(name, false); }

    bool startSucceeds = true;
    bool running = false;
    bool paused = false;
    int recoveries = 0;
    QList<Combo> combos;
};

} // namespace velm
