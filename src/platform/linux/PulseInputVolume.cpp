/*
 * Reads and sets the volume of a source by its name, blocking the caller until the sound server
 * replies or time runs out. Each request hands its callback a struct on the caller's stack, which
 * the callback fills before waking the caller through the connection. Setting a volume reads the
 * present one first, because the new value needs the source's channel count.
 */
#include "platform/linux/PulseInputVolume.h"

#include "platform/linux/PulseConnection.h"

#include <algorithm>
#include <cmath>

namespace velm {
namespace {

// Applies to each wait, not to a whole call: setVolume() may connect, read and set, so up to three
// waits of 3 s.
constexpr int kInputVolumeTimeoutMs = 3000;

struct SourceVolumeQuery {
    PulseConnection* connection = nullptr;
    bool done = false;
    std::optional<pa_cvolume> volume;
};

// The volume arrives with `eol` 0; the closing call, or an error, only sets `done`. A failed
// lookup therefore ends as done with no volume.
void onSourceVolumeInfo(pa_context*, const pa_source_info* info, int eol, void* user)
{
    auto* query = static_cast<SourceVolumeQuery*>(user);
    if (eol == 0 && info) {
        query->volume = info->volume;
        return;
    }
    query->done = true;
    query->connection->signal();
}

// `done` tells that the server replied, `success` that it agreed.
struct SourceVolumeOutcome {
    PulseConnection* connection = nullptr;
    bool done = false;
    bool success = false;
};

void onSourceVolumeSet(pa_context*, int success, void* user)
{
    auto* outcome = static_cast<SourceVolumeOutcome*>(user);
    outcome->success = success != 0;
    outcome->done = true;
    outcome->connection->signal();
}

// Call with the loop lock held. `done` is a reference so that the wait sees the callback's write;
// a copy would stay false.
bool finishSourceOperation(PulseConnection& connection, pa_operation* operation, const bool& done)
{
    if (!operation)
        return false;
    const bool finished = connection.waitLocked([&done] { return done; }, kInputVolumeTimeoutMs);
    // The callback's struct dies with the caller's frame, so a late reply must not reach it.
    if (!finished)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return finished;
}

std::optional<pa_cvolume> readSourceVolume(PulseConnection& connection, const QByteArray& name)
{
    SourceVolumeQuery query{&connection};
    PulseConnection::Lock lock(connection);
    pa_operation* operation =
        pa_context_get_source_info_by_name(connection.context(), name.constData(), onSourceVolumeInfo, &query);
    if (!finishSourceOperation(connection, operation, query.done))
        return std::nullopt;
    return query.volume;
}

} // namespace

PulseInputVolume::PulseInputVolume()
    : m_connection(
          std::make_unique<PulseConnection>(QStringLiteral("Velmorandine input volume"), PulseConnection::Loop::shared))
{
}

PulseInputVolume::~PulseInputVolume() = default;

std::optional<float> PulseInputVolume::volume(const QString& uniqueID)
{
    std::lock_guard lock(m_mutex);
    if (!m_connection->ensureConnected(kInputVolumeTimeoutMs))
        return std::nullopt;
    const auto volume = readSourceVolume(*m_connection, uniqueID.toUtf8());
    if (!volume || volume->channels == 0)
        return std::nullopt;
    // The loudest channel counts: 32768 and 65536 give 1.0. Amplified sources give more than 1.
    return float(pa_cvolume_max(&*volume)) / float(PA_VOLUME_NORM);
}

bool PulseInputVolume::setVolume(const QString& uniqueID, float volume)
{
    std::lock_guard lock(m_mutex);
    if (!m_connection->ensureConnected(kInputVolumeTimeoutMs))
        return false;
    const QByteArray name = uniqueID.toUtf8();
    const auto current = readSourceVolume(*m_connection, name);
    if (!current || current->channels == 0)
        return false;
    pa_cvolume target;
    // 0.5 becomes 32768; 2.0 is cut to 1.5 and becomes 98304; negative values become 0.
    const auto level = pa_volume_t(std::lround(std::clamp(volume, 0.0f, 1.5f) * float(PA_VOLUME_NORM)));
    // All channels get the same level, so a difference between left and right is evened out.
    pa_cvolume_set(&target, current->channels, level);
    SourceVolumeOutcome outcome{m_connection.get()};
    // Taken only now, after readSourceVolume() has released its own; a shared loop refuses to wait
    // while its lock is held twice.
    PulseConnection::Lock lock2(*m_connection);
    pa_operation* operation = pa_context_set_source_volume_by_name(m_connection->context(), name.constData(),
                                                                   &target, onSourceVolumeSet, &outcome);
    return finishSourceOperation(*m_connection, operation, outcome.done) && outcome.success;
}

// The server resolves the special name, so this acts on whichever source is the default at the
// time of the call.
bool PulseInputVolume::raiseDefaultInputToFull()
{
    return setVolume(QStringLiteral("@DEFAULT_SOURCE@"), 1.0f);
}

} // namespace velm
