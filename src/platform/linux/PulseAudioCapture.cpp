#include "platform/linux/PulseAudioCapture.h"

#include "platform/linux/PulseCaptureTime.h"
#include "util/Logger.h"

#include <utility>

namespace velm {

namespace {
constexpr int kCaptureTimeoutMs = 3000;
constexpr pa_usec_t kFragmentUsec = 20 * PA_USEC_PER_MSEC;
/// How long data may wait for the stream's first timing update; a server
/// that answers later has them handed over undated.
constexpr std::chrono::milliseconds kDatingWait{500};

void onCaptureOperationDone(pa_stream*, int, void* connection)
{
    static_cast<PulseConnection*>(connection)->signal();
}
} // namespace

PulseAudioCapture::PulseAudioCapture(Role role, std::chrono::milliseconds pace)
    : m_role(role), m_connection(std::make_unique<PulseConnection>(
                        role == Role::microphone ? QStringLiteral("Velmorandine microphone")
                                                 : QStringLiteral("Velmorandine system audio"),
                        pace, role == Role::microphone ? QStringLiteral("pulse-mic") : QStringLiteral("pulse-paced")))
{
    m_connection->setIdleHandler([this] {
        if (std::exchange(m_handedOver, false) && m_batchEndHandler)
            m_batchEndHandler();
    });
}

PulseAudioCapture::~PulseAudioCapture()
{
    tearDown();
    // The connection's callbacks reach this object through m_connection: they
    // end while it is still set (reset() clears it before the connection goes).
    m_connection->disconnect();
    m_connection.reset();
}

void PulseAudioCapture::setBlockHandler(BlockHandler handler)
{
    m_handler = std::move(handler);
}

void PulseAudioCapture::setBatchEndHandler(std::function<void()> handler)
{
    m_batchEndHandler = std::move(handler);
}

bool PulseAudioCapture::setPaced(bool paced)
{
    if (!m_connection->isPaced())
        return false;
    m_connection->setPaced(paced);
    return paced;
}

void PulseAudioCapture::catchUp()
{
    if (!m_connection->isPaced())
        return;
    PulseConnection::Lock lock(*m_connection);
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return;
    // The server answers after the data it sent before; awaiting the answer
    // ends any rest, so the loop reads those data first.
    m_connection->waitOperation(pa_stream_update_timing_info(m_stream, &onCaptureOperationDone, m_connection.get()),
                                kCaptureTimeoutMs);
}

QString PulseAudioCapture::defaultName() const
{
    return m_role == Role::microphone ? QStringLiteral("@DEFAULT_SOURCE@") : QStringLiteral("@DEFAULT_MONITOR@");
}

std::optional<PulseSourceInfo> PulseAudioCapture::resolve(uint32_t deviceId)
{
    return deviceId == 0 ? m_connection->sourceByName(defaultName(), kCaptureTimeoutMs)
                         : m_connection->sourceByIndex(sourceIndexOf(deviceId), kCaptureTimeoutMs);
}

AudioCaptureStatus PulseAudioCapture::build(uint32_t deviceId, Format& format)
{
    tearDown();
    logMessage("Device ID:", deviceId);
    if (!m_connection->ensureConnected(kCaptureTimeoutMs)) {
        logErrorMessage("[Pulse] Cannot connect to the sound server:", m_connection->lastErrorText());
        return AudioCaptureStatus::failure(AudioCaptureStatus::Stage::creation, m_connection->lastError(),
                                           m_connection->lastErrorText());
    }
    const auto source = resolve(deviceId);
    if (!source) {
        logErrorMessage("Failed to find input device", deviceId);
        return AudioCaptureStatus::failure(AudioCaptureStatus::Stage::deviceSetup, -1,
                                           QStringLiteral("no such input device"));
    }
    if (source->channels == 0 || source->channels > PA_CHANNELS_MAX || source->sampleRate <= 0) {
        logErrorMessage("Invalid device format:", source->channels, "channels,", source->sampleRate, "Hz");
        return AudioCaptureStatus::failure(AudioCaptureStatus::Stage::deviceSetup, -1,
                                           QStringLiteral("invalid device format"));
    }
    logMessage(QStringLiteral("Format validation passed: %1 channels, %2 Hz")
                   .arg(source->channels)
                   .arg(source->sampleRate, 0, 'f', 1));

    pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, uint32_t(source->sampleRate), uint8_t(source->channels)};
    PulseConnection::Lock lock(*m_connection);
    pa_context* context = m_connection->context();
    pa_stream* stream = pa_stream_new(context, "Velmorandine capture", &sampleFormat, nullptr);
    if (!stream) {
        const int error = pa_context_errno(context);
        logErrorMessage("Failed to create capture stream:", pa_strerror(error));
        return AudioCaptureStatus::failure(AudioCaptureStatus::Stage::creation, error,
                                           QString::fromUtf8(pa_strerror(error)));
    }
    pa_stream_set_state_callback(stream, &PulseAudioCapture::onStreamState, this);
    pa_stream_set_read_callback(stream, &PulseAudioCapture::onRead, this);
    pa_stream_set_latency_update_callback(stream, &PulseAudioCapture::onTimingUpdate, this);
    m_clock.reset();
    pa_buffer_attr attributes{};
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = uint32_t(-1);
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(-1);
    attributes.fragsize = uint32_t(pa_usec_to_bytes(kFragmentUsec, &sampleFormat));
    // The default microphone connects without a name so that the server
    // keeps it on the default source; chosen devices connect by name.
    const QByteArray name = source->name.toUtf8();
    const char* device = nullptr;
    if (deviceId != 0 || m_role == Role::outputMonitor)
        device = name.constData();
    // Timing updates let each block be stamped with when it was captured.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED |
                                         PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_record(stream, device, &attributes, flags) < 0) {
        const int error = pa_context_errno(context);
        logErrorMessage("Failed to connect capture stream:", pa_strerror(error));
        pa_stream_unref(stream);
        return AudioCaptureStatus::failure(AudioCaptureStatus::Stage::deviceSetup, error,
                                           QString::fromUtf8(pa_strerror(error)));
    }
    const bool settled = m_connection->waitLocked(
        [stream] {
            const auto state = pa_stream_get_state(stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        },
        kCaptureTimeoutMs);
    if (!settled || pa_stream_get_state(stream) != PA_STREAM_READY) {
        const int error = settled ? pa_context_errno(context) : int(PA_ERR_TIMEOUT);
        logErrorMessage("Capture stream did not become ready:", pa_strerror(error));
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_set_latency_update_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        return AudioCaptureStatus::failure(AudioCaptureStatus::Stage::deviceSetup, error,
                                           QString::fromUtf8(pa_strerror(error)));
    }
    m_stream = stream;
    m_running = false;
    m_format = Format{source->sampleRate, source->channels};
    format = m_format;
    logMessage("Capture stream built on", source->name);
    return AudioCaptureStatus::success();
}

