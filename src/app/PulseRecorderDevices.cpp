#include "app/PulseRecorderDevices.h"

#include "platform/AudioDeviceList.h"
#include "util/SerialExecutor.h"
#include "util/UserDefaults.h"

namespace velm {
namespace {

struct DeviceQuery {
    std::vector<VLAudioDevice> inputs;
    std::optional<uint32_t> defaultID;
};

} // namespace

PulseRecorderDevices::PulseRecorderDevices(AudioDeviceList& list, UserDefaults& defaults)
    : m_list(list), m_defaults(defaults), m_worker(std::make_unique<SerialExecutor>(QStringLiteral("audio-devices")))
{
}

PulseRecorderDevices::~PulseRecorderDevices() = default;

QCoro::Task<std::optional<VLAudioDevice>> PulseRecorderDevices::activeInputDevice()
{
    AudioDeviceList* list = &m_list;
    auto query = m_worker->run([list] {
        DeviceQuery result;
        for (const AudioDeviceInfo& device : list->devices()) {
            // Monitors of outputs are system audio, never the microphone.
            if (!device.isMonitor)
                result.inputs.push_back(VLAudioDevice{device.id, device.name, device.uniqueID});
        }
        result.defaultID = list->defaultInputDevice();
        return result;
    });
    const DeviceQuery result = co_await std::move(query);
    {
        std::lock_guard lock(m_mutex);
        m_devices = result.inputs;
    }
    const QString selected = m_defaults.stringValue(QString::fromLatin1(kSelectedDeviceKey));
    for (const VLAudioDevice& device : result.inputs) {
        if (!selected.isEmpty() && device.uniqueID == selected)
            co_return device;
    }
    for (const VLAudioDevice& device : result.inputs) {
        if (result.defaultID && device.id == *result.defaultID)
            co_return device;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<uint32_t>> PulseRecorderDevices::defaultInputDevice()
{
    AudioDeviceList* list = &m_list;
    auto query = m_worker->run([list] { return list->defaultInputDevice(); });
    co_return co_await std::move(query);
}

std::vector<VLAudioDevice> PulseRecorderDevices::inputDevices() const
{
    std::lock_guard lock(m_mutex);
    return m_devices;
}

std::shared_ptr<PlaybackSuppressionToken> PulseRecorderDevices::beginPlaybackSuppression(PlaybackSuppression)
{
    return nullptr;
}

} // namespace velm
