#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct xcb_connection_t;

namespace velm::test {

/// Measures, from outside, how long an application's GUI thread does not
/// answer: it sends _NET_WM_PING to one of the application's top-level
/// windows every few milliseconds and notes when each answer comes back. Qt
/// answers a ping on its GUI thread, so a ping waits as long as that thread
/// is busy. Runs on a thread of its own with its own X connection.
class WindowPingProbe {
public:
    WindowPingProbe(QString display, qint64 processId);
    ~WindowPingProbe();
    WindowPingProbe(const WindowPingProbe&) = delete;
    WindowPingProbe& operator=(const WindowPingProbe&) = delete;

    /// Starts pinging a managed window of the process. Empty on success, else what failed.
    QString start(int intervalMs = 15);
    void stop();

    /// The longest any ping sent from `sinceNs` on waited for its answer (one
    /// still unanswered counts until now); CLOCK_MONOTONIC nanoseconds in, milliseconds out.
    double longestWaitMs(qint64 sinceNs) const;
    /// When the first ping sent at or after `sentSinceNs` was answered.
    std::optional<qint64> firstAnswerAfter(qint64 sentSinceNs) const;
    /// How many pings were answered since `sinceNs`.
    int answeredSince(qint64 sinceNs) const;

    /// The titles (_NET_WM_NAME) of the process's managed windows.
    QStringList windowTitles() const;

private:
    struct Ping {
        qint64 sentNs;
        qint64 answeredNs; ///< 0 while unanswered
    };
    std::vector<std::uint32_t> clientWindows(xcb_connection_t* connection) const;
    void run(std::uint32_t window, int intervalMs);

    QString m_display;
    qint64 m_processId;
    xcb_connection_t* m_connection = nullptr; ///< the caller's, for window look-ups
    std::uint32_t m_root = 0;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::vector<Ping> m_pings;
};

} // namespace velm::test
