#pragma once

#include "audio/MuffleTapBackend.h"
#include "audio/SystemAudioHardware.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace velm {

class AudioClients;
class MonitorReplay;
class OutputVolume;
class SoundServerSinks;

/// The muffle tap on the sound server: a null sink of our own takes every
/// other program's stream on the output, its monitor feeds the signal path,
/// and the result plays to the real output. What was moved is written to a
/// record before the first move, so a crashed run's streams find their way
/// back at the next launch.
class SoundServerMuffleTap final : public MuffleTapBackend {
public:
    struct Dependencies {
        OutputVolume* outputs = nullptr;
        SoundServerSinks* sinks = nullptr;
        AudioClients* clients = nullptr;
        SystemAudioHardware* hardware = nullptr;
        MonitorReplay* replay = nullptr;
        MuffleControlQueue* queue = nullptr; ///< where server events are handled
        std::function<bool()> mediaIsPlaying;
        QString recordPath; ///< Empty: nothing survives a crash.
    };
    struct OutputEvents {
        std::function<void()> defaultChanged;
        std::function<void()> sampleRateChanged;
        std::function<void()> wentAway;
    };

    static constexpr auto kSinkDescription = "Velmorandine Zuruve";

    explicit SoundServerMuffleTap(Dependencies dependencies);
    ~SoundServerMuffleTap() override;

    void setOutputEvents(OutputEvents events);
    /// Puts back the streams a crashed run left in its null sink and removes
    /// the record; how many were moved. Blocking.
    static int recoverAfterCrash(const QString& recordPath, SoundServerSinks& sinks, AudioClients& clients);

    std::optional<MuffleOutput> defaultOutput() override;
    std::optional<MuffleOutput> findOutput(const QString& name) override;
    bool otherInstanceIsRunning() override;
    bool otherProcessIsPlaying() override;
    bool mediaIsPlaying() override;
    std::variant<BuiltTap, ProcessorError> build(const MuffleOutput& output, const TapMixerStatus& status,
                                                 MuffleSignalPath& path) override;
    StartOutcome start(double timeoutSeconds) override;
    void stop() override;
    void teardown() override;
    void abandon() override;
    bool isRunning() override;
    std::optional<float> outputVolume(const QString& output) override;
    void setOutputVolume(const QString& output, float volume) override;

private:
    void listenToTheServer();
    void moveOtherStreams();
    void checkOutputs();
    void writeRecord() const;
    void removeRecord() const;

    Dependencies m_dependencies;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    OutputEvents m_events;
    bool m_listeningToTheServer = false;
    bool m_built = false;
    SystemAudioHardware::NullSink m_sink;
    QString m_outputName;
    TapMixerStatus m_status;
    std::vector<SystemAudioHardware::MovedStream> m_moved;
    QString m_lastDefaultOutput;
    double m_lastOutputRate = 0;
};

} // namespace velm