bool PulseAudioCapture::isBuilt() const
{
    PulseConnection::Lock lock(*m_connection);
    return m_stream != nullptr;
}

std::optional<AudioCapture::Format> PulseAudioCapture::deviceFormat(uint32_t deviceId)
{
    const auto source = resolve(deviceId);
    if (!source)
        return std::nullopt;
    return Format{source->sampleRate, source->channels};
}

bool PulseAudioCapture::corkLocked(bool cork)
{
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return false;
    // Corked, the stream's samples stop while time goes on: the timing
    // answered before the uncork dates nothing after it. Answers come in
    // order, so the uncork's own answer is where the clock starts over.
    const auto onUncorked = [](pa_stream*, int, void* self) {
        auto* capture = static_cast<PulseAudioCapture*>(self);
        capture->m_clock.reset();
        capture->m_datingAwaited = true;
        capture->m_undatedSince = {};
        capture->m_connection->signal();
    };
    pa_operation* operation = cork ? pa_stream_cork(m_stream, 1, &onCaptureOperationDone, m_connection.get())
                                   : pa_stream_cork(m_stream, 0, onUncorked, this);
    bool ok = m_connection->waitOperation(operation, kCaptureTimeoutMs);
    if (cork && m_stream)
        m_connection->waitOperation(pa_stream_flush(m_stream, &onCaptureOperationDone, m_connection.get()),
                                    kCaptureTimeoutMs);
    return ok;
}

AudioCaptureStatus PulseAudioCapture::start()
{
    PulseConnection::Lock lock(*m_connection);
    if (!m_stream)
        return AudioCaptureStatus::failure(AudioCaptureStatus::Stage::start, -1, QStringLiteral("not built"));
    m_running = true;
    if (!corkLocked(false)) {
        m_running = false;
        const int error = m_connection->lastError();
        logErrorMessage("Failed to start capture stream:", pa_strerror(error));
        return AudioCaptureStatus::failure(AudioCaptureStatus::Stage::start, error,
                                           QString::fromUtf8(pa_strerror(error)));
    }
    return AudioCaptureStatus::success();
}

void PulseAudioCapture::stop()
{
    PulseConnection::Lock lock(*m_connection);
    // Data already received is dropped from here on, so no handler call
    // happens after this returns. A paced loop may not have read what the
    // server sent before the cork yet: the cork's answer comes after those
    // data, handed over while it is awaited.
    if (m_datingAwaited && m_stream && pa_stream_readable_size(m_stream) > 0) {
        // Data still waiting to be dated are read with the update's answer.
        m_connection->waitOperation(
            pa_stream_update_timing_info(m_stream, &onCaptureOperationDone, m_connection.get()), kCaptureTimeoutMs);
        m_datingAwaited = false;
    }
    if (!m_connection->isPaced())
        m_running = false;
    corkLocked(true);
    m_running = false;
}

void PulseAudioCapture::tearDown()
{
    if (!m_connection->hasLoop())
        return;
    PulseConnection::Lock lock(*m_connection);
    tearDownLocked();
}

