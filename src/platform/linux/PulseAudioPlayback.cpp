/*
 * Plays audio held entirely in memory through a PulseAudio stream. load() keeps the samples and
 * connects a corked stream; play() fills and uncorks it, after which the server's write requests
 * pull further frames from m_writeFrame on. When the last frame is written a drain is started, and
 * its completion ends playback. Callers' threads and the loop thread share the state under the
 * connection's lock, which methods ending in Locked expect to be held. If the server goes away,
 * the samples stay and play() makes a new stream.
 */
#include "platform/linux/PulseAudioPlayback.h"

#include "util/Logger.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velm {

namespace {
constexpr int kPlaybackTimeoutMs = 3000;
/// Small enough that a seek or a pause is heard at once.
constexpr pa_usec_t kTargetLatencyUsec = 100 * PA_USEC_PER_MSEC;

// Wakes the thread in waitOperation; the user data is the connection, not the player.
void onPlaybackOperationDone(pa_stream*, int, void* connection)
{
    static_cast<PulseConnection*>(connection)->signal();
}

void onContextDone(pa_context*, int, void* connection)
{
    static_cast<PulseConnection*>(connection)->signal();
}
} // namespace

PulseAudioPlayback::PulseAudioPlayback()
    : PulseAudioPlayback(
          std::make_shared<PulseConnection>(QStringLiteral("Velmorandine playback"), PulseConnection::Loop::shared))
{
}

PulseAudioPlayback::PulseAudioPlayback(std::shared_ptr<PulseConnection> connection)
    : m_connection(std::move(connection))
{
}

PulseAudioPlayback::~PulseAudioPlayback()
{
    // The stream's callbacks and its drain reach this object: they end with
    // the stream, while m_connection is still set. The connection itself
    // ends with the last player on it.
    unload();
    m_connection.reset();
}

std::function<std::unique_ptr<AudioPlayback>()> PulseAudioPlayback::onOneConnection(QString clientName)
{
    // The returned factory holds a reference too, so the connection outlives the players made so
    // far and serves later ones. Players made this way share one lock.
    auto connection = std::make_shared<PulseConnection>(std::move(clientName), PulseConnection::Loop::shared);
    return
        [connection]() -> std::unique_ptr<AudioPlayback> { return std::make_unique<PulseAudioPlayback>(connection); };
}

bool PulseAudioPlayback::load(std::vector<float> interleaved, Format format)
{
    return loadSamples(std::move(interleaved), format);
}

bool PulseAudioPlayback::load(std::vector<std::int16_t> interleaved, Format format)
{
    return loadSamples(std::move(interleaved), format);
}

bool PulseAudioPlayback::loadSamples(Samples interleaved, Format format)
{
    // The old audio goes first, so a load that fails leaves nothing loaded rather than the
    // previous audio.
    unload();
    // These bounds also keep the narrowing to uint8_t channels and uint32_t rate in
    // connectStreamLocked within range.
    if (format.channels == 0 || format.channels > PA_CHANNELS_MAX || format.sampleRate <= 0 ||
        format.sampleRate > PA_RATE_MAX) {
        logErrorMessage("Invalid playback format:", format.channels, "channels,", format.sampleRate, "Hz");
        return false;
    }
    if (!m_connection->ensureConnected(kPlaybackTimeoutMs)) {
        logErrorMessage("[Pulse] Cannot connect to the sound server:", m_connection->lastErrorText());
        return false;
    }
    PulseConnection::Lock lock(*m_connection);
    m_samples = std::move(interleaved);
    m_format = format;
    // Whole frames count: 7 samples in stereo make 3 frames, and the odd sample is never written.
    m_frameCount = std::visit([](const auto& samples) { return samples.size(); }, m_samples) / format.channels;
    m_writeFrame = 0;
    m_playing = false;
    m_draining = false;
    // On failure the samples are released and the frame count zeroed, which reconnectIfGone reads
    // as nothing loaded.
    if (!connectStreamLocked()) {
        m_samples = Samples{};
        m_frameCount = 0;
        return false;
    }
    return true;
}

