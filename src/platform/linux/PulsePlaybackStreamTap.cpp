/*
 * Records the sound of single programs playing on the default output, one mono stream for each
 * sink input that the include handler accepts. open() looks up the default sink and its monitor,
 * subscribes to events, then records the inputs already present; afterwards onEvent() asks about
 * new or changed inputs and the answers start or end recordings. Samples go from onRead() to the
 * handlers with a capture time. When the output goes away or the default changes, dieLocked() ends
 * all recordings and the tap stays dead until it is opened again. The recordings are shared with
 * libpulse's callbacks under the connection's lock.
 */
#include "platform/linux/PulsePlaybackStreamTap.h"

#include "platform/linux/PulseCaptureTime.h"

#include "platform/SoundServerError.h"
#include "platform/linux/PulseConnection.h"
#include "util/Logger.h"
#include "util/SoundCaptureClock.h"

namespace velm {
namespace {

constexpr int kTapTimeoutMs = 3000;
// At 48000 Hz, one float channel, 20 ms is 3840 bytes.
constexpr pa_usec_t kTapFragmentUsec = 20 * PA_USEC_PER_MSEC;

AudioClientStream describeSinkInput(const pa_sink_input_info& info)
{
    AudioClientStream stream;
    stream.index = info.index;
    stream.direction = AudioClientStream::Direction::playback;
    stream.corked = info.corked != 0;
    stream.device = info.sink;
    const auto text = [&info](const char* key) {
        const char* value = pa_proplist_gets(info.proplist, key);
        return value ? QString::fromUtf8(value) : QString();
    };
    // A process id that is missing, not a number or not positive leaves processID unset: "1234" is
    // taken, "0" and an empty text are not.
    bool numeric = false;
    const qint64 pid = text(PA_PROP_APPLICATION_PROCESS_ID).toLongLong(&numeric);
    if (numeric && pid > 0)
        stream.processID = pid;
    stream.processBinary = text(PA_PROP_APPLICATION_PROCESS_BINARY);
    stream.applicationName = text(PA_PROP_APPLICATION_NAME);
    return stream;
}

// One struct serves the successive queries of open(). It lives on the caller's stack, so an
// operation must be finished or cancelled before the struct goes.
struct TapQuery {
    PulseConnection* connection = nullptr;
    bool done = false;
    QByteArray defaultSink;
    uint32_t index = PA_INVALID_INDEX;
    QByteArray monitor;
    uint32_t rate = 0;
    std::vector<pa_sink_input_info> inputs; ///< Only index, sink, corked and proplist (owned copies).
    // Owned copies that open() must free; the entries of inputs only point to them.
    std::vector<pa_proplist*> properties;
};

/// Waits for `query.done`, then releases the operation.
bool finishTapQuery(PulseConnection& connection, pa_operation* operation, const TapQuery& query)
{
    // A null operation was never started, so no callback would come to set done.
    if (!operation)
        return false;
    const bool finished = connection.waitLocked([&query] { return query.done; }, kTapTimeoutMs);
    // Cancelled so that a late answer cannot write into a query that no longer exists.
    if (!finished)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return finished;
}

} // namespace

// The pace is only remembered here; open() passes it to the connection it makes.
PulsePlaybackStreamTap::PulsePlaybackStreamTap(std::chrono::milliseconds pace) : m_pace(pace) {}

PulsePlaybackStreamTap::~PulsePlaybackStreamTap()
{
    close();
}

// Returns the sample rate with an empty text, or 0 with the reason. After a failure the connection
// stays set until close(), with which the next open() also begins.
PlaybackStreamTap::Opened PulsePlaybackStreamTap::open(Handlers handlers)
{
    close();
    m_connection = std::make_unique<PulseConnection>(QStringLiteral("Velmorandine system audio tap"), m_pace);
    m_handlers = std::move(handlers);
    if (!m_connection->ensureConnected(kTapTimeoutMs))
        return {0, SoundServerError{QStringLiteral("pa_context_connect"), m_connection->lastError()}.text()};
    // dieLocked() does nothing before m_open is set, so a connection lost during the opening does
    // not call onDeath.
    m_connection->setLostHandler([this] { dieLocked(QStringLiteral("output device went away")); });

    PulseConnection::Lock lock(*m_connection);
    pa_context* context = m_connection->context();
    TapQuery query{m_connection.get()};
    const auto onServer = [](pa_context*, const pa_server_info* info, void* user) {
        auto* query = static_cast<TapQuery*>(user);
        if (info && info->default_sink_name)
            query->defaultSink = info->default_sink_name;
        query->done = true;
        query->connection->signal();
    };
    // The result is not looked at: a failure or a timeout leaves the name empty, which the next
    // check catches. The same holds for the sink query and its invalid index.
    finishTapQuery(*m_connection, pa_context_get_server_info(context, onServer, &query), query);
    if (query.defaultSink.isEmpty())
        return {0, QStringLiteral("no default output device")};

    // Still true from the query before; left so, the next wait would end before its answer came.
    query.done = false;
    const auto onSink = [](pa_context*, const pa_sink_info* info, int eol, void* user) {
        auto* query = static_cast<TapQuery*>(user);
        if (eol == 0 && info) {
            query->index = info->index;
            query->rate = info->sample_spec.rate;
            query->monitor = info->monitor_source_name ? info->monitor_source_name : "";
            return;
        }
        query->done = true;
        query->connection->signal();
    };
    finishTapQuery(*m_connection,
                   pa_context_get_sink_info_by_name(context, query.defaultSink.constData(), onSink, &query), query);
    if (query.index == PA_INVALID_INDEX || query.monitor.isEmpty())
        return {0, QStringLiteral("no default output device")};
    // The rate goes into the format of each recording, and libpulse accepts none of 0 or above
    // PA_RATE_MAX.
    if (query.rate == 0 || query.rate > PA_RATE_MAX)
        return {0, QStringLiteral("unsupported tap format")};
    // Kept for the time after opening: events are compared with this index and name, and later
    // recordings open on the same monitor at the same rate.
    m_sinkIndex = query.index;
    m_sinkName = query.defaultSink;
    m_monitorName = query.monitor;
    m_sinkRate = query.rate;

    // Events first, so a stream that appears while the present ones are
    // listed is not missed; a second sight of one is ignored.
    pa_context_set_subscribe_callback(
        context,
        [](pa_context*, pa_subscription_event_type_t event, uint32_t index, void* self) {
            static_cast<PulsePlaybackStreamTap*>(self)->onEvent(event, index);
        },
        this);
    // Sink inputs tell of programs starting, changing and stopping, the sink of its removal, and
    // the server of a new default output.
    const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SINK |
                                             PA_SUBSCRIPTION_MASK_SERVER);
    // Its end signals the wait: without a callback nothing woke it, and every
    // opening waited the whole timeout before it saw the subscription done,
    // the call's first seconds without a reference for their echo.
    const auto onSubscribed = [](pa_context*, int, void* connection) {
        static_cast<PulseConnection*>(connection)->signal();
    };
    if (!m_connection->waitOperation(pa_context_subscribe(context, mask, onSubscribed, m_connection.get()),
                                     kTapTimeoutMs))
        return {0, SoundServerError{QStringLiteral("pa_context_subscribe"), pa_context_errno(context)}.text()};

