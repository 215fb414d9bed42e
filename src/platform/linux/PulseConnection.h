#pragma once

#include "platform/linux/PulseLoop.h"

#include <pulse/pulseaudio.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace velm {

/// What the backends need to know of one source of the sound server.
struct PulseSourceInfo {
    uint32_t index = PA_INVALID_INDEX;
    QString name;
    QString description;
    double sampleRate = 0;
    uint32_t channels = 0;
    bool isMonitor = false;
    bool isBluetooth = false;
    bool isBuiltIn = false; ///< Form factor "internal": the computer's own microphone.
};

/// One client connection to the sound server, on a loop thread of its own or
/// on the loop it shares with other connections (PulseSharedLoop). The loop
/// starts at the first connect or lock, so a connection never used costs no
/// thread. Blocking helpers take the loop lock themselves and wait for at
/// most the given time; they must not be called from the loop's thread, nor
/// with the lock of another connection on a shared loop held (they fail then).
class PulseConnection {
public:
    using EventHandler = std::function<void(pa_subscription_event_type_t event, uint32_t index)>;

    /// The loop a connection without a pace runs on.
    enum class Loop {
        own,    ///< a thread of its own, for streams whose callbacks run the caller's code
        shared, ///< the loop shared with other connections; their callbacks must not wait
    };

    /// With a `pace`, the loop reads the server's stream data at most once
    /// per pace (PulsePacedLoop), for recordings whose data may come that
    /// much later; requests are answered at once all the same. Without one,
    /// libpulse's threaded loop answers every message as it comes, on a
    /// thread of its own. `threadName` names a paced loop's thread.
    explicit PulseConnection(QString clientName, std::chrono::milliseconds pace = {},
                             const QString& threadName = QStringLiteral("pulse-paced"));
    /// Unpaced, on the loop `loop` says.
    PulseConnection(QString clientName, Loop loop);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    /// Connects (again) when not connected; re-subscribes after a reconnect.
    bool ensureConnected(int timeoutMs = kDefaultTimeoutMs);
    /// Ends the connection: once this returns, no callback of the context,
    /// its streams or its operations runs (the server's answers still under
    /// way are dropped); a paced loop's idle handler still may. An owner calls it
    /// first in its teardown, while what the callbacks use is still whole.
    /// Not from the loop's thread.
    void disconnect();
    bool isOnLoopThread() const;
    /// Error text of the last failure of the context.
    QString lastErrorText() const;
    int lastError() const;

    /// Whether the loop runs: false until the first connect or lock (there is
    /// nothing to end then), or when it could not start (nothing works then).
    bool hasLoop() const { return m_loop.load() != nullptr; }
    /// Whether the loop can pace (made with a pace), paced now or not.
    bool isPaced() const { return m_paced; }
    /// Any thread; non-blocking. Starts or ends the pace of a loop made with
    /// one; unpaced, it reads every message as it comes, from this call on.
    void setPaced(bool paced);
    /// A loop made with a pace calls `handler` on its thread, lock held, each
    /// time it has read all the server sent. Set before connecting.
    void setIdleHandler(std::function<void()> handler);
    pa_context* context() const { return m_context; }

    /// Holds the loop lock for a scope; starts the loop when it has not yet.
    class Lock {
    public:
        explicit Lock(const PulseConnection& connection) : m_loop(connection.startedLoop()) { m_loop->lock(); }
        ~Lock() { m_loop->unlock(); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        PulseLoop* m_loop;
    };

    /// With the lock held: waits until `done()` is true or the time is up.
    bool waitLocked(const std::function<bool()>& done, int timeoutMs);
    /// With the lock held: waits for `operation` and releases it; cancels it on time-out.
    bool waitOperation(pa_operation* operation, int timeoutMs);
    /// With the lock held: gives up `operation` (its answer, if it still
    /// comes, reaches no one), releases it and clears the pointer. Null is
    /// left as it is.
    static void cancelOperation(pa_operation*& operation);
    /// Wakes waiters; for callbacks on the loop's thread.
    void signal();
    /// Loop thread: a request of the loop's own is under way; a paced loop
    /// reads the server's messages as they come for a while.
    void hurry();

    /// Source looked up by name (special names such as "@DEFAULT_SOURCE@" work).
    std::optional<PulseSourceInfo> sourceByName(const QString& name, int timeoutMs = kDefaultTimeoutMs);
    std::optional<PulseSourceInfo> sourceByIndex(uint32_t index, int timeoutMs = kDefaultTimeoutMs);
    std::optional<std::vector<PulseSourceInfo>> sources(int timeoutMs = kDefaultTimeoutMs);

    /// Subscribes to server events; the handler runs on the loop's thread.
    /// Connects when not connected, unless `handler` is empty.
    void subscribe(pa_subscription_mask_t mask, EventHandler handler);
    /// Called on the loop's thread when the connection fails or ends
    /// (the server went away). Set before connecting.
    void setLostHandler(std::function<void()> handler);

    static PulseSourceInfo describe(const pa_source_info& info);
    static constexpr int kDefaultTimeoutMs = 3000;

private:
    /// The loop, started on the first call; null when it could not start.
    PulseLoop* startedLoop() const;
    bool connectLocked(int timeoutMs);
    void disconnectLocked();
    void subscribeLocked();
    static void onContextState(pa_context* context, void* self);
    static void onSubscription(pa_context* context, pa_subscription_event_type_t event, uint32_t index, void* self);

    QString m_clientName;
    std::chrono::milliseconds m_pace{};
    QString m_threadName;
    bool m_shared = false;
    bool m_paced = false;
    std::atomic<bool> m_pacing{true}; ///< What setPaced() last asked, for a loop not yet started.
    std::function<void()> m_idleHandler;
    mutable std::once_flag m_loopStart;
    mutable std::shared_ptr<PulseLoop> m_loopOwner;
    mutable std::atomic<PulseLoop*> m_loop{nullptr};
    pa_context* m_context = nullptr;
    int m_lastError = 0;
    pa_subscription_mask_t m_mask = PA_SUBSCRIPTION_MASK_NULL;
    EventHandler m_handler;
    std::function<void()> m_lostHandler;
};

} // namespace velm