// Makes a stream for the held samples and waits until the server has accepted or refused it.
// m_stream is set on success alone, and the position is left untouched, so a reconnect can go on
// from m_writeFrame.
bool PulseAudioPlayback::connectStreamLocked()
{
    // The samples are sent in the type they were loaded in, in native byte order, without
    // conversion.
    const pa_sample_format_t encoding =
        std::holds_alternative<std::vector<std::int16_t>>(m_samples) ? PA_SAMPLE_S16NE : PA_SAMPLE_FLOAT32NE;
    pa_sample_spec sampleFormat{encoding, uint32_t(m_format.sampleRate), uint8_t(m_format.channels)};
    pa_context* context = m_connection->context();
    pa_stream* stream = pa_stream_new(context, "Velmorandine playback", &sampleFormat, nullptr);
    if (!stream) {
        logErrorMessage("Failed to create playback stream:", pa_strerror(pa_context_errno(context)));
        return false;
    }
    pa_stream_set_state_callback(stream, &PulseAudioPlayback::onStreamState, this);
    pa_stream_set_write_callback(stream, &PulseAudioPlayback::onWrite, this);
    pa_buffer_attr attributes{};
    attributes.maxlength = uint32_t(-1);
    // The one buffer size chosen here; uint32_t(-1) leaves the others to the server. For stereo
    // float at 48000 Hz, 100 ms are 4800 frames of 8 bytes, so 38400 bytes.
    attributes.tlength = uint32_t(pa_usec_to_bytes(kTargetLatencyUsec, &sampleFormat));
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(-1);
    attributes.fragsize = uint32_t(-1);
    // Corked, the stream stays silent until play(). The two timing flags keep latency data up to
    // date and interpolated, which heardFrameLocked relies on to answer without a round trip.
    const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                         PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    // Not yet m_stream: the write callback feeds only a stream that is ours.
    const pa_cvolume volume = channelVolumesLocked();
    if (pa_stream_connect_playback(stream, nullptr, &attributes, flags, &volume, nullptr) < 0) {
        logErrorMessage("Failed to connect playback stream:", pa_strerror(pa_context_errno(context)));
        pa_stream_unref(stream);
        return false;
    }
    // onStreamState signals at each state change, which has this condition tested again. A bad
    // state ends the wait as well, so a refusal is reported without waiting for the timeout.
    const bool settled = m_connection->waitLocked(
        [stream] {
            const auto state = pa_stream_get_state(stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        },
        kPlaybackTimeoutMs);
    if (!settled || pa_stream_get_state(stream) != PA_STREAM_READY) {
        logErrorMessage("Playback stream did not become ready:",
                        pa_strerror(settled ? pa_context_errno(context) : int(PA_ERR_TIMEOUT)));
        // Callbacks are detached before the disconnect, since that changes the state and would
        // call back into this object.
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        return false;
    }
    m_stream = stream;
    return true;
}

// Gives up the stream but keeps samples, frame count and position, so that reconnectIfGone can
// carry on with them. Calling it without a stream is harmless.
void PulseAudioPlayback::dropStreamLocked()
{
    m_playing = false;
    m_draining = false;
    PulseConnection::cancelOperation(m_drain);
    if (!m_stream)
        return;
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
}

bool PulseAudioPlayback::reconnectIfGone()
{
    {
        PulseConnection::Lock lock(*m_connection);
        if (m_frameCount == 0)
            return false; // nothing loaded
        if (m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY)
            return true;
        // The sound server went away (a restart): the stream died with the
        // connection. The audio is still held, so it gets a new stream on a
        // new connection, as capture does when it is built again.
        dropStreamLocked();
    }
    // Connecting is done with the lock released, so another thread may have made the stream by the
    // time it is taken again; hence the second look at m_stream below.
    if (!m_connection->ensureConnected(kPlaybackTimeoutMs)) {
        logErrorMessage("[Pulse] Cannot connect to the sound server:", m_connection->lastErrorText());
        return false;
    }
    PulseConnection::Lock lock(*m_connection);
    if (m_stream)
        return true;
    if (!connectStreamLocked())
        return false;
    logMessage("[Pulse] Playback stream made again after the sound server went away");
    return true;
}

void PulseAudioPlayback::unload()
{
    // Without a loop no stream was ever made, so there is nothing to drop.
    if (!m_connection->hasLoop())
        return;
    PulseConnection::Lock lock(*m_connection);
    unloadLocked();
}

void PulseAudioPlayback::unloadLocked()
{
    dropStreamLocked();
    m_samples = Samples{};
    m_frameCount = 0;
    m_writeFrame = 0;
}

bool PulseAudioPlayback::isLoaded() const
{
    PulseConnection::Lock lock(*m_connection);
    return m_stream != nullptr;
}

double PulseAudioPlayback::duration() const
{
    PulseConnection::Lock lock(*m_connection);
    // 96000 frames at 48000 Hz give 2.0 seconds; without a stream the duration is 0.
    return m_stream ? double(m_frameCount) / m_format.sampleRate : 0;
}

// Estimates the frame now leaving the speakers. With 10000 frames written and a latency of 50000
// µs at 48000 Hz, 2400 are still queued and 7600 were heard. If more is queued than was written
// since a restart, the answer is 0 instead of wrapping. When not playing, the write position
// itself is the answer, because pause() has already moved it back to what was heard.
uint64_t PulseAudioPlayback::heardFrameLocked() const
{
    if (!m_stream)
        return 0;
    // Frames handed over minus those still queued in the server.
    pa_usec_t latency = 0;
    int negative = 0;
    if (m_playing && pa_stream_get_latency(m_stream, &latency, &negative) == 0 && !negative) {
        const auto queued = uint64_t(double(latency) * m_format.sampleRate / double(PA_USEC_PER_SEC));
        return m_writeFrame > queued ? m_writeFrame - queued : 0;
    }
    return m_writeFrame;
}

double PulseAudioPlayback::currentTime() const
{
    PulseConnection::Lock lock(*m_connection);
    if (!m_stream)
        return 0;
    return double(std::min(heardFrameLocked(), m_frameCount)) / m_format.sampleRate;
}

// Moves the write position and empties the server's buffer, so that audio queued from the old
// position is not heard. The position is capped at the frame count, which keeps the subtraction in
// writeLocked from wrapping.
void PulseAudioPlayback::restartFromLocked(uint64_t frame)
{
    // A drain cut short by the flush would report failure and change nothing.
    m_draining = false;
    PulseConnection::cancelOperation(m_drain);
    // Set before the flush, as a write callback served during the wait already reads from here.
    m_writeFrame = std::min(frame, m_frameCount);
    m_connection->waitOperation(pa_stream_flush(m_stream, &onPlaybackOperationDone, m_connection.get()),
                                kPlaybackTimeoutMs);
}

void PulseAudioPlayback::setCurrentTime(double seconds)
{
    PulseConnection::Lock lock(*m_connection);
    if (!m_stream)
        return;
    // A negative time goes to the start and 1.5 s at 48000 Hz to frame 72000; a time past the end
    // is capped there.
    restartFromLocked(uint64_t(std::max(seconds, 0.0) * m_format.sampleRate));
    // The flush left the buffer empty, so it is refilled at once. After a seek to the end there is
    // nothing to write and this starts the drain that ends playback.
    if (m_playing)
        writeLocked(pa_stream_writable_size(m_stream));
}

bool PulseAudioPlayback::play()
{
    if (!reconnectIfGone())
        return false;
    PulseConnection::Lock lock(*m_connection);
    // The lock was free since reconnectIfGone returned, so the stream is checked again.
    if (!m_stream)
        return false;
    if (pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        m_playing = false;
        logErrorMessage("Failed to start playback: the stream is gone");
        return false;
    }
    // Everything was written, as after playing to the end: start over.
    if (m_writeFrame >= m_frameCount)
        restartFromLocked(0);
    // Must come before the write, which does nothing while m_playing is false. Filling the buffer
    // before uncorking gives the server audio to start with.
    m_playing = true;
    writeLocked(pa_stream_writable_size(m_stream));
    if (!m_connection->waitOperation(pa_stream_cork(m_stream, 0, &onPlaybackOperationDone, m_connection.get()),
                                     kPlaybackTimeoutMs)) {
        logErrorMessage("Failed to start playback:", m_connection->lastErrorText());
        m_playing = false;
        return false;
    }
    return true;
}

void PulseAudioPlayback::pause()
{
    PulseConnection::Lock lock(*m_connection);
    if (!m_stream || !m_playing)
        return;
    // Taken while m_playing is still true, since heardFrameLocked subtracts the queued frames only
    // then. Clearing the flag next keeps write callbacks during the cork from adding frames.
    const uint64_t heard = heardFrameLocked();
    m_playing = false;
    m_connection->waitOperation(pa_stream_cork(m_stream, 1, &onPlaybackOperationDone, m_connection.get()),
                                kPlaybackTimeoutMs);
    // What the server still held was not heard: resume from what was.
    restartFromLocked(heard);
}

bool PulseAudioPlayback::isPlaying() const
{
    PulseConnection::Lock lock(*m_connection);
    // Stays true while the tail is draining, so the end is reported once the server has played it,
    // not when the last frame was written.
    return m_stream && m_playing;
}

// Gives each channel the same volume, and at least one channel so that the structure is valid
// before a load. PulseAudio's scale is cubic: a linear 0.5 becomes about 79% of PA_VOLUME_NORM,
// while 1.0 is PA_VOLUME_NORM itself.
pa_cvolume PulseAudioPlayback::channelVolumesLocked() const
{
    pa_cvolume volume;
    pa_cvolume_set(&volume, std::max<uint32_t>(m_format.channels, 1), pa_sw_volume_from_linear(double(m_volume)));
    return volume;
}

void PulseAudioPlayback::setVolume(float volume)
{
    PulseConnection::Lock lock(*m_connection);
    // Stored even without a stream; connectStreamLocked passes it on when connecting.
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    // A stream that is gone gets the volume when it is made again.
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return;
    // The stream's own volume on the server: what is already queued there
    // changes at once too.
    const pa_cvolume channels = channelVolumesLocked();
    pa_context* context = m_connection->context();
    if (!m_connection->waitOperation(pa_context_set_sink_input_volume(context, pa_stream_get_index(m_stream), &channels,
                                                                      &onContextDone, m_connection.get()),
                                     kPlaybackTimeoutMs))
        logErrorMessage("Failed to set the playback volume:", m_connection->lastErrorText());
}

float PulseAudioPlayback::volume() const
{
    PulseConnection::Lock lock(*m_connection);
    return m_volume;
}

// Hands the server as many frames as it asks for and the audio still has. It is called by the
// write callback and directly after a start or a seek.
void PulseAudioPlayback::writeLocked(size_t bytes)
{
    // (size_t)-1 is how pa_stream_writable_size reports an error.
    if (!m_stream || !m_playing || bytes == (size_t)-1)
        return;
    const auto [data, sampleBytes] = std::visit(
        [this](const auto& samples) {
            return std::pair{static_cast<const void*>(samples.data() + m_writeFrame * m_format.channels),
                             sizeof(samples[0])};
        },
        m_samples);
    const size_t frameBytes = sampleBytes * m_format.channels;
    // Rounded down to whole frames: 4096 bytes are 512 frames of stereo float, or 1024 of stereo
    // 16-bit.
    const uint64_t frames = std::min<uint64_t>(bytes / frameBytes, m_frameCount - m_writeFrame);
    if (frames > 0) {
        // With no free callback libpulse copies the data, so m_samples may be released while the
        // server still plays it.
        if (pa_stream_write(m_stream, data, frames * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            logErrorMessage("Playback write failed:", pa_strerror(pa_context_errno(m_connection->context())));
            return;
        }
        m_writeFrame += frames;
    }
    // m_draining keeps later write requests from starting a second drain for the same end.
    if (m_writeFrame >= m_frameCount && !m_draining) {
        m_draining = true;
        PulseConnection::cancelOperation(m_drain);
        m_drain = pa_stream_drain(m_stream, &PulseAudioPlayback::onDrained, this);
    }
}

void PulseAudioPlayback::onWrite(pa_stream*, size_t bytes, void* self)
{
    static_cast<PulseAudioPlayback*>(self)->writeLocked(bytes);
}

void PulseAudioPlayback::onDrained(pa_stream*, int success, void* self)
{
    auto* playback = static_cast<PulseAudioPlayback*>(self);
    // Only the drain under way answers: any other was cancelled. libpulse
    // holds the operation through this call.
    if (playback->m_drain) {
        pa_operation_unref(playback->m_drain);
        playback->m_drain = nullptr;
    }
    // Playback ends here only if the position is still at the end and no restart has cleared
    // m_draining.
    if (success && playback->m_draining && playback->m_writeFrame >= playback->m_frameCount) {
        playback->m_playing = false;
        playback->m_draining = false;
    }
    playback->m_connection->signal();
}

void PulseAudioPlayback::onStreamState(pa_stream* stream, void* self)
{
    auto* playback = static_cast<PulseAudioPlayback*>(self);
    if (pa_stream_get_state(stream) == PA_STREAM_FAILED) {
        logErrorMessage("[Pulse] Playback stream failed:",
                        pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
        // While connectStreamLocked is waiting, m_stream is not set yet; the failure then reaches
        // it through the signal below.
        if (playback->m_stream == stream)
            playback->m_playing = false;
    }
    playback->m_connection->signal();
}

} // namespace velm
