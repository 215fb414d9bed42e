#pragma once

#include "audio/RecorderPorts.h"
#include "shell/StatusMenuSources.h"

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

namespace velm {

class AudioDeviceList;
class MediaRemote;
class NotificationCenter;
class SerialExecutor;
class UserDefaults;

/// The sound server's capture devices for the recorder and the tray menu:
/// the chosen device ("selectedDeviceID", a device's unique id) when it is
/// present, else the default input. Device queries run on a worker of their
/// own, as the list may block; the menu reads the last answer. Other media
/// are paused over MPRIS while a dictation records, when the behaviour asks
/// for it. Main thread.
class PulseRecorderDevices final : public QObject, public RecorderAudioDevices, public StatusMenuAudioDevices {
    Q_OBJECT
public:
    static constexpr auto kSelectedDeviceKey = "selectedDeviceID";

    /// `media` may be null (nothing is paused); `meetingActive` tells when a meeting records.
    PulseRecorderDevices(AudioDeviceList& list, UserDefaults& defaults, NotificationCenter& bus, MediaRemote* media,
                         std::function<bool()> meetingActive, QObject* parent = nullptr);
    ~PulseRecorderDevices() override;

    /// Reads the devices again and posts "availableInputAudioDevicesUpdated" when they changed.
    QCoro::Task<void> refresh();

    // RecorderAudioDevices
    QCoro::Task<std::optional<VLAudioDevice>> activeInputDevice() override;
    QCoro::Task<std::optional<uint32_t>> defaultInputDevice() override;
    std::vector<VLAudioDevice> inputDevices() const override;
    std::shared_ptr<PlaybackSuppressionToken> beginPlaybackSuppression(PlaybackSuppression behavior) override;

    // StatusMenuAudioDevices
    QString selectedDeviceDisplayName() const override;
    std::vector<VLAudioDevice> audioInputDevices() const override { return inputDevices(); }
    QString selectedDeviceID() const override;
    std::optional<VLAudioDevice> defaultAudioInputDevice() const override;
    QString systemDefaultChoiceLabel() const override;
    QString audioDeviceSymbolName(const VLAudioDevice& device) const override;
    void selectDevice(const std::optional<VLAudioDevice>& device) override;

private:
    struct Snapshot {
        std::vector<VLAudioDevice> inputs;
        std::optional<uint32_t> defaultID;
    };
    QCoro::Task<Snapshot> query();
    void store(const Snapshot& snapshot);

    AudioDeviceList& m_list;
    UserDefaults& m_defaults;
    NotificationCenter& m_bus;
    MediaRemote* m_media;
    std::function<bool()> m_meetingActive;
    std::unique_ptr<SerialExecutor> m_worker;
    mutable std::mutex m_mutex;
    Snapshot m_snapshot;
};

} // namespace velm
