#pragma once

#include "audio/RecordingState.h"

#include "modes/PlaybackSuppression.h"

#include "audio/RecordingAudioFormat.h"

#include <QCoroTask>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What the dictation recorder needs of its neighbours (recording sessions,
// modes, devices, power, application state, system audio), as small
// interfaces the composition root fills in and tests fake.

namespace velm {

/// Undoes one playback suppression; the holder restores it at most once.
struct PlaybackSuppressionToken {
    std::function<void()> onRestore;
    bool isRestored = false;
};

/// An input device offered to the user.
struct VLAudioDevice {
    uint32_t id = 0;
    QString name;
    QString uniqueID;
};

/// The warning the recording views show for a silent microphone.
struct SilentMicWarning {
    enum class Source { dictation, meeting };
    QString deviceName;
    Source source = Source::dictation;
    bool operator==(const SilentMicWarning&) const = default;
};

/// The folder and files of one dictation. Writes run on the session's own
/// serial writer, in call order; completions run there too. Any thread.
class RecorderSession {
public:
    virtual ~RecorderSession() = default;
    virtual RecordingAudioFormat audioFormat() const = 0;
    virtual void appendOggSamples(std::vector<float> samples, std::function<void()> completion) = 0;
    virtual void appendWavSamples(std::vector<float> samples, std::function<void()> completion) = 0;
    /// Always calls `completion`, also when finishing failed (logged).
    virtual void finishOpusStream(std::function<void()> completion) = 0;
};

/// The dictation in progress and the microphone gate the meeting reads. Any thread.
class RecorderSessionRegistry {
public:
    virtual ~RecorderSessionRegistry() = default;
    virtual std::shared_ptr<RecorderSession> dictation() const = 0;
    virtual void setDictationMicActive(bool active) = 0;
};

/// The active mode's audio wishes. Any thread.
class RecorderModeSource {
public:
    virtual ~RecorderModeSource() = default;
    virtual bool useSystemAudio() const = 0;
    virtual std::optional<PlaybackSuppression> playbackBehavior() const = 0;
    /// The "defaultPlaybackBehavior" setting as stored (raw value text).
    virtual QString defaultPlaybackBehavior() const = 0;
};

/// The device manager as the recorder uses it. Main thread.
class RecorderAudioDevices {
public:
    virtual ~RecorderAudioDevices() = default;
    virtual QCoro::Task<std::optional<VLAudioDevice>> activeInputDevice() = 0;
    virtual QCoro::Task<std::optional<uint32_t>> defaultInputDevice() = 0;
    virtual std::vector<VLAudioDevice> inputDevices() const = 0;
    /// None for keepPlaying and while a meeting records.
    virtual std::shared_ptr<PlaybackSuppressionToken> beginPlaybackSuppression(PlaybackSuppression behavior) = 0;
};

/// Keeps the display awake while recording. Main thread.
class DisplaySleepGuard {
public:
    virtual ~DisplaySleepGuard() = default;
    virtual void preventDisplaySleep() = 0;
    virtual void allowDisplaySleep() = 0;
};

/// Application state the recorder reads and writes. Main thread.
class RecorderApplicationState {
public:
    virtual ~RecorderApplicationState() = default;
    virtual RecordingState recordingState() const = 0;
    virtual void setPendingSilentMicWarning(std::optional<SilentMicWarning> warning) = 0;
};

/// The live waveform. `isShown` any thread; `setWaveForm` main thread.
class WaveFormState {
public:
    virtual ~WaveFormState() = default;
    virtual bool isShown() const = 0; ///< A waveform is visible or onboarding consumes levels.
    virtual void setWaveForm(std::vector<int> levels) = 0;
};

/// The process-wide system-audio source. Buffers are mono float at 16000 Hz,
/// delivered on the hub's own thread. Main thread.
class SystemAudioHub {
public:
    virtual ~SystemAudioHub() = default;
    virtual QCoro::Task<QUuid> subscribe(std::function<void(const std::vector<float>&)> onBuffer) = 0;
    virtual QCoro::Task<void> unsubscribe(QUuid id) = 0;
};

} // namespace velm