    query.done = false;
    const auto onInput = [](pa_context*, const pa_sink_input_info* info, int eol, void* user) {
        auto* query = static_cast<TapQuery*>(user);
        if (eol == 0 && info) {
            // The entry is libpulse's and ends with this call, so the fields needed later are
            // copied. The remaining pointers of the copy stay null and must not be read.
            pa_sink_input_info copy{};
            copy.index = info->index;
            copy.sink = info->sink;
            copy.corked = info->corked;
            copy.proplist = pa_proplist_copy(info->proplist);
            query->properties.push_back(copy.proplist);
            query->inputs.push_back(copy);
            return;
        }
        query->done = true;
        query->connection->signal();
    };
    const bool listed =
        finishTapQuery(*m_connection, pa_context_get_sink_input_info_list(context, onInput, &query), query);
    std::vector<pa_sink_input_info> inputs = std::move(query.inputs);
    const auto releaseProperties = [&query] {
        for (pa_proplist* properties : query.properties)
            pa_proplist_free(properties);
        query.properties.clear();
    };
    // A list cut short by a timeout may have left some property copies already, so they are freed
    // on this path too.
    if (!listed) {
        releaseProperties();
        return {
            0,
            SoundServerError{QStringLiteral("pa_context_get_sink_input_info_list"), pa_context_errno(context)}.text()};
    }
    QString failure;
    // Inputs on other outputs, already recorded or refused by the include handler are passed over.
    // Without an include handler nothing is recorded.
    for (const pa_sink_input_info& input : inputs) {
        if (input.sink != m_sinkIndex || m_recordings.count(input.index) || !m_handlers.include ||
            !m_handlers.include(describeSinkInput(input)))
            continue;
        // The pointer is borrowed: m_recordings owns the recording. Null means the server refused
        // at once, with the reason in failure.
        pa_stream* stream = recordLocked(input.index, failure);
        if (!stream)
            break;
        // Each stream is waited for in turn, so a refusal is known before open() reports success.
        // onStreamState() signals the connection to wake this wait.
        const bool ready = m_connection->waitLocked(
            [stream] {
                const auto state = pa_stream_get_state(stream);
                return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
            },
            kTapTimeoutMs);
        if (ready && pa_stream_get_state(stream) == PA_STREAM_READY)
            continue;
        // A stream that ended just now also fails here (gone, or its
        // recording killed with it); any other refusal means the server
        // cannot record single streams.
        const int error = ready ? pa_context_errno(context) : int(PA_ERR_TIMEOUT);
        // For example, a program that quit between the list and this recording gives
        // PA_ERR_NOENTITY and only its own recording ends, while a wait that ran out counts as
        // PA_ERR_TIMEOUT and fails the whole opening.
        if (error != PA_ERR_NOENTITY && error != PA_ERR_KILLED) {
            failure = SoundServerError{QStringLiteral("pa_stream_connect_record"), error}.text();
            break;
        }
        // This calls onStreamEnded, so the handler can run before open() has returned.
        endLocked(input.index);
    }
    // Not earlier: describeSinkInput() reads the property lists throughout the loop above.
    releaseProperties();
    if (!failure.isEmpty()) {
        logErrorMessage("[Pulse] Cannot record a single program's sound:", failure);
        return {0, failure};
    }
    // Set last, and under the lock: from here on events, stream ends and a lost connection are
    // acted on.
    m_open = true;
    logMessage(QStringLiteral("[Pulse] Recording other programs' sound on %1 at %2 Hz")
                   .arg(QString::fromUtf8(m_sinkName))
                   .arg(m_sinkRate));
    return {double(m_sinkRate), QString()};
}

