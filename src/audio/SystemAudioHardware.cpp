#include "audio/SystemAudioHardware.h"

#include <algorithm>

namespace velm {

SystemAudioHardware::SystemAudioHardware(AudioClients& clients, int64_t ownProcessID, QString ownBinaryPrefix)
    : m_clients(clients), m_ownProcessID(ownProcessID), m_ownBinaryPrefix(std::move(ownBinaryPrefix))
{
}

bool SystemAudioHardware::isOwn(const AudioClientStream& stream) const
{
    if (stream.processID && *stream.processID == m_ownProcessID)
        return true;
    return !m_ownBinaryPrefix.isEmpty() && stream.processBinary.startsWith(m_ownBinaryPrefix);
}

bool SystemAudioHardware::otherProcessIsPlaying()
{
    const auto streams = m_clients.streams();
    if (!streams)
        return false;
    return std::any_of(streams->begin(), streams->end(), [this](const AudioClientStream& stream) {
        return stream.direction == AudioClientStream::Direction::playback && !stream.corked && !isOwn(stream);
    });
}

std::vector<int64_t> SystemAudioHardware::ownInstancePIDs()
{
    std::vector<int64_t> pids;
    const auto streams = m_clients.streams();
    if (!streams)
        return pids;
    for (const AudioClientStream& stream : *streams) {
        if (!isOwn(stream) || !stream.processID || *stream.processID <= 0)
            continue;
        if (std::find(pids.begin(), pids.end(), *stream.processID) == pids.end())
            pids.push_back(*stream.processID);
    }
    return pids;
}

bool SystemAudioHardware::otherInstanceIsRunning()
{
    const std::vector<int64_t> pids = ownInstancePIDs();
    return std::any_of(pids.begin(), pids.end(), [this](int64_t pid) { return pid != m_ownProcessID; });
}

} // namespace velm
