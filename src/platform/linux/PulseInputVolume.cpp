#include "platform/linux/PulseInputVolume.h"

#include "platform/linux/PulseConnection.h"

namespace velm {
namespace {

constexpr int kInputVolumeTimeoutMs = 3000;

struct DefaultSourceQuery {
    PulseConnection* connection = nullptr;
    bool done = false;
    uint8_t channels = 0;
};

void onDefaultSourceInfo(pa_context*, const pa_source_info* info, int eol, void* user)
{
    auto* query = static_cast<DefaultSourceQuery*>(user);
    if (eol == 0 && info) {
        query->channels = info->volume.channels;
        return;
    }
    query->done = true;
    query->connection->signal();
}

struct InputVolumeOutcome {
    PulseConnection* connection = nullptr;
    bool done = false;
    bool success = false;
};

void onInputVolumeSet(pa_context*, int success, void* user)
{
    auto* outcome = static_cast<InputVolumeOutcome*>(user);
    outcome->success = success != 0;
    outcome->done = true;
    outcome->connection->signal();
}

/// With the lock held: waits for a finished flag, then drops the operation.
bool finishInputOperation(PulseConnection& connection, pa_operation* operation, const bool& done)
{
    if (!operation)
        return false;
    const bool finished = connection.waitLocked([&done] { return done; }, kInputVolumeTimeoutMs);
    if (!finished)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return finished;
}

} // namespace

PulseInputVolume::PulseInputVolume()
    : m_connection(std::make_unique<PulseConnection>(QStringLiteral("Velmorandine input volume")))
{
}

PulseInputVolume::~PulseInputVolume() = default;

bool PulseInputVolume::raiseDefaultInputToFull()
{
    if (!m_connection->ensureConnected(kInputVolumeTimeoutMs))
        return false;
    PulseConnection::Lock lock(*m_connection);
    DefaultSourceQuery query{m_connection.get()};
    pa_operation* lookup =
        pa_context_get_source_info_by_name(m_connection->context(), "@DEFAULT_SOURCE@", &onDefaultSourceInfo, &query);
    if (!finishInputOperation(*m_connection, lookup, query.done) || query.channels == 0)
        return false;
    pa_cvolume volume{};
    pa_cvolume_set(&volume, query.channels, PA_VOLUME_NORM);
    InputVolumeOutcome outcome{m_connection.get()};
    pa_operation* change = pa_context_set_source_volume_by_name(m_connection->context(), "@DEFAULT_SOURCE@", &volume,
                                                                &onInputVolumeSet, &outcome);
    return finishInputOperation(*m_connection, change, outcome.done) && outcome.success;
}

} // namespace velm