// Needs the connection's lock. On success the recording is in m_recordings, though its stream is
// not ready yet; on failure everything made here is released and failure holds the reason.
pa_stream* PulsePlaybackStreamTap::recordLocked(uint32_t sinkInput, QString& failure)
{
    pa_context* context = m_connection->context();
    // With one channel the server mixes the program's channels down, and the number of floats in
    // onRead() is also the number of frames.
    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, m_sinkRate, 1};
    pa_stream* stream = pa_stream_new(context, "Velmorandine system audio", &format, nullptr);
    if (!stream) {
        failure = SoundServerError{QStringLiteral("pa_stream_new"), pa_context_errno(context)}.text();
        return nullptr;
    }
    // Has to come before connecting. It narrows the recording to this one sink input; without it
    // the stream would carry the monitor's whole mix.
    if (pa_stream_set_monitor_stream(stream, sinkInput) < 0) {
        failure = SoundServerError{QStringLiteral("pa_stream_set_monitor_stream"), pa_context_errno(context)}.text();
        pa_stream_unref(stream);
        return nullptr;
    }
    // Its address is the user data of both callbacks. It stays the same when the unique_ptr moves
    // into m_recordings and later into m_ended.
    auto recording = std::make_unique<Recording>();
    recording->owner = this;
    recording->sinkInput = sinkInput;
    recording->stream = stream;
    pa_stream_set_state_callback(stream, &PulsePlaybackStreamTap::onStreamState, recording.get());
    pa_stream_set_read_callback(stream, &PulsePlaybackStreamTap::onRead, recording.get());
    pa_buffer_attr attributes{};
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = uint32_t(-1);
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(-1);
    attributes.fragsize = uint32_t(pa_usec_to_bytes(kTapFragmentUsec, &format));
    // Timing updates let each block be stamped with when it left the loudspeaker.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE | PA_STREAM_INTERPOLATE_TIMING |
                                         PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_record(stream, m_monitorName.constData(), &attributes, flags) < 0) {
        failure = SoundServerError{QStringLiteral("pa_stream_connect_record"), pa_context_errno(context)}.text();
        // The recording dies with this return, so the callbacks that point to it are taken off
        // first.
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_unref(stream);
        return nullptr;
    }
    m_recordings[sinkInput] = std::move(recording);
    return stream;
}

