/*
 * Plays the sound of a source on an output, passing it through a render function on the way.
 * open() connects a record and a playback stream, both corked; start() uncorks them and waits for
 * the first data. From then on onRead(), called by libpulse, renders straight from the record
 * buffer into the playback buffer. stop() corks the streams but keeps them for another start(),
 * while close() releases them together with the connection. The waiting methods and the callbacks
 * meet under the connection's lock, and the callbacks signal the connection to end a wait.
 */
#include "platform/linux/PulseMonitorReplay.h"

#include "platform/linux/PulseConnection.h"

#include <algorithm>

namespace velm {
namespace {

constexpr int kConnectTimeoutMs = 3000;
// Small buffers: the replayed sound lags what the programs play by about 40 ms.
constexpr pa_usec_t kRecordFragmentUsec = 10 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kPlaybackTargetUsec = 30 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kPlaybackRequestUsec = 10 * PA_USEC_PER_MSEC;

// Wakes the waiter when the server answers: without it the wait runs to its timeout.
void onOperationDone(pa_stream*, int, void* connection)
{
    static_cast<PulseConnection*>(connection)->signal();
}

// A stream still unconnected or being created is not settled, so open() goes on waiting; failure
// counts as settled, so that a refusal ends the wait before its timeout.
bool isSettled(pa_stream* stream)
{
    const pa_stream_state_t state = pa_stream_get_state(stream);
    return state == PA_STREAM_READY || state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
}

} // namespace

PulseMonitorReplay::PulseMonitorReplay() = default;

PulseMonitorReplay::~PulseMonitorReplay()
{
    close();
}

std::optional<QString> PulseMonitorReplay::open(const QString& sourceName, const QString& outputName, Format format,
                                                Render render)
{
    // Opening twice is allowed: the earlier streams and connection go first. The same call clears
    // up what a failed open() left behind.
    close();
    m_connection = std::make_unique<PulseConnection>(QStringLiteral("Velmorandine Zuruve"));
    if (!m_connection->ensureConnected(kConnectTimeoutMs))
        return QStringLiteral("the sound server cannot be reached: %1").arg(m_connection->lastErrorText());
    // Set before the streams exist, because onRead() uses both without checking them.
    m_render = std::move(render);
    m_channels = format.channels;

    PulseConnection::Lock lock(*m_connection);
    pa_context* context = m_connection->context();
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, uint32_t(format.sampleRate), uint8_t(format.channels)};
    if (!pa_sample_spec_valid(&sampleFormat))
        return QStringLiteral("unsupported format");
    m_record = pa_stream_new(context, "Velmorandine Zuruve input", &sampleFormat, nullptr);
    m_playback = pa_stream_new(context, "Velmorandine Zuruve", &sampleFormat, nullptr);
    if (!m_record || !m_playback) {
        closeLocked();
        return QStringLiteral("streams not made: %1").arg(QString::fromUtf8(pa_strerror(pa_context_errno(context))));
    }
    for (pa_stream* stream : {m_record, m_playback})
        pa_stream_set_state_callback(stream, &PulseMonitorReplay::onState, this);
    pa_stream_set_read_callback(m_record, &PulseMonitorReplay::onRead, this);

    // A value of uint32_t(-1) leaves the choice to the server. A record stream is governed by
    // fragsize, a playback stream by tlength and minreq, so each sets only its own.
    pa_buffer_attr recordAttributes{};
    recordAttributes.maxlength = uint32_t(-1);
    recordAttributes.tlength = uint32_t(-1);
    recordAttributes.prebuf = uint32_t(-1);
    recordAttributes.minreq = uint32_t(-1);
    // At 48000 Hz with two float channels a second is 384000 bytes, so 10 ms gives 3840 bytes here
    // and the 30 ms playback target gives 11520.
    recordAttributes.fragsize = uint32_t(pa_usec_to_bytes(kRecordFragmentUsec, &sampleFormat));
    pa_buffer_attr playbackAttributes = recordAttributes;
    playbackAttributes.fragsize = uint32_t(-1);
    playbackAttributes.tlength = uint32_t(pa_usec_to_bytes(kPlaybackTargetUsec, &sampleFormat));
    playbackAttributes.minreq = uint32_t(pa_usec_to_bytes(kPlaybackRequestUsec, &sampleFormat));
    // Corked streams move no sound until start(). Neither stream may be moved to another device,
    // which would break the pairing of source and output.
    const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    const QByteArray source = sourceName.toUtf8();
    const QByteArray output = outputName.toUtf8();
    if (pa_stream_connect_record(m_record, source.constData(), &recordAttributes, flags) < 0 ||
        pa_stream_connect_playback(m_playback, output.constData(), &playbackAttributes, flags, nullptr, nullptr) < 0) {
        // The error is read before closeLocked(), whose own libpulse calls could replace it.
        const QString reason = QString::fromUtf8(pa_strerror(pa_context_errno(context)));
        closeLocked();
        return QStringLiteral("streams not connected: %1").arg(reason);
    }
    // The wait ends when both streams are settled, whether well or badly; the states are therefore
    // checked again below.
    m_connection->waitLocked([this] { return isSettled(m_record) && isSettled(m_playback); }, kConnectTimeoutMs);
    if (pa_stream_get_state(m_record) != PA_STREAM_READY || pa_stream_get_state(m_playback) != PA_STREAM_READY) {
        const QString reason = QString::fromUtf8(pa_strerror(pa_context_errno(context)));
        closeLocked();
        return QStringLiteral("streams not ready: %1").arg(reason);
    }
    return std::nullopt;
}

