/*
 * Keeps one context of the sound server on a loop that is made lazily, and turns libpulse's
 * asynchronous requests into calls that block for a limited time. A caller's thread takes the loop
 * lock, sends a request and sleeps in waitLocked(); the reply's callback, on the loop's thread,
 * stores the result and calls signal() to wake it. A context that failed is not repaired: the next
 * ensureConnected() replaces it and renews the event subscription. Teardown runs the other way
 * round, the context first and the loop after it.
 */
#include "platform/linux/PulseConnection.h"

#include "platform/linux/PulsePacedLoop.h"
#include "platform/linux/PulseSharedLoop.h"
#include "platform/linux/PulseThreadedLoop.h"
#include "util/Logger.h"

#include <chrono>

namespace velm {

namespace {

// Lives on the stack of the waiting method, so its operation must have ended or be cancelled
// before that method returns; a late reply would write into a dead frame.
struct SourceQuery {
    PulseConnection* connection = nullptr;
    bool done = false;
    bool failed = false;
    std::vector<PulseSourceInfo> found;
};

// Runs once per source with `eol` 0, then once more with a non-zero one. A list of two sources
// gives 0, 0, 1, and only the third call wakes the waiter.
void onSourceInfo(pa_context*, const pa_source_info* info, int eol, void* userData)
{
    auto* query = static_cast<SourceQuery*>(userData);
    // An error also counts as done, so that the waiter returns at once instead of sitting out its
    // time.
    if (eol < 0) {
        query->failed = true;
        query->done = true;
    } else if (eol > 0) {
        query->done = true;
    } else if (info) {
        query->found.push_back(PulseConnection::describe(*info));
        return;
    }
    query->connection->signal();
}

// Only wakes the waiter; waitLocked() compares the deadline itself.
void onTimeEvent(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* connection)
{
    static_cast<PulseConnection*>(connection)->signal();
}

} // namespace

// A pace of zero, the default, leaves m_paced false and so selects the threaded loop.
PulseConnection::PulseConnection(QString clientName, std::chrono::milliseconds pace, const QString& threadName)
    : m_clientName(std::move(clientName)), m_pace(pace), m_threadName(threadName), m_paced(pace.count() > 0)
{
}

PulseConnection::PulseConnection(QString clientName, Loop loop)
    : m_clientName(std::move(clientName)), m_shared(loop == Loop::shared)
{
}

PulseConnection::~PulseConnection()
{
    // Needs the loop's lock, so it has to come before the loop is let go.
    disconnect();
    // The last connection on the shared loop ends it.
    m_loop = nullptr;
    m_loopOwner.reset();
}

// Const, with mutable members, because Lock takes a const connection and may be the first to need
// the loop. A failed start also uses up the once-flag: it is not tried again, and m_loop stays
// null for the life of this connection.
PulseLoop* PulseConnection::startedLoop() const
{
    std::call_once(m_loopStart, [this] {
        std::shared_ptr<PulseLoop> loop;
        if (m_paced)
            loop = std::make_shared<PulsePacedLoop>(m_threadName, m_pace);
        else if (m_shared)
            loop = PulseSharedLoop::acquire();
        else
            loop = std::make_shared<PulseThreadedLoop>();
        if (!loop->isRunning()) {
            logErrorMessage("[Pulse] Could not start the sound server client loop");
            return;
        }
        // The loop's thread already runs here, hence the lock around handing over a handler that
        // was set earlier.
        if (m_idleHandler) {
            loop->lock();
            loop->setIdleHandler(m_idleHandler);
            loop->unlock();
        }
        // Ownership is stored before the pointer is published, so a thread that reads a non-null
        // m_loop finds a loop that is held.
        m_loopOwner = std::move(loop);
        m_loop = m_loopOwner.get();
        // After m_loop is seen: a setPaced() that did not see it is read here.
        m_loopOwner->setPaced(m_pacing.load());
    });
    return m_loop.load();
}

void PulseConnection::disconnect()
{
    // Without this test, Lock would start a loop merely to find that there is no context.
    if (!m_loop.load())
        return;
    Lock lock(*this);
    disconnectLocked();
}

void PulseConnection::disconnectLocked()
{
    if (!m_context)
        return;
    // Cleared first, because disconnecting moves the context to its terminated state, which would
    // otherwise run onContextState() and report a wanted end as a loss.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    // Cancels every operation of the context and ends its streams.
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    // Makes a second call do nothing, and lets ensureConnected() see that a new context is needed.
    m_context = nullptr;
}

bool PulseConnection::isOnLoopThread() const
{
    PulseLoop* loop = m_loop.load();
    return loop && loop->isOnLoopThread();
}

int PulseConnection::lastError() const
{
    return m_lastError;
}

QString PulseConnection::lastErrorText() const
{
    return QString::fromUtf8(pa_strerror(m_lastError));
}

// Uses m_loop without a null test: its callers are callbacks, which run only once there is a loop.
void PulseConnection::signal()
{
    m_loop.load()->signal();
}

void PulseConnection::hurry()
{
    m_loop.load()->hurry();
}

void PulseConnection::setPaced(bool paced)
{
    // Stored before m_loop is read, while startedLoop() publishes m_loop before it reads m_pacing.
    // However the two threads interleave, at least one of them sees the other's write.
    m_pacing = paced;
    if (PulseLoop* loop = m_loop.load())
        loop->setPaced(paced);
}

void PulseConnection::setIdleHandler(std::function<void()> handler)
{
    m_idleHandler = std::move(handler);
    PulseLoop* loop = m_loop.load();
    if (!loop)
        return; // handed to the loop when it starts
    Lock lock(*this);
    loop->setIdleHandler(m_idleHandler);
}

bool PulseConnection::ensureConnected(int timeoutMs)
{
    PulseLoop* loop = startedLoop();
    // On the loop's own thread the wait could not end, since that thread has to deliver the state
    // change waited for.
    if (!loop || loop->isOnLoopThread())
        return false;
    Lock lock(*this);
    // Any other state, a failed or half-made connection included, leads to a new context.
    if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY)
        return true;
    return connectLocked(timeoutMs);
}