// Brings the recordings in line with what the server says of one input. An input that moved to
// this output starts one, an input that left ends its own, and a repeated report of a recorded
// input changes nothing.
void PulsePlaybackStreamTap::considerLocked(const pa_sink_input_info& info)
{
    if (!m_open || m_dead)
        return;
    const bool recorded = m_recordings.count(info.index) > 0;
    if (info.sink != m_sinkIndex) {
        if (recorded) // moved to another output
            endLocked(info.index);
        return;
    }
    if (recorded || !m_handlers.include || !m_handlers.include(describeSinkInput(info)))
        return;
    QString failure;
    if (!recordLocked(info.index, failure))
        logErrorMessage("[Pulse] Cannot record a program's sound:", failure);
}

// Ends one recording and tells the handler. An unknown index is ignored, which matters because
// both the removal event and the stream's own state can report the same end.
void PulsePlaybackStreamTap::endLocked(uint32_t sinkInput)
{
    const auto found = m_recordings.find(sinkInput);
    if (found == m_recordings.end())
        return;
    // Taken out of the map before the handler runs, so a second call for this index finds nothing.
    std::unique_ptr<Recording> recording = std::move(found->second);
    m_recordings.erase(found);
    recording->ended = true;
    // Without callbacks the disconnect below cannot lead back here through onStreamState().
    pa_stream_set_read_callback(recording->stream, nullptr, nullptr);
    pa_stream_set_state_callback(recording->stream, nullptr, nullptr);
    pa_stream_disconnect(recording->stream);
    // Kept, not freed: this may run inside a callback of this very stream, which still uses the
    // recording afterwards. close() releases it.
    m_ended.push_back(std::move(recording));
    if (m_handlers.onStreamEnded)
        m_handlers.onStreamEnded(sinkInput);
}

void PulsePlaybackStreamTap::dieLocked(const QString& reason)
{
    if (!m_open || m_dead)
        return;
    // Set before the handlers run, so later events or a second cause of death find the tap dead
    // and onDeath is called once.
    m_dead = true;
    // The indexes are gathered first, because endLocked() erases from m_recordings and would spoil
    // a loop running over it.
    std::vector<uint32_t> recorded;
    for (const auto& [sinkInput, recording] : m_recordings)
        recorded.push_back(sinkInput);
    for (uint32_t sinkInput : recorded)
        endLocked(sinkInput);
    // Comes last, after onStreamEnded for each recording.
    if (m_handlers.onDeath)
        m_handlers.onDeath(reason);
}

