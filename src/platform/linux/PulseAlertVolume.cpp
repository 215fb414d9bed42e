#include "platform/linux/PulseAlertVolume.h"

#include "platform/linux/PulseConnection.h"
#include "util/VelmorandineError.h"

#include <pulse/ext-stream-restore.h>

#include <QCoroTask>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velm {
namespace {

constexpr int kTimeoutMs = 1500;

[[noreturn]] void fail(const QString& what, const PulseConnection& connection)
{
    throw VelmorandineError::unknownError(what + QStringLiteral(": ") + connection.lastErrorText());
}

struct ReadState {
    PulseConnection* connection = nullptr;
    bool done = false;
    bool found = false;
    pa_ext_stream_restore_info info{};
    pa_channel_map map{};
    pa_cvolume volume{};
    QByteArray device;
};

} // namespace

PulseAlertVolume::PulseAlertVolume() = default;

PulseAlertVolume::~PulseAlertVolume()
{
    // The worker's queued jobs use the connection: let them finish first.
    m_worker.post([this] { m_connection.reset(); });
}

int PulseAlertVolume::readPercent()
{
    if (!m_connection)
        m_connection = std::make_unique<PulseConnection>(QStringLiteral("Velmorandine alert volume"));
    if (!m_connection->ensureConnected(kTimeoutMs))
        fail(QStringLiteral("The sound server is not reachable"), *m_connection);
    ReadState state;
    state.connection = m_connection.get();
    PulseConnection::Lock lock(*m_connection);
    pa_operation* operation = pa_ext_stream_restore_read(
        m_connection->context(),
        [](pa_context*, const pa_ext_stream_restore_info* info, int eol, void* user) {
            auto* state = static_cast<ReadState*>(user);
            if (eol != 0 || !info) {
                state->done = true;
                state->connection->signal();
                return;
            }
            if (info->name && std::strcmp(info->name, kEventRoleEntry) == 0) {
                state->found = true;
                state->map = info->channel_map;
                state->volume = info->volume;
            }
        },
        &state);
    if (!operation || !m_connection->waitOperation(operation, kTimeoutMs))
        fail(QStringLiteral("The alert volume cannot be read"), *m_connection);
    if (!state.found || !pa_cvolume_valid(&state.volume))
        return 100; // no stored entry: alert sounds play at full volume
    return int(std::lround(double(pa_cvolume_avg(&state.volume)) * 100.0 / double(PA_VOLUME_NORM)));
}

void PulseAlertVolume::writePercent(int percent)
{
    if (!m_connection)
        m_connection = std::make_unique<PulseConnection>(QStringLiteral("Velmorandine alert volume"));
    if (!m_connection->ensureConnected(kTimeoutMs))
        fail(QStringLiteral("The sound server is not reachable"), *m_connection);
    pa_ext_stream_restore_info info{};
    info.name = kEventRoleEntry;
    pa_channel_map_init_mono(&info.channel_map);
    const auto level = pa_volume_t(std::lround(double(std::clamp(percent, 0, 100)) * double(PA_VOLUME_NORM) / 100.0));
    pa_cvolume_set(&info.volume, 1, level);
    info.device = nullptr;
    info.mute = 0;
    PulseConnection::Lock lock(*m_connection);
    bool succeeded = false;
    struct WriteState {
        PulseConnection* connection;
        bool* succeeded;
    } state{m_connection.get(), &succeeded};
    pa_operation* operation = pa_ext_stream_restore_write(
        m_connection->context(), PA_UPDATE_REPLACE, &info, 1, 1,
        [](pa_context*, int success, void* user) {
            auto* state = static_cast<WriteState*>(user);
            *state->succeeded = success != 0;
            state->connection->signal();
        },
        &state);
    if (!operation || !m_connection->waitOperation(operation, kTimeoutMs) || !succeeded)
        fail(QStringLiteral("The alert volume cannot be set"), *m_connection);
}

QCoro::Task<int> PulseAlertVolume::mute(std::stop_token)
{
    co_return co_await m_worker.run([this] {
        const int original = readPercent();
        writePercent(0);
        return original;
    });
}

QCoro::Task<void> PulseAlertVolume::setVolume(int percent, std::stop_token)
{
    co_await m_worker.run([this, percent] { writePercent(percent); });
}

} // namespace velm