// On failure the unusable context stays in m_context, where pa_context_errno() can still read it;
// the next attempt or disconnect() releases it.
bool PulseConnection::connectLocked(int timeoutMs)
{
    disconnectLocked();
    const QByteArray name = m_clientName.toUtf8();
    m_context = pa_context_new(m_loop.load()->api(), name.constData());
    if (!m_context) {
        m_lastError = PA_ERR_INTERNAL;
        return false;
    }
    // Set before connecting, so that no state change goes by without waking the wait below.
    pa_context_set_state_callback(m_context, &PulseConnection::onContextState, this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        m_lastError = pa_context_errno(m_context);
        return false;
    }
    // Ends on a failed state as well as on ready, so a refused connection is reported without
    // waiting for the time-out.
    const bool settled = waitLocked(
        [this] {
            const auto state = pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        },
        timeoutMs);
    if (!settled || pa_context_get_state(m_context) != PA_CONTEXT_READY) {
        m_lastError = settled ? pa_context_errno(m_context) : PA_ERR_TIMEOUT;
        return false;
    }
    // Subscriptions belong to a context, so a new one has to ask again.
    if (m_handler)
        subscribeLocked();
    return true;
}

// The lost handler also runs when an attempt to connect fails, not just when a ready connection
// breaks. On the loop's thread it cannot reconnect by itself: ensureConnected() returns false
// there.
void PulseConnection::onContextState(pa_context* context, void* self)
{
    auto* connection = static_cast<PulseConnection*>(self);
    connection->signal();
    const auto state = pa_context_get_state(context);
    if (connection->m_lostHandler && (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED))
        connection->m_lostHandler();
}

