#pragma once

#include <pulse/pulseaudio.h>

#include <QString>

#include <functional>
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

/// One client connection to the sound server, on its own threaded main loop.
/// Blocking helpers take the loop lock themselves and wait for at most the
/// given time; they must not be called from the loop's thread.
class PulseConnection {
public:
    using EventHandler = std::function<void(pa_subscription_event_type_t event, uint32_t index)>;

    explicit PulseConnection(QString clientName);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    /// Connects (again) when not connected; re-subscribes after a reconnect.
    bool ensureConnected(int timeoutMs = kDefaultTimeoutMs);
    bool isOnLoopThread() const;
    /// Error text of the last failure of the context.
    QString lastErrorText() const;
    int lastError() const;

    pa_threaded_mainloop* mainloop() const { return m_mainloop; }
    pa_context* context() const { return m_context; }

    /// Holds the loop lock for a scope.
    class Lock {
    public:
        explicit Lock(const PulseConnection& connection) : m_loop(connection.m_mainloop)
        {
            pa_threaded_mainloop_lock(m_loop);
        }
        ~Lock() { pa_threaded_mainloop_unlock(m_loop); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_loop;
    };

    /// With the lock held: waits until `done()` is true or the time is up.
    bool waitLocked(const std::function<bool()>& done, int timeoutMs);
    /// With the lock held: waits for `operation` and releases it; cancels it on time-out.
    bool waitOperation(pa_operation* operation, int timeoutMs);
    /// Wakes waiters; for callbacks on the loop's thread.
    void signal();

    /// Source looked up by name (special names such as "@DEFAULT_SOURCE@" work).
    std::optional<PulseSourceInfo> sourceByName(const QString& name, int timeoutMs = kDefaultTimeoutMs);
    std::optional<PulseSourceInfo> sourceByIndex(uint32_t index, int timeoutMs = kDefaultTimeoutMs);
    std::optional<std::vector<PulseSourceInfo>> sources(int timeoutMs = kDefaultTimeoutMs);

    /// Subscribes to server events; the handler runs on the loop's thread.
    void subscribe(pa_subscription_mask_t mask, EventHandler handler);
    /// Called on the loop's thread when the connection fails or ends
    /// (the server went away). Set before connecting.
    void setLostHandler(std::function<void()> handler);

    static PulseSourceInfo describe(const pa_source_info& info);
    static constexpr int kDefaultTimeoutMs = 3000;

private:
    bool connectLocked(int timeoutMs);
    void subscribeLocked();
    static void onContextState(pa_context* context, void* self);
    static void onSubscription(pa_context* context, pa_subscription_event_type_t event, uint32_t index, void* self);

    QString m_clientName;
    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
    int m_lastError = 0;
    pa_subscription_mask_t m_mask = PA_SUBSCRIPTION_MASK_NULL;
    EventHandler m_handler;
    std::function<void()> m_lostHandler;
};

} // namespace velm