// Runs as a callback, so it must not wait for the server: it sends a question and lets
// onSinkInputInfo() or onServerInfo() deal with the answer.
void PulsePlaybackStreamTap::onEvent(pa_subscription_event_type_t event, uint32_t index)
{
    if (!m_open || m_dead)
        return;
    // A new program's recording is asked for in answers to come: soon, so its start is heard.
    m_connection->hurry();
    // One value holds both what changed and how: 0x22 is a sink input (0x02) that was removed
    // (0x20).
    const auto facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto type = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    pa_context* context = m_connection->context();
    pa_operation* operation = nullptr;
    if (facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT) {
        if (type == PA_SUBSCRIPTION_EVENT_REMOVE)
            endLocked(index);
        else
            operation = pa_context_get_sink_input_info(context, index, &onSinkInputInfo, this);
    } else if (facility == PA_SUBSCRIPTION_EVENT_SINK && index == m_sinkIndex) {
        // A new rate of the output is no reason to stop: the server converts
        // to the rate our recordings opened with. (The output switches rates
        // when a program starts on it; stopping then would lose its start.)
        if (type == PA_SUBSCRIPTION_EVENT_REMOVE)
            dieLocked(QStringLiteral("output device went away"));
    } else if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
        operation = pa_context_get_server_info(context, &onServerInfo, this);
    }
    // Gives up only our reference; libpulse keeps the operation until its answer has come.
    if (operation)
        pa_operation_unref(operation);
}

// An input that vanished before the question arrived is answered with an error (eol below 0) and
// is passed over.
void PulsePlaybackStreamTap::onSinkInputInfo(pa_context*, const pa_sink_input_info* info, int eol, void* self)
{
    if (eol == 0 && info)
        static_cast<PulsePlaybackStreamTap*>(self)->considerLocked(*info);
}

void PulsePlaybackStreamTap::onServerInfo(pa_context*, const pa_server_info* info, void* self)
{
    auto* tap = static_cast<PulsePlaybackStreamTap*>(self);
    // Server events also come for other changes, so the names are compared. A server without a
    // default sink counts as an empty name, which ends the tap too.
    if (info && tap->m_sinkName != QByteArray(info->default_sink_name ? info->default_sink_name : ""))
        tap->dieLocked(QStringLiteral("default output changed"));
}

void PulsePlaybackStreamTap::onStreamState(pa_stream* stream, void* user)
{
    auto* recording = static_cast<Recording*>(user);
    PulsePlaybackStreamTap* tap = recording->owner;
    tap->m_connection->signal(); // the open waits for the stream's first state
    const auto state = pa_stream_get_state(stream);
    // States on the way to ready are good and need nothing more; only a failed or terminated
    // stream goes on to be ended.
    if (recording->ended || PA_STREAM_IS_GOOD(state))
        return;
    // The server ends the recording itself when its program's stream goes.
    if (tap->m_open)
        tap->endLocked(recording->sinkInput);
}

// Hands over what is readable, block by block, until the buffer is empty.
void PulsePlaybackStreamTap::onRead(pa_stream* stream, size_t, void* user)
{
    auto* recording = static_cast<Recording*>(user);
    PulsePlaybackStreamTap* tap = recording->owner;
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
        // Asked before the drop, while the block still counts as readable; the estimate by arrival
        // depends on that.
        const double capturedAt = capturedAtLocked(stream, *recording);
        // With zero bytes the buffer is empty and nothing may be dropped; a hole has a size and
        // has to be.
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        // A hole (no data) is dropped; the mix goes on without it.
        if (data && !recording->ended && tap->m_handlers.onSamples)
            tap->m_handlers.onSamples(recording->sinkInput, static_cast<const float*>(data), bytes / sizeof(float),
                                      capturedAt);
        pa_stream_drop(stream);
    }
}

