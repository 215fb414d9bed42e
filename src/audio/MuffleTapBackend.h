#pragma once

#include "audio/TapMixer.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace velm {

class MuffleSignalPath;

/// Why the muffle processor cannot run; the caller then lowers the volume instead.
struct ProcessorError {
    enum class Kind {
        soundServer,
        tapMixer,
        noDefaultOutput,
        noAudio,
        coolingDown,
        outputNotAlive,
        unstableOutput,
        permissionDenied,
        otherInstance
    };
    Kind kind = Kind::soundServer;
    QString call;       ///< soundServer: the request that failed
    int32_t status = 0; ///< soundServer: its status
    QString detail;     ///< tapMixer: what the router did

    static ProcessorError soundServer(QString call, int32_t status);
    static ProcessorError tapMixer(QString detail);
    static ProcessorError of(Kind kind);
    QString description() const;
    bool operator==(const ProcessorError&) const = default;
};

/// An output of the sound server as the processor follows it.
struct MuffleOutput {
    QString name;
    bool bluetooth = false;
    double sampleRate = 0;
    bool alive = true;
    /// A Bluetooth headset in its hands-free profile.
    bool isHandsFree() const { return bluetooth && sampleRate > 0 && sampleRate < 44100; }
};

/// What a build made.
struct BuiltTap {
    double sampleRate = 0;
    int inputBuffers = 1;       ///< buffers the render callback receives
    int deviceInputStreams = 0; ///< of those, the output device's own inputs ahead of the tap
};

/// The sound-server side of the muffle processor: a silent output that takes
/// the other programs' streams, whose sound the signal path renders to the
/// real output. Calls block on the server: the processor makes them on its
/// control queue only.
class MuffleTapBackend {
public:
    struct StartOutcome {
        enum class Result { started, failed, timedOut };
        Result result = Result::started;
        int32_t status = 0;
    };

    virtual ~MuffleTapBackend() = default;

    virtual std::optional<MuffleOutput> defaultOutput() = 0;
    virtual std::optional<MuffleOutput> findOutput(const QString& name) = 0;
    virtual bool otherInstanceIsRunning() = 0;
    virtual bool otherProcessIsPlaying() = 0;
    virtual bool mediaIsPlaying() = 0;

    /// Builds the tap for `status` on `output`, stopped; the render thread
    /// will run `path`. Leaves nothing behind when it fails.
    virtual std::variant<BuiltTap, ProcessorError> build(const MuffleOutput& output, const TapMixerStatus& status,
                                                         MuffleSignalPath& path) = 0;
    /// Starts rendering, waiting at most `timeoutSeconds`.
    virtual StartOutcome start(double timeoutSeconds) = 0;
    virtual void stop() = 0;
    /// Removes what the build made, putting the moved streams back.
    virtual void teardown() = 0;
    /// Forgets a tap whose start never returned; it is removed once that start ends.
    virtual void abandon() = 0;
    /// The tap reports itself running even without recent callbacks.
    virtual bool isRunning() = 0;

    virtual std::optional<float> outputVolume(const QString& output) = 0;
    virtual void setOutputVolume(const QString& output, float volume) = 0;
};

/// The processor's control queue: one thread of work, its time and timers.
class MuffleControlQueue {
public:
    class Pending {
    public:
        virtual ~Pending() = default;
        virtual void cancel() = 0;
    };

    virtual ~MuffleControlQueue() = default;
    /// Seconds of a monotonic clock.
    virtual double now() = 0;
    virtual void post(std::function<void()> work) = 0;
    virtual std::shared_ptr<Pending> after(double seconds, std::function<void()> work) = 0;
    /// Runs a blocking query away from the queue; it posts its answer back itself.
    virtual void runElsewhere(std::function<void()> work) = 0;
    /// Runs `work` on the queue and returns when it has run, so that nothing
    /// else of the queue runs at the same time (shutdown).
    virtual void runAndWait(const std::function<void()>& work) = 0;
};

} // namespace velm
