#pragma once

#include "audio/RecorderPorts.h"

#include <memory>
#include <mutex>

namespace velm {

class AudioDeviceList;
class SerialExecutor;
class UserDefaults;

/// The sound server's capture devices as the recorder asks for them: the
/// chosen device ("selectedDeviceID", a device's unique id) when it is
/// present, else the default input. Queries run on a worker of their own, as
/// the device list may block. Main thread.
class PulseRecorderDevices final : public RecorderAudioDevices {
public:
    static constexpr auto kSelectedDeviceKey = "selectedDeviceID";

    PulseRecorderDevices(AudioDeviceList& list, UserDefaults& defaults);
    ~PulseRecorderDevices() override;

    QCoro::Task<std::optional<VLAudioDevice>> activeInputDevice() override;
    QCoro::Task<std::optional<uint32_t>> defaultInputDevice() override;
    /// The devices of the last query (the list is refreshed by every query).
    std::vector<VLAudioDevice> inputDevices() const override;
    /// Pausing other media belongs to the media service; nothing is suppressed here.
    std::shared_ptr<PlaybackSuppressionToken> beginPlaybackSuppression(PlaybackSuppression behavior) override;

private:
    AudioDeviceList& m_list;
    UserDefaults& m_defaults;
    std::unique_ptr<SerialExecutor> m_worker;
    mutable std::mutex m_mutex;
    std::vector<VLAudioDevice> m_devices;
};

} // namespace velm