// Fetches the sound a resting loop has not read yet, so that closing does not cut off the last of
// it. Waits at most kTapTimeoutMs, and closing goes on even without an answer.
void PulsePlaybackStreamTap::drainLocked()
{
    // Any answer of the server comes after the data it sent before it, which
    // are handed over while it is awaited.
    pa_context* context = m_connection->context();
    // On a connection that is not ready the question could not be answered.
    if (!context || pa_context_get_state(context) != PA_CONTEXT_READY)
        return;
    // What the server says is of no interest here, only that it has answered.
    TapQuery query{m_connection.get()};
    const auto onServer = [](pa_context*, const pa_server_info*, void* user) {
        auto* query = static_cast<TapQuery*>(user);
        query->done = true;
        query->connection->signal();
    };
    finishTapQuery(*m_connection, pa_context_get_server_info(context, onServer, &query), query);
}

double PulsePlaybackStreamTap::capturedAtLocked(pa_stream* stream, Recording& recording)
{
    // The server hands a program's sound over as it mixes it, and it may have
    // mixed up to seconds ahead before this recording joined: the first data
    // come that much after the stream was ready. A timing update from before
    // them (nothing written yet) dates them from that update, that much too
    // early, until the next one; so they are dated by their arrival until a
    // later update, asked for with the first data, comes.
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    // A usable update with data written: from here the stream's own timing dates the block.
    if (timing && !timing->write_index_corrupt && timing->write_index > 0)
        return pulseCaptureTime(stream, false);
    if (!recording.timingAsked) {
        // Asked once per recording, however many blocks arrive before the answer.
        recording.timingAsked = true;
        if (pa_operation* operation = pa_stream_update_timing_info(stream, nullptr, nullptr))
            pa_operation_unref(operation);
        // A paced loop would otherwise rest before reading the answer, and more blocks would be
        // dated by arrival.
        recording.owner->m_connection->hurry();
    }
    const pa_sample_spec* format = pa_stream_get_sample_spec(stream);
    const double bytesPerSecond = format ? double(pa_bytes_per_second(format)) : 0.0;
    if (!(bytesPerSecond > 0))
        return SoundCaptureClock::kUnknown;
    // The oldest readable byte arrived about as long ago as the waiting data last. With 3840 bytes
    // at 192000 bytes a second the block is dated 0.02 s before now.
    return SoundCaptureClock::now() - double(pa_stream_readable_size(stream)) / bytesPerSecond;
}

// Ends everything without calling onStreamEnded or onDeath. Does nothing when there is no
// connection, so it may be called repeatedly.
void PulsePlaybackStreamTap::close()
{
    if (!m_connection)
        return;
    {
        PulseConnection::Lock lock(*m_connection);
        // Only a paced loop leaves sound unread for long. The loop's own thread must not wait, as
        // it is the one that would have to read the answer.
        if (m_open && !m_dead && m_connection->isPaced() && !m_connection->isOnLoopThread())
            drainLocked();
        // Cleared after the draining and before the connection goes, so that dieLocked() takes the
        // disconnect below for no death.
        m_open = false;
        if (pa_context* context = m_connection->context())
            pa_context_set_subscribe_callback(context, nullptr, nullptr);
        for (auto& [sinkInput, recording] : m_recordings) {
            recording->ended = true;
            pa_stream_set_read_callback(recording->stream, nullptr, nullptr);
            pa_stream_set_state_callback(recording->stream, nullptr, nullptr);
            pa_stream_disconnect(recording->stream);
            // The streams join those that ended earlier, so that one loop gives back the reference
            // held on each.
            m_ended.push_back(std::move(recording));
        }
        m_recordings.clear();
        for (auto& recording : m_ended)
            pa_stream_unref(recording->stream);
        m_ended.clear();
    }
    // The connection's callbacks reach this object through m_connection: they
    // end while it is still set (reset() clears it before the connection goes).
    m_connection->disconnect();
    m_connection->setLostHandler({});
    m_connection.reset();
    // Released only after the disconnect, when no callback can call them any more.
    m_handlers = {};
    m_dead = false;
}

} // namespace velm
