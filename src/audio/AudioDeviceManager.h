#pragma once

#include "audio/AudioDevicePreferences.h"
#include "audio/InputDeviceExclusions.h"
#include "audio/RecorderPorts.h"
#include "platform/AudioDeviceList.h"

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace velm {

class MediaRemote;
class NotificationCenter;
class OutputVolume;
class PlaybackSuppressor;
class SerialExecutor;
class SystemAudioProcessor;
class UserDefaults;

/// True for the names the computer's own microphone goes by on laptops.
bool isBuiltInMacBookMicrophone(const QString& name);
/// The symbol the views draw for an input device.
QString audioDeviceSymbolName(const QString& name, const QString& uniqueID);

/// The machine's input devices as the program sees them: the list without
/// excluded devices and without outputs' monitors, the user's choice (a
/// fixed device or the system default), exclusions, manual-choice counts,
/// priority devices chosen when they connect, the closed-lid rule, the
/// fallback when the chosen device leaves, and the device the recorder opens.
///
/// The sound server is asked on a worker of its own (its queries may block);
/// the answers are applied on the main thread, where all state lives.
class AudioDeviceManager final : public QObject, public RecorderAudioDevices, public InputDeviceExclusions {
    Q_OBJECT
public:
    /// Asks the user about the closed-lid choice; calls back with true for
    /// "Use Anyway", false for "Choose Another".
    using ClosedLidPrompt = std::function<void(const VLAudioDevice& device, std::function<void(bool useAnyway)>)>;

    struct Dependencies {
        AudioDeviceList* devices = nullptr;
        UserDefaults* defaults = nullptr;
        NotificationCenter* notifications = nullptr;
        MediaRemote* media = nullptr;         ///< May be null: nothing is paused.
        std::function<bool()> meetingActive;  ///< May be empty.
        std::function<bool()> lidClosed;      ///< May be empty: the lid is open.
        ClosedLidPrompt closedLidPrompt;      ///< May be empty: the built-in choice is kept as asked.
        OutputVolume* outputVolume = nullptr; ///< May be null: the output is never lowered or muted.
        /// Where the volume to restore is kept while the output is lowered;
        /// one left by an earlier run is applied at construction.
        QString playbackRestoreRecordPath;
        /// The muffle processor, made on first use; empty or null: muffle lowers the volume.
        std::function<SystemAudioProcessor*()> muffle;
        /// A denied capture permission turns the stored muffle choice into "duck". Main thread.
        std::function<void()> demoteMuffle;
        /// Tests replace the waits between fade steps and the later callbacks.
        std::function<void(double seconds)> fadeSleep;
        std::function<void(double seconds, std::function<void()> job)> fadeSchedule;
    };

    /// Always excluded, whatever the user chose.
    static const std::set<QString>& builtInExclusions();
    static constexpr auto kOwnDevicePrefix = "com.brasquelin.velmorandine.muffle.";

    explicit AudioDeviceManager(Dependencies dependencies, QObject* parent = nullptr);
    ~AudioDeviceManager() override;

    /// Reads the devices again and applies the answer; completes when applied.
    QCoro::Task<void> refresh();

    QString audioInputDevicesUpdatedStamp() const { return m_stamp; }
    std::vector<ExcludedDevice> userExcludedDevices() const override;
    std::set<QString> priorityDeviceUIDs() const override;

    void selectDevice(const QString& uniqueID);
    void storeSelection(const std::optional<VLAudioDevice>& device);
    void autoSelectDevice(const std::optional<VLAudioDevice>& device);
    void excludeDevice(const QString& uniqueID, const QString& name) override;
    void includeDevice(const QString& uniqueID) override;
    void addPriorityDevice(const QString& uniqueID) override;
    void removePriorityDevice(const QString& uniqueID) override;
    /// The lid was opened or closed.
    void lidStateChanged(bool closed);
    /// The lid's state and the closed-lid question, where they become known
    /// after construction.
    void setLidSource(std::function<bool()> lidClosed, ClosedLidPrompt closedLidPrompt);

    /// The device the recorder opens, from the last answer of the server.
    std::optional<VLAudioDevice> recordingInputDevice() const;
    QString defaultDeviceDisplayName() const;

    // RecorderAudioDevices
    QCoro::Task<std::optional<VLAudioDevice>> activeInputDevice() override;
    QCoro::Task<std::optional<uint32_t>> defaultInputDevice() override;
    std::vector<VLAudioDevice> inputDevices() const override;
    std::shared_ptr<PlaybackSuppressionToken> beginPlaybackSuppression(PlaybackSuppression behavior) override;

    /// A meeting started while a dictation runs: its suppression ends now.
    void liftPlaybackSuppressionForMeeting();
    /// Blocks until queued volume fades have run (tests).
    void waitForPlaybackFades();

    // The device choices as the menus read them (the shell's AudioDeviceManagerMenuDevices).
    QString selectedDeviceDisplayName() const;
    std::vector<VLAudioDevice> audioInputDevices() const { return inputDevices(); }
    /// Empty: the system default is chosen.
    QString selectedDeviceID() const;
    std::optional<VLAudioDevice> defaultAudioInputDevice() const;
    QString systemDefaultChoiceLabel() const { return defaultDeviceDisplayName(); }
    QString audioDeviceSymbolName(const VLAudioDevice& device) const;
    /// None: the system default.
    void selectDevice(const std::optional<VLAudioDevice>& device);

signals:
    /// The offered devices, the choice, the exclusions or the priority
    /// devices changed: device menus read them again.
    void deviceChoicesChanged();

private:
    /// Engages the muffle for a recording; what undoes it.
    std::function<void()> engageMuffle(SystemAudioProcessor& muffle,
                                       const std::shared_ptr<PlaybackSuppressionToken>& token);
    /// One answer of the server: every capture device but outputs' monitors.
    struct Snapshot {
        std::vector<AudioDeviceInfo> devices;
        std::optional<AudioDeviceInfo> defaultDevice;
    };
    QCoro::Task<Snapshot> query();
    void apply(const Snapshot& snapshot);

    std::set<QString> excludedSet() const;
    bool isBuiltIn(const VLAudioDevice& device) const;
    bool isLidClosed() const;
    void refreshInputDevices();
    void resetSelectionIfMissing();
    void validateSelectedDevice();
    void selectFallbackDevice();
    std::optional<VLAudioDevice> effectiveDefaultInputDevice() const;
    std::optional<VLAudioDevice> mostRecentPriorityDevice() const;
    bool autoSelectPriorityDevice(const std::vector<AudioDeviceInfo>& added);
    void autoSelectByCount(const std::vector<AudioDeviceInfo>& added);
    void updateDefault();
    void postSelection();

    Dependencies m_deps;
    AudioDevicePreferences m_preferences;
    std::unique_ptr<SerialExecutor> m_worker;
    Snapshot m_snapshot;
    bool m_firstAnswer = true;
    QString m_stamp;
    std::optional<VLAudioDevice> m_default;
    bool m_promptShown = false;
    mutable std::mutex m_mutex; // guards m_inputs, which the recorder may read off the main thread
    std::vector<VLAudioDevice> m_inputs;
    std::unique_ptr<PlaybackSuppressor> m_suppressor;
    std::weak_ptr<PlaybackSuppressionToken> m_activeSuppression;
};

} // namespace velm