void PulseConnection::setLostHandler(std::function<void()> handler)
{
    Lock lock(*this);
    m_lostHandler = std::move(handler);
}

bool PulseConnection::waitLocked(const std::function<bool()>& done, int timeoutMs)
{
    // A condition already met succeeds even where the loop could not wait.
    if (done())
        return true;
    PulseLoop* loop = m_loop.load();
    if (!loop->canWait()) {
        // A shared loop's lock held twice, or its own thread: waiting would
        // hang every connection on it.
        logErrorMessage("[Pulse] Refused to wait for the sound server while its shared loop is held");
        m_lastError = PA_ERR_BADSTATE;
        return false;
    }
    pa_mainloop_api* api = loop->api();
    struct timeval when {};
    pa_gettimeofday(&when);
    // The clamp matters because pa_usec_t is unsigned: -1 would become an enormous delay, whereas
    // now it gives a timer due at once.
    pa_timeval_add(&when, pa_usec_t(std::max(timeoutMs, 0)) * PA_USEC_PER_MSEC);
    // wait() takes no time limit, so this timer is what ends the sleep when the server stays
    // silent.
    pa_time_event* timer = api->time_new(api, &when, &onTimeEvent, this);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A wake-up does not say what it was for, so the condition is tested again after each one. The
    // steady clock keeps the deadline unaffected by changes of the wall clock.
    while (!done() && std::chrono::steady_clock::now() < deadline)
        loop->wait();
    if (timer)
        api->time_free(timer);
    // Asked once more, so an answer that came just as time ran out still counts.
    return done();
}

void PulseConnection::cancelOperation(pa_operation*& operation)
{
    if (!operation)
        return;
    // Releasing alone would not stop the callback, as the context keeps its own reference to a
    // running operation.
    pa_operation_cancel(operation);
    pa_operation_unref(operation);
    operation = nullptr;
}

