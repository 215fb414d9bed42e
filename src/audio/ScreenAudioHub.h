#pragma once

#include "audio/AudioTapHub.h"
#include "audio/RecorderPorts.h"
#include "audio/SystemAudioSource.h"
#include "platform/SystemAudioPermissionProvider.h"

#include <QObject>

#include <map>
#include <memory>

namespace velm {

/// The one capture of what the computer plays, shared by every consumer:
/// at most one source at a time, started with the first consumer and stopped
/// with the last, every buffer handed to each consumer on the source's
/// thread. A tap of the other programs' sound is preferred; the output's
/// monitor takes over when the tap cannot run. A source that dies is
/// restarted after 1, 2 and 4 seconds, then every 5 seconds.
/// Main thread; operations interleave only where they await a source.
class ScreenAudioHub final : public QObject, public SystemAudioHub {
    Q_OBJECT
public:
    using StateListener = SystemAudioSource::StateHandler;

    struct Dependencies {
        /// A new source for every start.
        std::function<std::unique_ptr<SystemAudioSource>(SystemAudioSourceKind)> makeSource;
        bool tapSupported = true;
        /// Empty: granted.
        std::function<PermissionStatus()> permissionStatus;
        /// May be empty.
        std::function<void()> requestPermission;
        std::vector<double> restartDelaysSeconds{1, 2, 4};
        double steadyRestartDelaySeconds = 5;
        /// Runs `job` on this thread after `seconds`; empty: a timer. Tests
        /// drive the waits themselves.
        std::function<void(double seconds, std::function<void()> job)> schedule;
    };

    explicit ScreenAudioHub(Dependencies dependencies, QObject* parent = nullptr);
    ~ScreenAudioHub() override;

    /// Returns once any start it caused has finished; never fails.
    QCoro::Task<QUuid> subscribe(std::function<void(const std::vector<float>&)> onBuffer) override;
    /// `onState` (may be empty) hears (true, none) at once when a source is
    /// there, then every change of the stream.
    QCoro::Task<QUuid> subscribe(std::function<void(const std::vector<float>&)> onBuffer, StateListener onState);
    /// As subscribe, with each block's capture time (SystemAudioSource::BufferHandler).
    QCoro::Task<QUuid> subscribeTimed(SystemAudioSource::BufferHandler onBuffer, StateListener onState);
    QCoro::Task<void> unsubscribe(QUuid id) override;
    /// Replaces the running source; `reason` is only logged. Nothing while a
    /// restart is pending, without a source or without consumers.
    QCoro::Task<void> restart(QString reason);

    std::optional<SystemAudioSourceKind> sourceKind() const { return m_recorderKind; }
    int restartAttempt() const { return m_restartAttempt; }
    bool isRestartPending() const { return m_restartPending; }

private:
    QCoro::Task<void> startSource();
    void handleStreamState(const SystemAudioSource* source, bool isRunning, const std::optional<QString>& reason);
    void scheduleRestart();
    void startPermissionWatch();
    void pollPermissionLater(int watch);
    void pollPermission(int watch);
    void later(double seconds, std::function<void()> job);

    Dependencies m_deps;
    /// Shared with the sources' threads, which may outlive a source's removal briefly.
    struct Block {
        std::vector<float> samples;
        double capturedAt = 0;
    };
    std::shared_ptr<AudioTapHub<Block>> m_taps = std::make_shared<AudioTapHub<Block>>();
    std::shared_ptr<SystemAudioSource> m_recorder;
    std::optional<SystemAudioSourceKind> m_recorderKind;
    std::map<QUuid, StateListener> m_stateListeners;
    int m_restartAttempt = 0;
    int m_restartSerial = 0; ///< A pending restart runs only while this is unchanged.
    bool m_restartPending = false;
    bool m_tapUnavailable = false;
    int m_watchSerial = 0;
    bool m_permissionWatch = false;
    bool m_tapEverStarted = false;
    int m_tapRebuildFailures = 0;
};

} // namespace velm
