/*
 * Presents the sound server's sources as capture devices, monitors included. Lookups ask the
 * server through one connection and convert the answer with toDevice, using the same id mapping as
 * PulseAudioCapture, so an id from here can be passed to its build(). An unreachable server gives
 * an empty list or no device.
 */
#include "platform/linux/PulseAudioDeviceList.h"

#include "platform/linux/PulseAudioCapture.h"

namespace velm {

namespace {
AudioDeviceInfo toDevice(const PulseSourceInfo& source)
{
    AudioDeviceInfo device;
    // Shifted by one: source index 4 becomes id 5, and index 0 becomes 1, leaving 0 free for
    // "default". The index belongs to the running server, whereas uniqueID below takes the
    // source's name.
    device.id = PulseAudioCapture::deviceIdOf(source.index);
    device.name = source.description.isEmpty() ? source.name : source.description;
    device.uniqueID = source.name;
    device.isBluetooth = source.isBluetooth;
    device.sampleRate = source.sampleRate;
    device.channels = source.channels;
    device.isMonitor = source.isMonitor;
    device.isBuiltIn = source.isBuiltIn;
    return device;
}
} // namespace

PulseAudioDeviceList::PulseAudioDeviceList()
    : m_connection(
          std::make_unique<PulseConnection>(QStringLiteral("Velmorandine devices"), PulseConnection::Loop::shared))
{
}

PulseAudioDeviceList::~PulseAudioDeviceList() = default;

std::vector<AudioDeviceInfo> PulseAudioDeviceList::devices()
{
    std::vector<AudioDeviceInfo> result;
    if (const auto sources = m_connection->sources()) {
        for (const auto& source : *sources)
            result.push_back(toDevice(source));
    }
    return result;
}

std::optional<AudioDeviceInfo> PulseAudioDeviceList::device(uint32_t id)
{
    // Id 0 names no particular source, and the mapping back would wrap 0 - 1 to the largest
    // uint32_t.
    if (id == 0)
        return std::nullopt;
    if (const auto source = m_connection->sourceByIndex(PulseAudioCapture::sourceIndexOf(id)))
        return toDevice(*source);
    return std::nullopt;
}

std::optional<uint32_t> PulseAudioDeviceList::defaultInputDevice()
{
    // The server resolves this special name itself, so the answer follows the current default.
    if (const auto source = m_connection->sourceByName(QStringLiteral("@DEFAULT_SOURCE@")))
        return PulseAudioCapture::deviceIdOf(source->index);
    return std::nullopt;
}

void PulseAudioDeviceList::setChangeListener(std::function<void()> listener)
{
    // A listener cleared connects nothing.
    PulseConnection::EventHandler handler;
    if (listener)
        handler = [listener = std::move(listener)](pa_subscription_event_type_t, uint32_t) { listener(); };
    // The server facility is included because a change of default source is reported there, not as
    // a source event.
    m_connection->subscribe(pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
                            std::move(handler));
}

} // namespace velm
