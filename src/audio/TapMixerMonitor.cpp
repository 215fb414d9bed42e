/*
 * Keeps the router status current and tells listeners when it changes. Application, process and
 * settings events lead to a refresh, which takes the detected status, refines it by listening for
 * a router that replays our sound, then reports and publishes the result. Verdicts arrive by
 * callback and can cause another refresh; after a missing or positive one the pauses grow. One
 * pending timer serves all delayed refreshes, and timer and verdict callbacks check a lifetime
 * token before they touch the object.
 */
#include "TapMixerMonitor.h"

#include "audio/TapMixerDetection.h"
#include "util/Logger.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velm {

namespace {

constexpr double kCoalesceSeconds = 0.3;
constexpr double kDistantPast = -std::numeric_limits<double>::infinity();

} // namespace

TapMixerMonitor::TapMixerMonitor(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{
    // Minus infinity lets the first check start at once, as no time lies before it.
    m_nextListen = kDistantPast;
    const auto settingsChanged = [this](const QString&) {
        // A replaced or removed file is watched again at the next refresh.
        scheduleRefresh(kCoalesceSeconds);
    };
    connect(&m_settingsWatcher, &QFileSystemWatcher::fileChanged, this, settingsChanged);
    connect(&m_settingsWatcher, &QFileSystemWatcher::directoryChanged, this, settingsChanged);
}

// Tries 1 to 4 wait 2 s, then the pause doubles: 4 s at try 5, 8 s at 6, 32 s at 8; the 64 s of
// try 9 are capped to 60.
double TapMixerMonitor::backOffSeconds(int tries)
{
    if (tries <= 4)
        return 2;
    return std::min(std::pow(2.0, tries - 3), 60.0);
}

void TapMixerMonitor::startWatching()
{
    m_watching = true;
    watchSettings();
    refresh();
}

void TapMixerMonitor::stopWatching()
{
    // Cleared first: publish then shows the empty status, and a verdict still under way is
    // discarded.
    m_watching = false;
    const QStringList watched = m_settingsWatcher.files() + m_settingsWatcher.directories();
    if (!watched.isEmpty())
        m_settingsWatcher.removePaths(watched);
    if (m_pendingRefresh) {
        m_pendingRefresh->cancel();
        m_pendingRefresh.reset();
    }
    m_detectedUnverified.clear();
    m_heardPIDs.clear();
    m_listeningFor.clear();
    m_heardReplaying = false;
    m_awaitingHearing = false;
    publish();
}

void TapMixerMonitor::watchSettings()
{
    for (const TapMixerInfo& info : tapMixers()) {
        if (!tapMixerSupportsAutoSetup(info.mixer))
            continue;
        QString path = m_dependencies.detection->settingsPath(info.mixer);
        if (info.mixer == TapMixer::fineTune)
            path = QFileInfo(path).path(); // the folder: the file is replaced on every save
        // A replaced file can drop out of the watcher and a missing one cannot be added, so each
        // refresh tries again.
        if (QFileInfo::exists(path) && !m_settingsWatcher.files().contains(path) &&
            !m_settingsWatcher.directories().contains(path))
            m_settingsWatcher.addPath(path);
    }
}

void TapMixerMonitor::refresh()
{
    if (!m_watching)
        return;
    const TapMixerStatus status = resolve(m_dependencies.detection->detectStatus());
    m_detectedUnverified = m_dependencies.detection->runningUnverifiedApps();
    watchSettings();
    // Publishes even without a new status, since the unverified apps or m_awaitingHearing may have
    // changed.
    if (status == m_reportedStatus) {
        publish();
        return;
    }
    logMessage(QStringLiteral("[SystemAudio] tap mixer status: ") + status.text());
    m_reportedStatus = status;
    if (m_dependencies.reportStatus)
        m_dependencies.reportStatus(status);
    publish();
}

// Turns chained into a conflict once the router was heard replaying us. For ids {12, 40} not heard
// yet it starts a check if it can and returns chained without ids; after a false verdict for {12,
// 40} the detected status is returned as it is, after a true one a conflict.
TapMixerStatus TapMixerMonitor::resolve(const TapMixerStatus& detected)
{
    const auto forget = [this] {
        m_heardPIDs.clear();
        m_heardReplaying = false;
        m_listeningFor.clear();
        m_awaitingHearing = false;
    };
    if (detected.kind != TapMixerStatus::Kind::chained) {
        forget();
        return detected;
    }
    if (detected.processIDs.empty()) {
        m_awaitingHearing = false;
        return detected;
    }
    const std::optional<TapMixer> mixer = m_dependencies.detection->firstRunningMixer();
    if (!mixer) {
        forget();
        return detected;
    }
    const std::vector<int32_t>& ids = detected.processIDs;
    m_awaitingHearing = ids != m_heardPIDs;
    if (ids == m_heardPIDs && !m_heardReplaying)
        return detected;
    // A new set of processes starts with no failed tries and no pause.
    if (ids != m_listeningFor) {
        m_listeningFor = ids;
        m_unheardTries = 0;
        m_nextListen = kDistantPast;
    }
    const bool granted = !m_dependencies.permission || m_dependencies.permission() == PermissionStatus::granted;
    if (!m_listening && granted) {
        const double now = m_dependencies.timing->now();
        if (now < m_nextListen) {
            if (m_awaitingHearing || m_heardReplaying)
                scheduleRefresh(m_nextListen - now);
        } else {
            const bool playing =
                m_dependencies.processIsPlaying && std::any_of(ids.begin(), ids.end(), m_dependencies.processIsPlaying);
            if (playing && m_dependencies.replayCheck) {
                // Set before the call, so a verdict delivered within listen is not overwritten.
                m_listening = true;
                std::weak_ptr<int> alive = m_lifetime;
                m_dependencies.replayCheck->listen(
                    ids, [this, alive](TapMixerReplayCheck::Verdict verdict, std::vector<int32_t> heard) {
                        if (alive.lock())
                            verdictArrived(verdict, heard);
                    });
            } else {
                backOff();
            }
        }
    }
    // An earlier true verdict for the same processes stands while it is checked again.
    return ids == m_heardPIDs ? TapMixerStatus::conflict(*mixer) : TapMixerStatus::chained({});
}

void TapMixerMonitor::verdictArrived(TapMixerReplayCheck::Verdict verdict, const std::vector<int32_t>& processIDs)
{
    // Cleared before the watching test; otherwise a verdict that comes after stopWatching would
    // block later checks.
    m_listening = false;
    if (!m_watching)
        return;
    if (!verdict) {
        backOff();
        return;
    }
    logMessage(QStringLiteral("[SystemAudio] tap mixer replays Velmorandine: ") +
               (*verdict ? QStringLiteral("true") : QStringLiteral("false")));
    // Kept with the ids that were heard: if the processes changed meanwhile, the next scan no
    // longer matches and needs a new check.
    m_heardPIDs = processIDs;
    m_heardReplaying = *verdict;
    // backOff sets the next listening time before refresh runs, so refresh does not listen again
    // at once.
    if (*verdict)
        backOff(); // checked again later, with growing pauses
    else
        m_unheardTries = 0;
    refresh();
}

void TapMixerMonitor::backOff()
{
    ++m_unheardTries;
    const double delay = backOffSeconds(m_unheardTries);
    m_nextListen = m_dependencies.timing->now() + delay;
    scheduleRefresh(delay);
}

void TapMixerMonitor::scheduleRefresh(double seconds)
{
    // The newest request wins. A 0.3 s refresh that replaces a 60 s pause loses nothing, because
    // resolve then schedules the 59.7 s that remain.
    if (m_pendingRefresh)
        m_pendingRefresh->cancel();
    std::weak_ptr<int> alive = m_lifetime;
    m_pendingRefresh = m_dependencies.timing->after(seconds, [this, alive] {
        if (!alive.lock())
            return;
        // Reset before refresh, which may schedule a new timer that a later reset would lose.
        m_pendingRefresh.reset();
        refresh();
    });
}

void TapMixerMonitor::listenNow()
{
    if (!m_watching || !m_awaitingHearing || m_listening)
        return;
    // Lifts the pause, so the refresh may listen now instead of waiting out the back-off.
    m_nextListen = kDistantPast;
    refresh();
}

void TapMixerMonitor::watchedApplicationsChanged()
{
    refresh();
    scheduleRefresh(kCoalesceSeconds);
}

void TapMixerMonitor::processListChanged()
{
    if (m_reportedStatus.kind == TapMixerStatus::Kind::chained)
        scheduleRefresh(kCoalesceSeconds);
}

void TapMixerMonitor::publish()
{
    TapMixerStatus shown;
    std::optional<TapMixer> replaying;
    if (m_watching) {
        // While a verdict is awaited, the status shown before stays, so listeners do not see the
        // interim chained state.
        shown = m_awaitingHearing ? m_status : m_reportedStatus;
        if (m_heardReplaying && m_reportedStatus.kind == TapMixerStatus::Kind::conflict)
            replaying = m_reportedStatus.mixer;
    }
    if (replaying != m_replayingMixer) {
        // Stored before the signal, so a slot that reads the value gets the new one.
        m_replayingMixer = replaying;
        emit replayingMixerChanged();
    }
    if (!(shown == m_status)) {
        m_status = shown;
        emit statusChanged();
    }
    if (m_detectedUnverified != m_unverifiedApps) {
        m_unverifiedApps = m_detectedUnverified;
        emit unverifiedAppsChanged();
    }
}

} // namespace velm
