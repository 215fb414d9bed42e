#pragma once

#include "audio/RecorderPorts.h"
#include "util/Error.h"

#include <QObject>
#include <QUuid>
#include <QVariant>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velm {

class NotificationCenter;
class OpusOggStreamEncoder;
class PcmBuffer;
class SafeAudioManager;
class SerialExecutor;
class UserDefaults;
class BackgroundTimer;
class InputVolume;

/// Failures of a recording start.
class RecorderError : public Error, public UserFacingError {
public:
    enum class Kind { deviceRecordPermissionNotGranted, couldNotAddAudioInput };
    explicit RecorderError(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    QString domain() const override { return QStringLiteral("RecorderError"); }
    int code() const override { return int(m_kind); }
    QString localizedDescription() const override;
    QString localizedMessage() const override;
    QString caseName() const;

private:
    Kind m_kind;
};

/// Records one dictation at a time from a tap on the capture engine: every
/// buffer goes to the chunk written into the session's file every flush
/// interval and at the stop, the optional Ogg Opus encoder, the live sinks,
/// bounded stores of recent audio, the level meter and the silent-microphone
/// watch. Lifecycle: main thread. Stores and sinks: any thread.
class Recorder : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        SafeAudioManager* engine = nullptr;
        RecorderSessionRegistry* sessions = nullptr;
        RecorderModeSource* modes = nullptr;
        RecorderAudioDevices* devices = nullptr;
        DisplaySleepGuard* displaySleep = nullptr;
        RecorderApplicationState* applicationState = nullptr;
        WaveFormState* waveForm = nullptr;
        SystemAudioHub* systemAudio = nullptr;
        UserDefaults* defaults = nullptr;
        NotificationCenter* notifications = nullptr;
        /// Raises the default input when a recording starts ("adjustInputVolume"); none: never.
        InputVolume* inputVolume = nullptr;
    };
    struct Config {
        double flushInterval = 15.0;     ///< seconds between timed flushes
        double waveFormInterval = 0.05;  ///< seconds between waveform updates
        double deviceQueryTimeout = 3.0; ///< seconds
    };
    /// A microphone start: the tap registration, shared by warm-up and claim.
    struct MicrophoneStart;
    using StartHandle = std::shared_ptr<MicrophoneStart>;
    using SampleSink = std::function<void(const std::vector<float>&)>;
    using MicrophoneCallback = std::function<void(const std::vector<float>&, const std::optional<PcmBuffer>&)>;

    /// The system audio not yet flushed is cut back to the last 15 s past 30 s.
    static constexpr size_t kFloatDataLimit = 480000;
    static constexpr size_t kFloatDataKept = 240000;
    static constexpr size_t kBufferDataLimit = 50;
    static constexpr size_t kBufferDataKept = 25;

    Recorder(Dependencies dependencies, Config config, QObject* parent = nullptr);
    explicit Recorder(Dependencies dependencies, QObject* parent = nullptr);
    ~Recorder() override;

    /// Starts the microphone (or returns the start already running).
    StartHandle prewarmMicrophone(bool claim);
    /// Throws RecorderError or the engine's AudioError.
    QCoro::Task<void> startRecording();
    /// Returns once every captured sample is handed to the session; the
    /// session writes them and then finishes its Ogg Opus stream on its own
    /// writer, after this returns.
    QCoro::Task<void> stopRecording();
    /// The process ends now and no event loop runs again: hands what was
    /// captured to the session and closes its file, blocking for at most
    /// `limit`. Main thread only.
    void closeAtOnce(std::chrono::milliseconds limit);
    /// Nothing further is written.
    QCoro::Task<void> cancelRecording();
    QCoro::Task<void> releaseMicrophone();
    QCoro::Task<void> releaseUnclaimedMicrophone(StartHandle start);
    /// The active device's learned start latency lies in 200...999 ms.
    QCoro::Task<bool> hasSlowMicrophoneStart();
    /// The "inputAudioDeviceUpdated" handler: the object is the picked
    /// device's unique ID, or nothing for the system default.
    QCoro::Task<void> handleInputDeviceChanged(QVariant uniqueID);
    QCoro::Task<void> startSystemAudioCapture();
    QCoro::Task<void> stopSystemAudioCapture();
    /// Clears the stores, then decodes the file into 16 kHz mono samples.
    QCoro::Task<std::vector<float>> readSamplesFromFile(QString path);

    /// Main thread.
    void setMicrophoneBufferCallback(MicrophoneCallback callback);
    void setSystemBufferCallback(SampleSink callback);
    void setMixedBufferCallback(SampleSink callback);
    std::optional<QUuid> micTapID() const { return m_micTapID; }

    /// Any thread. Setting hands the samples pending since the last flush
    /// to the new encoder or sink first.
    void setOpusStreamEncoder(std::shared_ptr<OpusOggStreamEncoder> encoder);
    std::shared_ptr<OpusOggStreamEncoder> takeOpusStreamEncoder();
    void setLiveSampleSink(SampleSink sink);
    void setLiveVocabSink(SampleSink sink);
    void setLiveLongFormSink(SampleSink sink);
    /// Samples the microphone delivered since this recording started.
    size_t microphoneSampleCount() const;
    /// Samples the microphone's unflushed chunk has room for: a flush
    /// interval's from the start, none after the stop.
    size_t microphoneChunkCapacity() const;
    size_t microphoneBufferCount() const;
    bool isInputLive() const;
    std::vector<float> systemFloatData() const;