// Takes over the caller's reference and accepts null, so the result of a pa_context_* call can be
// passed straight in.
bool PulseConnection::waitOperation(pa_operation* operation, int timeoutMs)
{
    if (!operation) {
        if (m_context)
            m_lastError = pa_context_errno(m_context);
        return false;
    }
    // The state is looked at only on a wake-up, so the operation's callback should call signal();
    // otherwise the wait sleeps until something else wakes it.
    const bool finished = waitLocked(
        [operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, timeoutMs);
    if (!finished) {
        m_lastError = PA_ERR_TIMEOUT;
        pa_operation_cancel(operation);
    }
    // An operation can also stop by being cancelled, for instance when its context ends; that is
    // finished but not done.
    const bool done = finished && pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    return done;
}

PulseSourceInfo PulseConnection::describe(const pa_source_info& info)
{
    PulseSourceInfo source;
    source.index = info.index;
    source.name = QString::fromUtf8(info.name ? info.name : "");
    source.description = QString::fromUtf8(info.description ? info.description : "");
    source.sampleRate = double(info.sample_spec.rate);
    source.channels = info.sample_spec.channels;
    source.isMonitor = info.monitor_of_sink != PA_INVALID_INDEX;
    // A property that is not set comes back null, hence the tests before each comparison.
    const char* bus = pa_proplist_gets(info.proplist, PA_PROP_DEVICE_BUS);
    const char* api = pa_proplist_gets(info.proplist, PA_PROP_DEVICE_API);
    // Either property is enough. Only the first five characters of the API are compared, so
    // "bluez5" matches too.
    source.isBluetooth = (bus && qstrcmp(bus, "bluetooth") == 0) || (api && qstrncmp(api, "bluez", 5) == 0);
    const char* formFactor = pa_proplist_gets(info.proplist, PA_PROP_DEVICE_FORM_FACTOR);
    source.isBuiltIn = formFactor && qstrcmp(formFactor, "internal") == 0;
    return source;
}

// ensureConnected() takes and releases the lock itself, so the lock is taken here only afterwards;
// held earlier, it would be held twice during the connect's wait.
std::optional<PulseSourceInfo> PulseConnection::sourceByName(const QString& name, int timeoutMs)
{
    if (!ensureConnected(timeoutMs))
        return std::nullopt;
    Lock lock(*this);
    SourceQuery query{this};
    const QByteArray bytes = name.toUtf8();
    pa_operation* operation = pa_context_get_source_info_by_name(m_context, bytes.constData(), &onSourceInfo, &query);
    if (!operation || !waitLocked([&query] { return query.done; }, timeoutMs)) {
        if (operation)
            pa_operation_cancel(operation);
        else
            m_lastError = pa_context_errno(m_context);
    }
    if (operation)
        pa_operation_unref(operation);
    // A query can end without an error and without a source; front() must not be reached then.
    if (!query.done || query.failed || query.found.empty())
        return std::nullopt;
    return query.found.front();
}

std::optional<PulseSourceInfo> PulseConnection::sourceByIndex(uint32_t index, int timeoutMs)
{
    if (!ensureConnected(timeoutMs))
        return std::nullopt;
    Lock lock(*this);
    SourceQuery query{this};
    pa_operation* operation = pa_context_get_source_info_by_index(m_context, index, &onSourceInfo, &query);
    if (!operation || !waitLocked([&query] { return query.done; }, timeoutMs)) {
        if (operation)
            pa_operation_cancel(operation);
    }
    // Needed after a cancel as well: cancelling stops the callback, this gives back the reference.
    if (operation)
        pa_operation_unref(operation);
    if (!query.done || query.failed || query.found.empty())
        return std::nullopt;
    return query.found.front();
}

// Unlike the single lookups, an empty list is a valid answer here; nullopt means that the query
// failed or timed out.
std::optional<std::vector<PulseSourceInfo>> PulseConnection::sources(int timeoutMs)
{
    if (!ensureConnected(timeoutMs))
        return std::nullopt;
    Lock lock(*this);
    SourceQuery query{this};
    pa_operation* operation = pa_context_get_source_info_list(m_context, &onSourceInfo, &query);
    if (!operation || !waitLocked([&query] { return query.done; }, timeoutMs)) {
        if (operation)
            pa_operation_cancel(operation);
    }
    if (operation)
        pa_operation_unref(operation);
    if (!query.done || query.failed)
        return std::nullopt;
    // The explicit move is needed because a member of a local is not moved from by itself; the
    // list would be copied.
    return std::move(query.found);
}

void PulseConnection::subscribe(pa_subscription_mask_t mask, EventHandler handler)
{
    if (!handler && !hasLoop()) {
        // Nothing runs callbacks yet; a handler cleared starts no loop.
        m_mask = mask;
        m_handler = {};
        return;
    }
    {
        // The scope ends the lock before ensureConnected() below, which takes it again and may
        // wait.
        Lock lock(*this);
        m_mask = mask;
        m_handler = std::move(handler);
        // A live connection is told the new mask at once. Otherwise connectLocked() sends it when
        // the connection is made.
        if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY) {
            subscribeLocked();
            return;
        }
    }
    // No one to tell: a connection never made stays so (owners clear their
    // handler as they end).
    if (m_handler)
        ensureConnected();
}

void PulseConnection::subscribeLocked()
{
    pa_context_set_subscribe_callback(m_context, &PulseConnection::onSubscription, this);
    // The reply is not awaited; giving up the reference leaves the request under way.
    if (pa_operation* operation = pa_context_subscribe(m_context, m_mask, nullptr, nullptr))
        pa_operation_unref(operation);
}

void PulseConnection::onSubscription(pa_context*, pa_subscription_event_type_t event, uint32_t index, void* self)
{
    auto* connection = static_cast<PulseConnection*>(self);
    // The handler asks the server about the change; its answer comes soon.
    connection->hurry();
    // May be empty: clearing the handler leaves the callback installed on the context.
    if (connection->m_handler)
        connection->m_handler(event, index);
}

} // namespace velm
