/*
 * Turns libpulse's asynchronous sink queries and changes into blocking calls. Each connects if
 * needed, takes the connection's lock and starts an operation whose callback fills a struct on the
 * caller's stack, while finish() waits for that struct's done flag. A timeout and a refusal look
 * the same to the caller: nullopt or false. Change events take another path, through the handler
 * given to subscribe().
 */
#include "platform/linux/PulseOutputVolume.h"

#include "platform/linux/PulseConnection.h"

namespace velm {
namespace {

constexpr int kTimeoutMs = 3000;

struct SinkQuery {
    PulseConnection* connection = nullptr;
    bool done = false;
    std::optional<OutputDeviceState> found;
};

// Runs with eol 0 for a sink, then once more with eol above 0 at the end or below 0 on an error.
// Only that last call sets done, so after an error the waiter wakes to an empty found.
void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* user)
{
    auto* query = static_cast<SinkQuery*>(user);
    if (eol == 0 && info) {
        OutputDeviceState state;
        // The info and its strings belong to libpulse and last only for this call, so they are
        // copied.
        state.name = QString::fromUtf8(info->name ? info->name : "");
        for (uint8_t channel = 0; channel < info->volume.channels; ++channel)
            state.channelVolumes.push_back(info->volume.values[channel]);
        state.muted = info->mute != 0;
        state.sampleRate = double(info->sample_spec.rate);
        const char* bus = pa_proplist_gets(info->proplist, PA_PROP_DEVICE_BUS);
        const char* api = pa_proplist_gets(info->proplist, PA_PROP_DEVICE_API);
        // Either property is enough: a bus of exactly "bluetooth", or an API that begins with
        // "bluez", so "bluez5" matches too.
        state.isBluetooth = (bus && qstrcmp(bus, "bluetooth") == 0) || (api && qstrncmp(api, "bluez", 5) == 0);
        query->found = std::move(state);
        return;
    }
    query->done = true;
    query->connection->signal();
}

struct Outcome {
    PulseConnection* connection = nullptr;
    bool done = false;
    bool success = false;
};

void onVolumeOperationDone(pa_context*, int success, void* user)
{
    auto* outcome = static_cast<Outcome*>(user);
    outcome->success = success != 0;
    outcome->done = true;
    outcome->connection->signal();
}

/// With the lock held: waits for a finished flag, then drops the operation.
bool finish(PulseConnection& connection, pa_operation* operation, const bool& done)
{
    if (!operation)
        return false;
    // The flag is captured by reference, as the callback changes it during the wait.
    const bool finished = connection.waitLocked([&done] { return done; }, kTimeoutMs);
    // Without the cancel a late answer would write into the caller's struct after it has left the
    // stack.
    if (!finished)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return finished;
}

} // namespace

PulseOutputVolume::PulseOutputVolume()
    : m_connection(std::make_unique<PulseConnection>(QStringLiteral("Velmorandine output volume"),
                                                     PulseConnection::Loop::shared))
{
}

PulseOutputVolume::~PulseOutputVolume() = default;

std::optional<OutputDeviceState> PulseOutputVolume::defaultOutput()
{
    return output(QStringLiteral("@DEFAULT_SINK@"));
}

std::optional<OutputDeviceState> PulseOutputVolume::output(const QString& name)
{
    if (!m_connection->ensureConnected(kTimeoutMs))
        return std::nullopt;
    PulseConnection::Lock lock(*m_connection);
    SinkQuery query{m_connection.get()};
    const QByteArray bytes = name.toUtf8();
    pa_operation* operation =
        pa_context_get_sink_info_by_name(m_connection->context(), bytes.constData(), &onSinkInfo, &query);
    if (!finish(*m_connection, operation, query.done))
        return std::nullopt;
    return query.found;
}

bool PulseOutputVolume::setChannelVolumes(const QString& name, const std::vector<uint32_t>& volumes)
{
    // A pa_cvolume has room for PA_CHANNELS_MAX values, and one without channels is not valid.
    if (volumes.empty() || volumes.size() > PA_CHANNELS_MAX || !m_connection->ensureConnected(kTimeoutMs))
        return false;
    pa_cvolume volume{};
    volume.channels = uint8_t(volumes.size());
    // A larger level is cut to PA_VOLUME_MAX, above which libpulse calls a volume invalid; 65536,
    // which is 100 %, passes unchanged.
    for (size_t channel = 0; channel < volumes.size(); ++channel)
        volume.values[channel] = std::min<pa_volume_t>(volumes[channel], PA_VOLUME_MAX);
    PulseConnection::Lock lock(*m_connection);
    Outcome outcome{m_connection.get()};
    const QByteArray bytes = name.toUtf8();
    pa_operation* operation =
        pa_context_set_sink_volume_by_name(m_connection->context(), bytes.constData(), &volume, &onVolumeOperationDone, &outcome);
    // An answer in time is not enough: the server may answer that the change failed.
    return finish(*m_connection, operation, outcome.done) && outcome.success;
}

bool PulseOutputVolume::setMuted(const QString& name, bool muted)
{
    if (!m_connection->ensureConnected(kTimeoutMs))
        return false;
    PulseConnection::Lock lock(*m_connection);
    Outcome outcome{m_connection.get()};
    const QByteArray bytes = name.toUtf8();
    pa_operation* operation = pa_context_set_sink_mute_by_name(m_connection->context(), bytes.constData(),
                                                               muted ? 1 : 0, &onVolumeOperationDone, &outcome);
    return finish(*m_connection, operation, outcome.done) && outcome.success;
}

void PulseOutputVolume::setChangeListener(std::function<void()> listener)
{
    // A listener cleared connects nothing.
    PulseConnection::EventHandler handler;
    if (listener)
        handler = [listener = std::move(listener)](pa_subscription_event_type_t, uint32_t) { listener(); };
    // Server events are needed too, because a new default output is a change of the server, not of
    // a sink.
    m_connection->subscribe(pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER),
                            std::move(handler));
}

} // namespace velm
