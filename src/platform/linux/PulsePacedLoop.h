#pragma once

#include "platform/linux/PulseLoop.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct pollfd;
class QThread;

namespace velm {

/// The pace of the recordings of other programs' sound (the meeting's call
/// side): a call that plays at low latency has the output render every few
/// milliseconds, and a wake for each cost more than its data. Their users
/// (echo removal, transcript, a mode's context) pair or cut them by capture
/// time, which stays exact.
inline constexpr std::chrono::milliseconds kSystemAudioPace{30};

/// The microphone's pace while only a meeting records it: the meeting pairs
/// it with the call's side by capture time and cuts chunks of seconds. A
/// dictation's tap ends the pace at once (its stop reads the last audio).
inline constexpr std::chrono::milliseconds kMeetingMicrophonePace{40};

/// A loop for connections that only stream data in: a server that renders
/// every few milliseconds sends a message each time, and a wake for each
/// costs more than the data. After a wake this loop rests for the rest of
/// `pace` before it looks at the server again, so one wake reads several
/// messages (the server keeps seconds of record data, so nothing is lost).
/// Its rest ends at once for a request of another thread (pa_mainloop_wakeup
/// on the loop's wake-up pipe), while any thread waits for an answer, and
/// for a while after hurry(). Unpaced (setPaced(false)) it reads every
/// message as it comes, as libpulse's threaded loop does.
class PulsePacedLoop final : public PulseLoop {
public:
    PulsePacedLoop(const QString& threadName, std::chrono::milliseconds pace);
    ~PulsePacedLoop() override;
    PulsePacedLoop(const PulsePacedLoop&) = delete;
    PulsePacedLoop& operator=(const PulsePacedLoop&) = delete;

    bool isRunning() const override { return m_loop != nullptr; }
    pa_mainloop_api* api() override { return pa_mainloop_get_api(m_loop); }
    void lock() override { m_mutex.lock(); }
    void unlock() override { m_mutex.unlock(); }
    void wait() override;
    void signal() override { m_condition.notify_all(); }
    bool isOnLoopThread() const override { return m_threadId.load() == std::this_thread::get_id(); }
    void hurry() override;
    void setPaced(bool paced) override;
    void setIdleHandler(std::function<void()> handler) override { m_idleHandler = std::move(handler); }

private:
    void run();
    int pollUnlocked(pollfd* fds, unsigned long count, int timeoutMs);
    static int onPoll(pollfd* fds, unsigned long count, int timeoutMs, void* self);

    using Clock = std::chrono::steady_clock;
    const std::chrono::milliseconds m_pace;
    pa_mainloop* m_loop = nullptr;
    std::unique_ptr<QThread> m_thread;
    std::atomic<std::thread::id> m_threadId{};
    // Like libpulse's threaded loop: recursive, the loop's thread holds it but while polling.
    std::recursive_mutex m_mutex;
    std::condition_variable_any m_condition;
    std::atomic<int> m_waiters{0}; ///< Changed with the lock held.
    std::atomic<bool> m_pacing{true};
    std::function<void()> m_idleHandler;
    // Loop thread only.
    Clock::time_point m_lastWake{}; ///< When a poll that waited last returned with something ready.
    Clock::time_point m_hurryUntil{};
};

} // namespace velm
