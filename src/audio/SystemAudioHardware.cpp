/*
 * Sorts the server's client streams into this application's and everyone else's, and manages the
 * life of the null sinks that other programs' streams are moved onto. The queries take a fresh
 * stream list on each call and keep no result, so two calls in a row may differ. The sink
 * functions are static and hold no state: the caller keeps the NullSink and the moved streams from
 * makeNullSink until tearDownNullSink, and recoverLeftoverSinks finds sinks again by the name
 * prefix and marker set at creation.
 */
#include "audio/SystemAudioHardware.h"

#include "platform/OutputVolume.h"
#include "platform/SoundServerSinks.h"
#include "util/Logger.h"

#include <QUuid>

#include <algorithm>

namespace velm {

SystemAudioHardware::SystemAudioHardware(AudioClients& clients, int64_t ownProcessID, QString ownBinaryPrefix)
    : m_clients(clients), m_ownProcessID(ownProcessID), m_ownBinaryPrefix(std::move(ownBinaryPrefix))
{
}

bool SystemAudioHardware::isOwn(const AudioClientStream& stream) const
{
    return isOwnStream(stream, m_ownProcessID, m_ownBinaryPrefix);
}

bool SystemAudioHardware::isOwnStream(const AudioClientStream& stream, int64_t ownProcessID,
                                      const QString& ownBinaryPrefix)
{
    if (stream.processID && *stream.processID == ownProcessID)
        return true;
    // An empty prefix must be ruled out first: startsWith is true for an empty string, so every
    // program would count as ours.
    return !ownBinaryPrefix.isEmpty() && stream.processBinary.startsWith(ownBinaryPrefix);
}

bool SystemAudioHardware::otherProcessIsPlaying()
{
    const auto streams = m_clients.streams();
    // No stream list reads as nobody playing, so false does not prove silence.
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
        // A process may hold several streams, but its id is kept once: streams of 812, 812 and 940
        // give 812, 940.
        if (std::find(pids.begin(), pids.end(), *stream.processID) == pids.end())
            pids.push_back(*stream.processID);
    }
    return pids;
}

bool SystemAudioHardware::otherInstanceIsRunning()
{
    const std::vector<int64_t> pids = ownInstancePIDs();
    // An empty list gives false, so an unreachable server looks the same as no other instance.
    return std::any_of(pids.begin(), pids.end(), [this](int64_t pid) { return pid != m_ownProcessID; });
}

std::variant<SystemAudioHardware::NullSink, SystemAudioHardware::Error>
SystemAudioHardware::makeNullSink(SoundServerSinks& sinks, const QString& description)
{
    const QString name =
        QString::fromLatin1(kNullSinkPrefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The marker has to be there from the moment of loading: recovery skips a sink that carries
    // the name prefix alone.
    const std::map<QString, QString> properties{
        {QStringLiteral("device.description"), description},
        {QString::fromLatin1(kOwnerProperty), QString::fromLatin1(kOwnerValue)},
    };
    auto loaded = sinks.loadNullSink(name, properties);
    if (const auto* error = std::get_if<Error>(&loaded))
        return *error;
    return NullSink{name, std::get<uint32_t>(loaded)};
}

std::optional<SystemAudioHardware::Error>
SystemAudioHardware::tearDownNullSink(SoundServerSinks& sinks, const NullSink& sink,
                                      const std::function<void()>& stopOwnStreams,
                                      const std::vector<MovedStream>& moved)
{
    if (stopOwnStreams)
        stopOwnStreams();
    // The moves come while the null sink still exists, so each stream returns to its recorded
    // output. A failed move is only logged, and neither the remaining moves nor the unload wait on
    // it.
    for (const MovedStream& stream : moved) {
        if (const auto error = sinks.moveStream(stream.stream, stream.originalSink))
            logMessage("[SystemAudioHardware] Stream not moved back:", error->text());
    }
    const auto error = sinks.unloadModule(sink.module);
    if (error)
        logErrorMessage("[SystemAudioHardware] Null sink not removed:", error->text());
    return error;
}

int SystemAudioHardware::recoverLeftoverSinks(SoundServerSinks& sinks)
{
    const auto listed = sinks.sinks();
    if (!listed)
        return 0;
    int removed = 0;
    for (const ServerSink& sink : *listed) {
        // Without an owner module there is nothing to unload, so such a sink is passed over even
        // if its name matches.
        if (!sink.name.startsWith(QLatin1String(kNullSinkPrefix)) || !sink.ownerModule)
            continue;
        const auto marker = sink.properties.find(QString::fromLatin1(kOwnerProperty));
        if (marker == sink.properties.end() || marker->second != QLatin1String(kOwnerValue))
            continue;
        if (const auto error = sinks.unloadModule(*sink.ownerModule)) {
            logErrorMessage("[SystemAudioHardware] Leftover null sink not removed:", error->text());
            // One failure does not end the pass; the count covers successful unloads only.
            continue;
        }
        logMessage("[SystemAudioHardware] Removed a leftover null sink:", sink.name);
        ++removed;
    }
    return removed;
}

std::optional<float> SystemAudioHardware::virtualMainVolume(OutputVolume& outputs, const QString& outputName)
{
    const auto output = outputs.output(outputName);
    // No channels means no reading, which the caller must be able to tell from a volume of 0.
    if (!output || output->channelVolumes.empty())
        return std::nullopt;
    return output->volume();
}

} // namespace velm
