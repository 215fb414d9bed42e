#pragma once

#include <functional>
#include <memory>

namespace velm {

/// Fires a handler on a background thread: once at start, then every
/// interval, until restarted, stopped or destroyed. The handler must move to
/// the main thread itself before touching views, and must not restart or
/// destroy its own timer.
class BackgroundTimer {
public:
    BackgroundTimer();
    ~BackgroundTimer();
    BackgroundTimer(const BackgroundTimer&) = delete;
    BackgroundTimer& operator=(const BackgroundTimer&) = delete;

    /// Any running timer is stopped first; its handler never fires again.
    /// Any thread.
    void start(double intervalSeconds, std::function<void()> handler);
    void stop();
    bool isRunning() const;

private:
    struct Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace velm
