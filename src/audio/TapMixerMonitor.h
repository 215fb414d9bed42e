#pragma once

#include "audio/MuffleTapBackend.h"
#include "audio/TapMixer.h"
#include "audio/TapMixerReplayCheck.h"
#include "audio/TapMixerWatch.h"
#include "platform/SystemAudioPermissionProvider.h"

#include <QFileSystemWatcher>
#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace velm {

class TapMixerDetection;

/// Watches for audio routers while muffle is selected: whether the processor
/// can run after them ("chained") or collides with them ("conflict"), with a
/// replay experiment for routers that claim to leave us alone. Publishes the
/// verdict for the views and hands each change to the processor. Main thread.
class TapMixerMonitor final : public QObject, public TapMixerWatch {
    Q_OBJECT
public:
    struct Dependencies {
        TapMixerDetection* detection = nullptr;
        TapMixerReplayCheck* replayCheck = nullptr;
        MuffleControlQueue* timing = nullptr; ///< main-thread time and timers
        std::function<PermissionStatus()> permission;
        std::function<bool(int32_t processID)> processIsPlaying;
        std::function<void(const TapMixerStatus&)> reportStatus; ///< to the processor
    };

    explicit TapMixerMonitor(Dependencies dependencies, QObject* parent = nullptr);

    // TapMixerWatch
    bool isWatching() const override { return m_watching; }
    bool isAwaitingHearing() const override { return m_awaitingHearing; }
    bool isListening() const override { return m_listening; }
    void startWatching() override;
    void stopWatching() override;
    void refresh() override;
    /// A replay check should run now if one is waiting.
    void listenNow();

    /// A router or an unverified tool started or quit.
    void watchedApplicationsChanged();
    /// The sound server's list of playing programs changed.
    void processListChanged();

    const TapMixerStatus& status() const { return m_status; }
    const std::vector<UnverifiedAudioApp>& unverifiedApps() const { return m_unverifiedApps; }
    std::optional<TapMixer> replayingMixer() const { return m_replayingMixer; }
    const TapMixerStatus& reportedStatus() const { return m_reportedStatus; }

    /// 2 s for the first four tries, then 4, 8, 16, 32 and 60 s at most.
    static double backOffSeconds(int tries);

signals:
    void statusChanged();
    void unverifiedAppsChanged();
    void replayingMixerChanged();

private:
    TapMixerStatus resolve(const TapMixerStatus& detected);
    void publish();
    void scheduleRefresh(double seconds);
    void backOff();
    void verdictArrived(TapMixerReplayCheck::Verdict verdict, const std::vector<int32_t>& processIDs);
    void watchSettings();

    Dependencies m_dependencies;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    TapMixerStatus m_status;
    std::vector<UnverifiedAudioApp> m_unverifiedApps;
    std::optional<TapMixer> m_replayingMixer;
    QFileSystemWatcher m_settingsWatcher;
    std::shared_ptr<MuffleControlQueue::Pending> m_pendingRefresh;
    TapMixerStatus m_reportedStatus;
    TapMixerStatus m_current; ///< the last resolved status
    std::vector<UnverifiedAudioApp> m_detectedUnverified;
    std::vector<int32_t> m_heardPIDs;
    bool m_heardReplaying = false;
    double m_nextListen = -1e300;
    std::vector<int32_t> m_listeningFor;
    int m_unheardTries = 0;
    bool m_listening = false;
    bool m_awaitingHearing = false;
    bool m_watching = false;
};

} // namespace velm
