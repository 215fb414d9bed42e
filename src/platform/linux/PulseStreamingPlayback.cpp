/*
 * Plays float samples supplied by the caller's Pull function. open() connects a corked stream;
 * start() pulls the first samples itself and uncorks it, after which the server's write requests
 * call Pull on the loop's thread. When Pull gives no frames, a drain begins, and its completion
 * ends the playback; flush() clears that state so that start() works again. Public calls and
 * callbacks share the state under the connection's loop lock.
 */
#include "platform/linux/PulseStreamingPlayback.h"

#include "util/Logger.h"

#include <algorithm>

namespace velm {

namespace {
constexpr int kStreamingTimeoutMs = 3000;
/// Small enough that a seek or a pause is heard at once.
constexpr pa_usec_t kStreamingTargetLatencyUsec = 100 * PA_USEC_PER_MSEC;

void onOperationDone(pa_stream*, int, void* connection)
{
    static_cast<PulseConnection*>(connection)->signal();
}
} // namespace

PulseStreamingPlayback::PulseStreamingPlayback()
    : m_connection(std::make_unique<PulseConnection>(QStringLiteral("Velmorandine meeting playback")))
{
}

PulseStreamingPlayback::~PulseStreamingPlayback()
{
    close();
    // The connection's callbacks reach this object through m_connection: they
    // end while it is still set (reset() clears it before the connection goes).
    m_connection->disconnect();
    m_connection.reset();
}

bool PulseStreamingPlayback::open(Format format, Pull pull)
{
    // Any earlier stream is closed first, so even a refused format leaves nothing open.
    close();
    // The limits also keep the casts to uint32_t and uint8_t below from losing anything.
    if (format.channels == 0 || format.channels > PA_CHANNELS_MAX || format.sampleRate <= 0 ||
        format.sampleRate > PA_RATE_MAX || !pull)
        return false;
    if (!m_connection->ensureConnected(kStreamingTimeoutMs)) {
        logErrorMessage("[Pulse] Cannot connect to the sound server:", m_connection->lastErrorText());
        return false;
    }
    pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, uint32_t(format.sampleRate), uint8_t(format.channels)};
    PulseConnection::Lock lock(*m_connection);
    pa_context* context = m_connection->context();
    pa_stream* stream = pa_stream_new(context, "Velmorandine meeting playback", &sampleFormat, nullptr);
    if (!stream) {
        logErrorMessage("Failed to create playback stream:", pa_strerror(pa_context_errno(context)));
        return false;
    }
    m_format = format;
    m_pull = std::move(pull);
    m_written = m_heard = 0;
    m_playing = m_ended = m_draining = false;
    // The state above is set before the callbacks are, because they can run as soon as waitLocked
    // lets go of the lock.
    pa_stream_set_state_callback(stream, &PulseStreamingPlayback::onStreamState, this);
    pa_stream_set_write_callback(stream, &PulseStreamingPlayback::onWrite, this);
    pa_buffer_attr attributes{};
    attributes.maxlength = uint32_t(-1);
    // At 48000 Hz in stereo, 100 ms is 4800 frames of 8 bytes, so 38400 bytes. The fields set to
    // uint32_t(-1) leave the choice to the server.
    attributes.tlength = uint32_t(pa_usec_to_bytes(kStreamingTargetLatencyUsec, &sampleFormat));
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(-1);
    attributes.fragsize = uint32_t(-1);
    // Corked, so nothing plays before start(). The latency flag makes the target cover the whole
    // path rather than the stream's buffer alone, and the timing flags let heardLocked() get a
    // current estimate without asking the server each time.
    const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                         PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(stream, nullptr, &attributes, flags, nullptr, nullptr) < 0) {
        logErrorMessage("Failed to connect playback stream:", pa_strerror(pa_context_errno(context)));
        pa_stream_unref(stream);
        m_pull = {};
        return false;
    }
    // A failed or terminated stream ends the wait too, so an error is reported at once rather than
    // after the time-out.
    const bool settled = m_connection->waitLocked(
        [stream] {
            const auto state = pa_stream_get_state(stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        },
        kStreamingTimeoutMs);
    if (!settled || pa_stream_get_state(stream) != PA_STREAM_READY) {
        logErrorMessage("Playback stream did not become ready:",
                        pa_strerror(settled ? pa_context_errno(context) : int(PA_ERR_TIMEOUT)));
        // The callbacks come off before the disconnect, so that its state change does not call
        // back into this object.
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        m_pull = {};
        return false;
    }
    // Until here m_stream was null, so callbacks during the wait could not write to the stream.
    m_stream = stream;
    return true;
}

void PulseStreamingPlayback::close()
{
    if (!m_connection->hasLoop())
        return;
    PulseConnection::Lock lock(*m_connection);
    closeLocked();
}