void PulseAudioCapture::tearDownLocked()
{
    m_running = false;
    if (!m_stream)
        return;
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    pa_stream_set_latency_update_callback(m_stream, nullptr, nullptr);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
}

bool PulseAudioCapture::awaitsDatingLocked(pa_stream* stream)
{
    // Until the server's first timing update since the start nothing read can
    // be dated. A source may hand over seconds it held as the stream starts
    // (a pipe's backlog), and undated they would be taken for sound captured
    // as they arrive: a meeting would place the stream that much late. They
    // stay with libpulse until the update, asked for with them, comes.
    if (!m_datingAwaited || !m_running || !m_handler)
        return false;
    if (SoundCaptureClock::isKnown(pulseCaptureTimeFrom(stream, m_clock.origin()))) {
        m_datingAwaited = false;
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (m_undatedSince == std::chrono::steady_clock::time_point{}) {
        m_undatedSince = now;
        m_connection->hurry();
    }
    if (now - m_undatedSince < kDatingWait)
        return true;
    m_datingAwaited = false;
    logMessage("[Pulse] The sound server sent no timing for the capture: its first data are dated on arrival");
    return false;
}

void PulseAudioCapture::readLocked(pa_stream* stream)
{
    const size_t frameBytes = sizeof(float) * std::max<uint32_t>(m_format.channels, 1);
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        m_blockCapturedAt = pulseCaptureTimeFrom(stream, m_clock.origin());
        if (pa_stream_peek(stream, &data, &bytes) < 0)
            return;
        if (bytes == 0)
            return;
        // A hole (no data but a length) is skipped like silence never heard.
        if (data && m_running && m_handler) {
            m_handler(static_cast<const float*>(data), uint32_t(bytes / frameBytes));
            m_handedOver = true;
        }
        pa_stream_drop(stream);
    }
}

void PulseAudioCapture::onRead(pa_stream* stream, size_t, void* self)
{
    auto* capture = static_cast<PulseAudioCapture*>(self);
    // Asked with the data, the answer comes with the data that follow: a
    // paced loop does not wake for it.
    if (capture->m_clock.refreshDue(std::chrono::steady_clock::now())) {
        if (pa_operation* operation = pa_stream_update_timing_info(stream, nullptr, nullptr))
            pa_operation_unref(operation);
    }
    if (!capture->awaitsDatingLocked(stream))
        capture->readLocked(stream);
}

void PulseAudioCapture::onTimingUpdate(pa_stream* stream, void* self)
{
    auto* capture = static_cast<PulseAudioCapture*>(self);
    capture->m_clock.addOrigin(pulseStreamOrigin(stream, true));
    if (capture->m_datingAwaited && pa_stream_readable_size(stream) > 0 && !capture->awaitsDatingLocked(stream))
        capture->readLocked(stream);
}

void PulseAudioCapture::onStreamState(pa_stream* stream, void* self)
{
    auto* capture = static_cast<PulseAudioCapture*>(self);
    const auto state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED)
        logErrorMessage("[Pulse] Capture stream failed:", pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
    capture->m_connection->signal();
}

uint32_t PulseAudioCapture::defaultInputDevice()
{
    const auto source = m_connection->sourceByName(defaultName(), kCaptureTimeoutMs);
    if (!source) {
        logErrorMessage(
            QStringLiteral("Could not query default input device (status %1)").arg(m_connection->lastError()));
        return 0;
    }
    return deviceIdOf(source->index);
}

void PulseAudioCapture::setDefaultInputListener(std::function<void(uint32_t deviceId)> listener)
{
    const auto mask =
        pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK);
    if (!listener) {
        // Clearing connects nothing: a capture never used stays unconnected.
        if (m_connection->hasLoop()) {
            PulseConnection::Lock lock(*m_connection);
            m_defaultListener = {};
        } else {
            m_defaultListener = {};
        }
        m_connection->subscribe(mask, {});
        return;
    }
    if (const auto source = m_connection->sourceByName(defaultName(), kCaptureTimeoutMs)) {
        PulseConnection::Lock lock(*m_connection);
        m_knownDefault = source->index;
    }
    {
        PulseConnection::Lock lock(*m_connection);
        m_defaultListener = std::move(listener);
    }
    m_connection->subscribe(
        mask, [this](pa_subscription_event_type_t, uint32_t) {
            // Loop thread: ask without waiting; the answer arrives here too.
            const QByteArray name = defaultName().toUtf8();
            if (pa_operation* operation = pa_context_get_source_info_by_name(m_connection->context(), name.constData(),
                                                                             &PulseAudioCapture::onDefaultSource, this))
                pa_operation_unref(operation);
        });
}

void PulseAudioCapture::onDefaultSource(pa_context*, const pa_source_info* info, int eol, void* self)
{
    auto* capture = static_cast<PulseAudioCapture*>(self);
    if (eol != 0 || !info || info->index == capture->m_knownDefault)
        return;
    capture->m_knownDefault = info->index;
    if (capture->m_defaultListener)
        capture->m_defaultListener(deviceIdOf(info->index));
}

} // namespace velm
