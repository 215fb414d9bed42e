#pragma once

#include "platform/AlertVolume.h"
#include "util/VelmorandineError.h"

#include <QCoroTimer>
#include <QTimer>

#include <vector>

namespace velm {

/// An alert volume held in memory; calls can be slowed down or made to fail.
/// Slow calls ignore stop requests, as a hung peer would.
class ScriptedAlertVolume final : public AlertVolume {
public:
    QCoro::Task<int> mute(std::stop_token) override
    {
        co_await delay(muteDelayMs);
        if (muteFails)
            throw VelmorandineError::unknownError(QStringLiteral("mute refused"));
        const int original = volume;
        volume = 0;
        history.push_back(0);
        co_return original;
    }
    QCoro::Task<void> setVolume(int percent, std::stop_token) override
    {
        co_await delay(setDelayMs);
        if (setFails)
            throw VelmorandineError::unknownError(QStringLiteral("set refused"));
        volume = percent;
        history.push_back(percent);
    }

    int volume = 50;
    int muteDelayMs = 0;
    int setDelayMs = 0;
    bool muteFails = false;
    bool setFails = false;
    std::vector<int> history; ///< Every volume set, in order.

private:
    static QCoro::Task<void> delay(int milliseconds)
    {
        if (milliseconds <= 0)
            co_return;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(milliseconds);
        co_await timer;
    }
};

} // namespace velm