// Each stream gets its own wait of timeoutMs, so the call can take twice that. Playback comes
// first, so on a start it is already uncorked when recorded data arrive.
bool PulseMonitorReplay::corkLocked(bool paused, int timeoutMs)
{
    bool done = true;
    for (pa_stream* stream : {m_playback, m_record}) {
        pa_operation* operation = pa_stream_cork(stream, paused ? 1 : 0, &onOperationDone, m_connection.get());
        // The wait stands before the && so that the second stream is waited for even when the
        // first one failed.
        done = m_connection->waitOperation(operation, timeoutMs) && done;
    }
    return done;
}

MonitorReplay::Started PulseMonitorReplay::start(int timeoutMs)
{
    if (!m_connection || !m_record || !m_playback)
        return Started::failed;
    PulseConnection::Lock lock(*m_connection);
    // Cleared before uncorking, so that only a block read after this start ends the wait below.
    m_read = false;
    const bool done = corkLocked(false, timeoutMs);
    // A null sink's monitor can hold its first block back for a second or
    // two after streams move in; started means the replay reads.
    if (done)
        m_connection->waitLocked(
            [this] {
                // A stream that fails also ends the wait, as no block would come from it any more.
                return m_read || pa_stream_get_state(m_record) != PA_STREAM_READY ||
                       pa_stream_get_state(m_playback) != PA_STREAM_READY;
            },
            2 * timeoutMs);
    const bool ready =
        pa_stream_get_state(m_record) == PA_STREAM_READY && pa_stream_get_state(m_playback) == PA_STREAM_READY;
    // A broken stream is reported as failed even when the uncorking also ran out of time.
    if (!ready)
        return Started::failed;
    if (!done)
        return Started::timedOut;
    m_running = true;
    return Started::yes;
}

void PulseMonitorReplay::stop()
{
    // Cleared before the early return and the corking, so isRunning() is false at once, even while
    // the server is still being waited for.
    m_running = false;
    if (!m_connection || !m_record || !m_playback)
        return;
    PulseConnection::Lock lock(*m_connection);
    corkLocked(true, kConnectTimeoutMs);
}

// Harmless without a connection, so the destructor, open() and a caller may each call it.
void PulseMonitorReplay::close()
{
    m_running = false;
    if (!m_connection)
        return;
    {
        PulseConnection::Lock lock(*m_connection);
        closeLocked();
    }
    // The connection's callbacks reach this object through m_connection: they
    // end while it is still set (reset() clears it before the connection goes).
    m_connection->disconnect();
    m_connection.reset();
}

// Needs the connection's lock. Both pointers end up null, so a second call finds nothing to
// release.
void PulseMonitorReplay::closeLocked()
{
    for (pa_stream** stream : {&m_record, &m_playback}) {
        if (!*stream)
            continue;
        // The callbacks go first: disconnecting changes the stream's state, which would otherwise
        // call onState() in the middle of closing.
        pa_stream_set_read_callback(*stream, nullptr, nullptr);
        pa_stream_set_state_callback(*stream, nullptr, nullptr);
        if (pa_stream_get_state(*stream) == PA_STREAM_READY)
            pa_stream_disconnect(*stream);
        pa_stream_unref(*stream);
        *stream = nullptr;
    }
}

// Wakes the waits in open() and start() at each change of state. A stream lost while playing
// clears m_running, which is how isRunning() comes to tell of it.
void PulseMonitorReplay::onState(pa_stream* stream, void* self)
{
    auto* replay = static_cast<PulseMonitorReplay*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        replay->m_running = false;
    replay->m_connection->signal();
}

void PulseMonitorReplay::onRead(pa_stream* stream, size_t, void* self)
{
    auto* replay = static_cast<PulseMonitorReplay*>(self);
    if (!replay->m_read) {
        replay->m_read = true;
        replay->m_connection->signal();
    }
    const std::size_t frameBytes = sizeof(float) * std::size_t(replay->m_channels);
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        // Zero bytes means an empty buffer, and libpulse wants no drop for that; a hole has a null
        // pointer but a size, and is dropped below.
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        // A hole (no data) is dropped: the playback simply plays less.
        if (data && replay->m_playback && pa_stream_get_state(replay->m_playback) == PA_STREAM_READY) {
            std::size_t offset = 0;
            while (offset + frameBytes <= bytes) {
                void* out = nullptr;
                // The playback buffer may be smaller than asked for, so the block is written in
                // pieces. With 3840 bytes of stereo (8 bytes a frame) and 2050 offered, 2048 are
                // used for 256 frames; the next turn handles the remaining 1792.
                std::size_t outBytes = bytes - offset;
                if (pa_stream_begin_write(replay->m_playback, &out, &outBytes) < 0 || !out)
                    break;
                outBytes = std::min(outBytes, bytes - offset);
                outBytes -= outBytes % frameBytes;
                if (outBytes == 0) {
                    // A begun write has to be written or cancelled. Breaking off here loses the
                    // rest of the block, since the drop below discards it whole.
                    pa_stream_cancel_write(replay->m_playback);
                    break;
                }
                // The offset is in bytes but the pointer counts floats: offset 2048 is float 512.
                replay->m_render(static_cast<const float*>(data) + offset / sizeof(float), static_cast<float*>(out),
                                 outBytes / frameBytes, replay->m_channels);
                pa_stream_write(replay->m_playback, out, outBytes, nullptr, 0, PA_SEEK_RELATIVE);
                offset += outBytes;
            }
        }
        pa_stream_drop(stream);
    }
}

} // namespace velm
