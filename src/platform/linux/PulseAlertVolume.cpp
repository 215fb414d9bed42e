/*
 * Reads and writes the volume that the sound server stores for event sounds, converting between
 * the server's scale and percent. mute() and setVolume() hand their work to one worker, where a
 * job connects if needed, takes the loop lock and exchanges the entry through asynchronous
 * libpulse calls. The job waits for each call while its callback signals the connection. A write
 * starts from a fresh read, so that the entry's channel map and device can be carried over.
 * Failures leave the job as exceptions.
 */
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

// Applies to connecting, reading and writing separately: the three waits of mute() can add up to
// 4500 ms.
constexpr int kAlertVolumeTimeoutMs = 1500;

[[noreturn]] void fail(const QString& what, const PulseConnection& connection)
{
    throw VelmorandineError::unknownError(what + QStringLiteral(": ") + connection.lastErrorText());
}

/// The stored entry of the event role.
struct EventRoleEntry {
    PulseConnection* connection = nullptr;
    bool found = false;
    pa_channel_map map{};
    pa_cvolume volume{};
    QByteArray device; ///< Empty: the default device.
};

void onEntry(pa_context*, const pa_ext_stream_restore_info* info, int eol, void* user)
{
    auto* entry = static_cast<EventRoleEntry*>(user);
    // libpulse calls this once per stored entry and once more with eol set, so the signal comes
    // after the whole list, not at the match.
    if (eol != 0 || !info) {
        entry->connection->signal();
        return;
    }
    if (info->name && std::strcmp(info->name, PulseAlertVolume::kEventRoleEntry) == 0) {
        entry->found = true;
        entry->map = info->channel_map;
        entry->volume = info->volume;
        entry->device = info->device ? QByteArray(info->device) : QByteArray();
    }
}

void onWritten(pa_context*, int success, void* user)
{
    auto* state = static_cast<std::pair<PulseConnection*, bool>*>(user);
    state->second = success != 0;
    state->first->signal();
}

void connectOrFail(std::unique_ptr<PulseConnection>& connection)
{
    if (!connection)
        connection = std::make_unique<PulseConnection>(QStringLiteral("Velmorandine alert volume"),
                                                       PulseConnection::Loop::shared);
    if (!connection->ensureConnected(kAlertVolumeTimeoutMs))
        fail(QStringLiteral("The sound server is not reachable"), *connection);
}

/// With the loop lock held.
EventRoleEntry readEntry(PulseConnection& connection)
{
    EventRoleEntry entry;
    entry.connection = &connection;
    pa_operation* operation = pa_ext_stream_restore_read(connection.context(), onEntry, &entry);
    if (!operation || !connection.waitOperation(operation, kAlertVolumeTimeoutMs))
        fail(QStringLiteral("The alert volume cannot be read"), connection);
    return entry;
}

int percentOf(const EventRoleEntry& entry)
{
    if (!entry.found || !pa_cvolume_valid(&entry.volume))
        return 100; // no stored entry: alert sounds play at full volume
    // The channels are averaged: 65536 and 32768 give 49152, thus 75. A volume boosted above
    // PA_VOLUME_NORM gives more than 100.
    return int(std::lround(double(pa_cvolume_avg(&entry.volume)) * 100.0 / double(PA_VOLUME_NORM)));
}

/// With the loop lock held. Keeps the entry's channels and device.
void writeEntry(PulseConnection& connection, const EventRoleEntry& entry, int percent)
{
    pa_ext_stream_restore_info info{};
    info.name = PulseAlertVolume::kEventRoleEntry;
    if (entry.found && pa_channel_map_valid(&entry.map))
        info.channel_map = entry.map;
    else
        pa_channel_map_init_mono(&info.channel_map);
    // 30 becomes 19661 of 65536, which percentOf() reads back as 30. The next line gives this
    // level to every channel alike.
    const auto level = pa_volume_t(std::lround(double(std::clamp(percent, 0, 100)) * double(PA_VOLUME_NORM) / 100.0));
    pa_cvolume_set(&info.volume, info.channel_map.channels, level);
    info.device = entry.device.isEmpty() ? nullptr : entry.device.constData();
    // Silence is expressed as volume 0, not through this flag, so a later volume is heard without
    // unmuting.
    info.mute = 0;
    std::pair<PulseConnection*, bool> state{&connection, false};
    // PA_UPDATE_REPLACE overwrites this entry and leaves the others stored; the second 1 applies
    // it to streams already playing.
    pa_operation* operation =
        pa_ext_stream_restore_write(connection.context(), PA_UPDATE_REPLACE, &info, 1, 1, onWritten, &state);
    if (!operation || !connection.waitOperation(operation, kAlertVolumeTimeoutMs) || !state.second)
        fail(QStringLiteral("The alert volume cannot be set"), connection);
}

} // namespace

PulseAlertVolume::PulseAlertVolume() = default;

PulseAlertVolume::~PulseAlertVolume()
{
    // The worker's queued jobs use the connection: it goes last, on the worker.
    m_worker.post([this] { m_connection.reset(); });
}

int PulseAlertVolume::readPercent()
{
    connectOrFail(m_connection);
    PulseConnection::Lock lock(*m_connection);
    return percentOf(readEntry(*m_connection));
}

void PulseAlertVolume::writePercent(int percent)
{
    connectOrFail(m_connection);
    PulseConnection::Lock lock(*m_connection);
    // The read supplies the channels and device to keep; only the level changes.
    writeEntry(*m_connection, readEntry(*m_connection), percent);
}

QCoro::Task<int> PulseAlertVolume::mute(std::stop_token)
{
    co_return co_await m_worker.run([this] {
        connectOrFail(m_connection);
        PulseConnection::Lock lock(*m_connection);
        // Reading and writing share one job and one lock, so no setVolume() of this object comes
        // between them. With 70 stored, 0 is written and 70 returned, ready to be passed to
        // setVolume() later.
        const EventRoleEntry entry = readEntry(*m_connection);
        writeEntry(*m_connection, entry, 0);
        return percentOf(entry);
    });
}

QCoro::Task<void> PulseAlertVolume::setVolume(int percent, std::stop_token)
{
    co_await m_worker.run([this, percent] { writePercent(percent); });
}

} // namespace velm
