#pragma once

#include "audio/RecorderPorts.h"
#include "shell/ScreenWakeManager.h"

namespace velm {

/// The recorder's display guard: the dictation kind of the screen wake manager.
class DictationSleepGuard final : public DisplaySleepGuard {
public:
    explicit DictationSleepGuard(ScreenWakeManager& wake) : m_wake(wake) {}
    void preventDisplaySleep() override { m_wake.preventSleep(ScreenWakeManager::Kind::dictation); }
    void allowDisplaySleep() override { m_wake.allowSleep(ScreenWakeManager::Kind::dictation); }

private:
    ScreenWakeManager& m_wake;
};

} // namespace velm
