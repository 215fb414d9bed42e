#pragma once

#include "audio/TapMixer.h"

#include <QObject>

#include <optional>
#include <vector>

namespace velm {

class TapMixerMonitor;

/// What the Zuruve callout and its set-up read of the router watch: the
/// verdict, the tools never tested with muffling, the router that still
/// replays our sound, and whether muffling is chosen at all. Kept in step
/// with the running monitor by `follow`; tests and the gallery set the
/// values themselves. Main thread.
class TapMixerReadings : public QObject {
    Q_OBJECT
public:
    explicit TapMixerReadings(QObject* parent = nullptr) : QObject(parent) {}

    const TapMixerStatus& status() const { return m_status; }
    const std::vector<UnverifiedAudioApp>& unverifiedApps() const { return m_unverifiedApps; }
    std::optional<TapMixer> replayingMixer() const { return m_replayingMixer; }
    bool isMuffleSelected() const { return m_muffleSelected; }

    void setStatus(const TapMixerStatus& status);
    void setUnverifiedApps(const std::vector<UnverifiedAudioApp>& apps);
    void setReplayingMixer(std::optional<TapMixer> mixer);
    void setMuffleSelected(bool selected);

    /// Copies the monitor's values now and at each of its changes.
    void follow(TapMixerMonitor& monitor);

    /// "A", "A and B", "A, B and C".
    static QString joinedNames(const std::vector<UnverifiedAudioApp>& apps);

signals:
    void statusChanged();
    void unverifiedAppsChanged();
    void replayingMixerChanged();
    void muffleSelectedChanged();

private:
    TapMixerStatus m_status;
    std::vector<UnverifiedAudioApp> m_unverifiedApps;
    std::optional<TapMixer> m_replayingMixer;
    bool m_muffleSelected = false;
};

} // namespace velm