private:
    struct Shared;
    QCoro::Task<void> runMicrophoneStart(StartHandle start);
    QCoro::Task<void> releaseMicTap(std::optional<QUuid> tap);
    QCoro::Task<std::optional<VLAudioDevice>> queryActiveDevice();
    QCoro::Task<void> showSilentMicWarning(bool warning);
    QCoro::Task<void> finishStop(std::shared_ptr<PlaybackSuppressionToken> playbackToken,
                                 std::optional<QUuid> systemTap);
    QCoro::Task<void> unsubscribeSystemAudio(QUuid id);
    /// Raises the default input to 100 % when the user asks for it and records from the system default.
    void raiseInputVolumeIfAsked();
    void startWavFileTimer(quint64 generation);
    void stopWavFileTimer();
    /// `final` also takes what a newer start moved aside for this generation.
    void flushChunk(quint64 generation, bool final, std::shared_ptr<RecorderSession> session,
                    std::function<void()> completion);
    void endPlaybackSuppression();
    /// Restores `token` once; drops it when it is still the current one.
    void endPlaybackSuppression(std::shared_ptr<PlaybackSuppressionToken> token);
    void resumeSilentMicWatch();
    void clearCallbacks();

    MicrophoneCallback m_microphoneBufferCallback;
    SampleSink m_systemBufferCallback;
    SampleSink m_mixedBufferCallback;
    Dependencies m_deps;
    Config m_config;
    std::shared_ptr<Shared> m_shared;
    std::optional<QUuid> m_micTapID;
    std::optional<QUuid> m_systemTapID;
    StartHandle m_microphoneStart;
    bool m_isMicrophoneClaimed = false;
    std::shared_ptr<PlaybackSuppressionToken> m_playbackSuppressionToken;
    std::unique_ptr<BackgroundTimer> m_wavFileTimer;
    quint64 m_silentWarningGeneration = 0;
    std::unique_ptr<SerialExecutor> m_startQueue;
    std::unique_ptr<SerialExecutor> m_decodeQueue;
    std::unique_ptr<SerialExecutor> m_flushQueue;       ///< Timed and final flushes, in order.
    std::unique_ptr<SerialExecutor> m_inputVolumeQueue; ///< The sound server's blocking volume calls.
};

} // namespace velm
