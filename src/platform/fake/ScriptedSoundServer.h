#pragma once

#include "platform/SoundServer.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace velm {

/// A sound server that answers after a set delay and restarts as told.
class ScriptedSoundServer final : public SoundServer {
public:
    void probe() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(answerDelayMs.load()));
        ++probes;
    }
    bool restart() override
    {
        ++restarts;
        return restartSucceeds.load();
    }

    std::atomic<int> answerDelayMs{0};
    std::atomic<bool> restartSucceeds{true};
    std::atomic<int> probes{0};
    std::atomic<int> restarts{0};
};

} // namespace velm
