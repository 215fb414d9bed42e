/*
 * Keeps the router watch, the capture permission and the processor callbacks in step with the
 * selected playback behaviour. After startWatching(), a setting or mode change queues an
 * evaluation on the event loop, which reads the current choice afresh instead of relying on what
 * the change reported. The last selection is remembered so that the user is prompted only when
 * muffle has just been chosen.
 */
#include "MuffleSelection.h"

#include "audio/SystemAudioPermission.h"
#include "audio/TapMixerWatch.h"
#include "modes/ModeManager.h"
#include "modes/PlaybackSuppression.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QTimer>

namespace velm {

MuffleSelection::MuffleSelection(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{
}

bool MuffleSelection::isMuffleSelected() const
{
    if (!m_dependencies.modes)
        return false;
    const Mode mode = m_dependencies.modes->activeMode();
    // The mode's own choice wins in both directions: a mode set to duck gives false even when the
    // default is muffle.
    if (mode.playbackBehavior)
        return *mode.playbackBehavior == PlaybackSuppression::muffle;
    return parsePlaybackSuppression(m_dependencies.modes->defaultPlaybackBehaviorRaw()) == PlaybackSuppression::muffle;
}

void MuffleSelection::demoteMuffleToLower()
{
    ModeManager* modes = m_dependencies.modes;
    if (!modes)
        return;
    const QString muffle = playbackSuppressionRaw(PlaybackSuppression::muffle);
    if (modes->defaultPlaybackBehaviorRaw() == muffle) {
        modes->setDefaultPlaybackBehaviorRaw(playbackSuppressionRaw(PlaybackSuppression::duck));
        logMessage("[SystemAudio] permission off; default playback switched from Zuruve to Lower");
    }
    // Handled apart from the default because either one can select muffle. Other modes keep their
    // stored choice.
    Mode mode = modes->activeMode();
    // An empty choice does not equal muffle, so a mode that follows the default is not given a
    // choice of its own.
    if (mode.playbackBehavior == PlaybackSuppression::muffle) {
        mode.playbackBehavior = PlaybackSuppression::duck;
        modes->saveMode(mode);
        logMessage(QStringLiteral("[SystemAudio] permission off; mode %1 switched from Zuruve to Lower").arg(mode.key));
    }
}

void MuffleSelection::startWatching()
{
    // A second call would connect again, and each change would then be reported twice.
    if (m_started)
        return;
    m_started = true;
    if (m_dependencies.defaults)
        connect(m_dependencies.defaults, &UserDefaults::valueChanged, this, [this] { scheduleEvaluation(); });
    if (m_dependencies.notifications)
        m_dependencies.notifications->addObserver(QString(notifications::modesUpdated), this,
                                                  [this](const Notification&) { scheduleEvaluation(); });
    scheduleEvaluation();
}

void MuffleSelection::scheduleEvaluation()
{
    // A burst of setting writes makes one evaluation.
    if (m_evaluationQueued)
        return;
    m_evaluationQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before evaluating, so that a setting written during evaluate(), as the demotion
        // does, can queue another pass.
        m_evaluationQueued = false;
        evaluate();
    });
}

void MuffleSelection::evaluate()
{
    TapMixerWatch* watch = m_dependencies.watch;
    if (!isMuffleSelected()) {
        // Recording false is what makes the next choice of muffle count as new.
        m_lastSelection = false;
        if (watch && watch->isWatching())
            watch->stopWatching();
        if (m_dependencies.deselectProcessor)
            m_dependencies.deselectProcessor();
        return;
    }
    // At launch the previous choice is unknown: nothing counts as newly selected.
    const bool newlySelected = m_lastSelection == false;
    m_lastSelection = true;

    // Comes before the permission check, so the watch starts whatever the status is.
    if (watch) {
        if (!watch->isWatching())
            watch->startWatching();
        else if (watch->isAwaitingHearing() && !watch->isListening())
            watch->refresh();
    }

    // Without a permission object there is nothing to ask, and the status counts as granted.
    const PermissionStatus status =
        m_dependencies.permission ? m_dependencies.permission->effectiveStatus() : PermissionStatus::granted;
    switch (status) {
    case PermissionStatus::granted: break;
    // The processor is still selected below while the answer is open. The request is made only for
    // a new choice, not at launch or on unrelated setting changes.
    case PermissionStatus::unknown:
        if (newlySelected && m_dependencies.permission)
            m_dependencies.permission->requestPermission();
        break;
    case PermissionStatus::denied:
        demoteMuffleToLower();
        if (newlySelected && m_dependencies.permission)
            m_dependencies.permission->openPrivacySettings();
        return;
    }
    if (m_dependencies.selectProcessor)
        m_dependencies.selectProcessor();
}

} // namespace velm
