/*
 * Asks the PulseAudio server which clients are playing and recording and returns both lists as
 * one. Each query starts an asynchronous list operation whose callbacks collect entries in a
 * StreamQuery on the caller's stack, while the caller waits under the connection's lock until the
 * end of the list is signalled. A failed or timed-out query yields no result, which keeps "could
 * not ask" apart from an empty list. Change notices go through the same connection as a
 * subscription.
 */
#include "platform/linux/PulseAudioClients.h"

#include "platform/linux/PulseConnection.h"

namespace velm {
namespace {

constexpr int kClientQueryTimeoutMs = 3000;

// Lives on the stack of streams(), so no callback may run once its query has returned; finish()
// sees to that. `done` is what the waiting thread tests after each signal.
struct StreamQuery {
    PulseConnection* connection = nullptr;
    bool done = false;
    bool failed = false;
    std::vector<AudioClientStream> found;
};

AudioClientStream describe(const pa_proplist* properties, uint32_t index, AudioClientStream::Direction direction,
                           bool corked, uint32_t device)
{
    AudioClientStream stream;
    stream.index = index;
    stream.direction = direction;
    stream.corked = corked;
    stream.device = device;
    const auto text = [properties](const char* key) {
        const char* value = pa_proplist_gets(properties, key);
        return value ? QString::fromUtf8(value) : QString();
    };
    // A client need not set a process id: a missing property reads as an empty string, which is
    // not numeric, so processID keeps its initial value. "4321" gives 4321, "0" and "abc" are
    // passed over.
    bool numeric = false;
    const qint64 pid = text(PA_PROP_APPLICATION_PROCESS_ID).toLongLong(&numeric);
    if (numeric && pid > 0)
        stream.processID = pid;
    stream.processBinary = text(PA_PROP_APPLICATION_PROCESS_BINARY);
    stream.applicationName = text(PA_PROP_APPLICATION_NAME);
    return stream;
}

// Ends a query on the last callback of its list: eol is 1 after the last entry and negative on an
// error, when no more entries follow. Both set `done`, so an error wakes the waiter at once
// instead of letting it run into the timeout.
void finishList(StreamQuery* query, int eol)
{
    query->failed = eol < 0;
    query->done = true;
    query->connection->signal();
}

void onSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* user)
{
    auto* query = static_cast<StreamQuery*>(user);
    if (eol != 0 || !info)
        return finishList(query, eol);
    query->found.push_back(
        describe(info->proplist, info->index, AudioClientStream::Direction::playback, info->corked != 0, info->sink));
}

void onSourceOutput(pa_context*, const pa_source_output_info* info, int eol, void* user)
{
    auto* query = static_cast<StreamQuery*>(user);
    if (eol != 0 || !info)
        return finishList(query, eol);
    query->found.push_back(describe(info->proplist, info->index, AudioClientStream::Direction::recording,
                                    info->corked != 0, info->source));
}

/// With the lock held: waits for the list, then drops the operation.
bool finish(PulseConnection& connection, pa_operation* operation, StreamQuery& query)
{
    if (!operation)
        return false;
    const bool finished = connection.waitLocked([&query] { return query.done; }, kClientQueryTimeoutMs);
    // After a timeout the callbacks must not fire later, since they would write to a query that
    // has left the stack. Cancelling prevents that; the reference is dropped in either case.
    if (!finished)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return finished && !query.failed;
}

} // namespace

PulseAudioClients::PulseAudioClients()
    : m_connection(std::make_unique<PulseConnection>(QStringLiteral("Velmorandine audio clients"),
                                                     PulseConnection::Loop::shared))
{
}

PulseAudioClients::~PulseAudioClients() = default;

std::optional<std::vector<AudioClientStream>> PulseAudioClients::streams()
{
    if (!m_connection->ensureConnected(kClientQueryTimeoutMs))
        return std::nullopt;
    PulseConnection::Lock lock(*m_connection);
    StreamQuery playback{m_connection.get()};
    if (!finish(*m_connection, pa_context_get_sink_input_info_list(m_connection->context(), &onSinkInput, &playback),
                playback))
        return std::nullopt;
    // Asked after the first list is complete, so the two are not one snapshot: a stream may come
    // or go in between.
    StreamQuery recording{m_connection.get()};
    if (!finish(*m_connection,
                pa_context_get_source_output_info_list(m_connection->context(), &onSourceOutput, &recording),
                recording))
        return std::nullopt;
    std::vector<AudioClientStream> all = std::move(playback.found);
    all.insert(all.end(), recording.found.begin(), recording.found.end());
    return all;
}

void PulseAudioClients::setChangeListener(std::function<void()> listener)
{
    // A listener cleared connects nothing.
    PulseConnection::EventHandler handler;
    if (listener)
        handler = [listener = std::move(listener)](pa_subscription_event_type_t, uint32_t) { listener(); };
    // With an empty handler the same call takes the subscription back.
    m_connection->subscribe(
        pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT),
        std::move(handler));
}

} // namespace velm
