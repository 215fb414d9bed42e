/*
 * Holds the latest router values and emits a signal only when a value differs from the stored one.
 * follow feeds a monitor's values through the same setters, once directly and then on each monitor
 * signal. The muffle choice does not come from the monitor and has to be set separately.
 */
#include "ui/settings/general/TapMixerReadings.h"

#include "audio/TapMixerMonitor.h"

namespace velm {

void TapMixerReadings::setStatus(const TapMixerStatus& status)
{
    if (m_status == status)
        return;
    // Stored before the signal, so a slot that calls status() reads the new value.
    m_status = status;
    emit statusChanged();
}

void TapMixerReadings::setUnverifiedApps(const std::vector<UnverifiedAudioApp>& apps)
{
    if (m_unverifiedApps == apps)
        return;
    m_unverifiedApps = apps;
    emit unverifiedAppsChanged();
}

void TapMixerReadings::setReplayingMixer(std::optional<TapMixer> mixer)
{
    if (m_replayingMixer == mixer)
        return;
    m_replayingMixer = mixer;
    emit replayingMixerChanged();
}

void TapMixerReadings::setMuffleSelected(bool selected)
{
    if (m_muffleSelected == selected)
        return;
    m_muffleSelected = selected;
    emit muffleSelectedChanged();
}

void TapMixerReadings::follow(TapMixerMonitor& monitor)
{
    setStatus(monitor.status());
    setUnverifiedApps(monitor.unverifiedApps());
    setReplayingMixer(monitor.replayingMixer());
    // With this as context the connection ends when either object is destroyed, so the captured
    // monitor reference does not outlive it.
    connect(&monitor, &TapMixerMonitor::statusChanged, this, [this, &monitor] { setStatus(monitor.status()); });
    connect(&monitor, &TapMixerMonitor::unverifiedAppsChanged, this,
            [this, &monitor] { setUnverifiedApps(monitor.unverifiedApps()); });
    connect(&monitor, &TapMixerMonitor::replayingMixerChanged, this,
            [this, &monitor] { setReplayingMixer(monitor.replayingMixer()); });
}

QString TapMixerReadings::joinedNames(const std::vector<UnverifiedAudioApp>& apps)
{
    QStringList names;
    for (UnverifiedAudioApp app : apps) {
        // Names keep the order of apps; an app without an entry here is left out.
        for (const UnverifiedAudioAppInfo& info : unverifiedAudioApps()) {
            if (info.app == app)
                names << QString::fromUtf8(info.name);
        }
    }
    if (names.size() <= 1)
        return names.value(0);
    const QString last = names.takeLast();
    // The two-argument arg fills both places in one pass, so a "%2" inside a name stays plain
    // text.
    return tr("%1 and %2").arg(names.join(QStringLiteral(", ")), last);
}

} // namespace velm