// m_heard is kept, so heardFrames() still answers after a close, until the next open() sets it to
// zero. The drain is cancelled before the stream goes, as its callback points to this object.
void PulseStreamingPlayback::closeLocked()
{
    m_playing = false;
    PulseConnection::cancelOperation(m_drain);
    if (m_stream) {
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    m_pull = {};
}

bool PulseStreamingPlayback::start()
{
    PulseConnection::Lock lock(*m_connection);
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return false;
    // A pause during the drain leaves m_draining set, so start() gets past this test and the rest
    // of the sound plays out.
    if (m_ended && !m_draining)
        return false; // the end was played; a flush starts afresh
    // Must come before writeLocked(), which does nothing while m_playing is false. Writing before
    // the uncork gives the server sound to begin with.
    m_playing = true;
    writeLocked(pa_stream_writable_size(m_stream));
    if (!m_connection->waitOperation(pa_stream_cork(m_stream, 0, &onOperationDone, m_connection.get()),
                                     kStreamingTimeoutMs)) {
        logErrorMessage("Failed to start playback:", m_connection->lastErrorText());
        m_playing = false;
        return false;
    }
    // The lock is released during the wait, so a finished drain or a failed stream may have
    // cleared m_playing meanwhile.
    return m_playing;
}

void PulseStreamingPlayback::pause()
{
    PulseConnection::Lock lock(*m_connection);
    if (!m_stream || !m_playing)
        return;
    // Cleared before the wait, so that write requests arriving during it pull no more samples.
    m_playing = false;
    m_connection->waitOperation(pa_stream_cork(m_stream, 1, &onOperationDone, m_connection.get()), kStreamingTimeoutMs);
}

void PulseStreamingPlayback::flush()
{
    PulseConnection::Lock lock(*m_connection);
    if (!m_stream)
        return;
    // Read while the latency still counts the queued sound: with 48000 frames written and 4800
    // queued, 43200 were heard, and m_written goes on from there.
    const uint64_t heard = heardLocked();
    m_connection->waitOperation(pa_stream_flush(m_stream, &onOperationDone, m_connection.get()), kStreamingTimeoutMs);
    // What the server held was dropped, not heard.
    m_written = heard;
    m_ended = false;
    // A drain cut short by the flush would report failure and change nothing.
    m_draining = false;
    PulseConnection::cancelOperation(m_drain);
}

uint64_t PulseStreamingPlayback::heardFrames() const
{
    PulseConnection::Lock lock(*m_connection);
    return heardLocked();
}

uint64_t PulseStreamingPlayback::heardLocked() const
{
    if (!m_stream)
        return m_heard;
    pa_usec_t latency = 0;
    int negative = 0;
    uint64_t queued = 0;
    // Turns the latency into frames: 50000 µs at 48000 Hz is 2400.
    if (pa_stream_get_latency(m_stream, &latency, &negative) == 0 && !negative)
        queued = uint64_t(double(latency) * m_format.sampleRate / double(PA_USEC_PER_SEC));
    // The latency can exceed what was written, and the unsigned subtraction would then wrap round
    // to a huge count.
    const uint64_t heard = m_written > queued ? m_written - queued : 0;
    // The latency is an estimate that can jump, so the maximum keeps the reported position from
    // going backwards within one open().
    m_heard = std::max(m_heard, heard);
    return m_heard;
}

bool PulseStreamingPlayback::isPlaying() const
{
    PulseConnection::Lock lock(*m_connection);
    return m_stream && m_playing;
}

void PulseStreamingPlayback::writeLocked(size_t bytes)
{
    // size_t(-1) is how pa_stream_writable_size reports an error to start(). The m_ended test
    // keeps further requests from pulling past the end and starting another drain.
    if (!m_stream || !m_playing || m_ended || bytes == size_t(-1) || bytes == 0)
        return;
    const size_t frameBytes = sizeof(float) * m_format.channels;
    void* buffer = nullptr;
    size_t size = bytes;
    // On return, size is what the buffer really holds, which may be less than asked for; the
    // division below then rounds down to whole frames.
    if (pa_stream_begin_write(m_stream, &buffer, &size) < 0 || !buffer)
        return;
    // Pull runs with the loop lock held, so a slow one holds up this connection's callbacks. Fewer
    // frames than asked for are fine; zero means the end, not a gap.
    const size_t frames = m_pull(static_cast<float*>(buffer), size / frameBytes);
    if (frames > 0) {
        if (pa_stream_write(m_stream, buffer, frames * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            logErrorMessage("Playback write failed:", pa_strerror(pa_context_errno(m_connection->context())));
            return;
        }
        m_written += frames;
        return;
    }
    // A begun write must be either written or cancelled, and here there is nothing to write.
    pa_stream_cancel_write(m_stream);
    m_ended = true;
    m_draining = true;
    PulseConnection::cancelOperation(m_drain);
    // The operation is kept so that flush() or closeLocked() can cancel it; otherwise onDrained
    // releases it.
    m_drain = pa_stream_drain(m_stream, &PulseStreamingPlayback::onDrained, this);
}

void PulseStreamingPlayback::onWrite(pa_stream*, size_t bytes, void* self)
{
    static_cast<PulseStreamingPlayback*>(self)->writeLocked(bytes);
}

void PulseStreamingPlayback::onDrained(pa_stream*, int success, void* self)
{
    auto* playback = static_cast<PulseStreamingPlayback*>(self);
    // Only the drain under way answers: any other was cancelled. libpulse
    // holds the operation through this call.
    if (playback->m_drain) {
        pa_operation_unref(playback->m_drain);
        playback->m_drain = nullptr;
    }
    // m_ended stays set, so start() refuses until flush() or a new open().
    if (success && playback->m_draining) {
        playback->m_draining = false;
        playback->m_playing = false;
    }
    playback->m_connection->signal();
}

void PulseStreamingPlayback::onStreamState(pa_stream* stream, void* self)
{
    auto* playback = static_cast<PulseStreamingPlayback*>(self);
    if (pa_stream_get_state(stream) == PA_STREAM_FAILED) {
        logErrorMessage("[Pulse] Playback stream failed:",
                        pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
        // A failure while open() still waits finds m_stream unset; open() then sees the state
        // itself and releases the stream.
        if (playback->m_stream == stream)
            playback->m_playing = false;
    }
    playback->m_connection->signal();
}

} // namespace velm
