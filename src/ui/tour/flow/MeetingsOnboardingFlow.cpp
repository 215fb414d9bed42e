/*
 * Moves the meetings tour from step to step and keeps the sample playback in line with the step on
 * screen. advance(), and goBack() within one scene, apply the new step to the running playback,
 * while jump() freezes that playback and installs a fresh one. Beside this runs a chain of
 * one-shot timers in m_polling: poll() reads the permission and schedules the next round, or holds
 * briefly after a grant on the record step and then advances by itself. Listeners learn of moves
 * and permission changes through changed().
 */
#include "ui/tour/flow/MeetingsOnboardingFlow.h"

#include "audio/SystemAudioPermission.h"
#include "ui/kit/DelayScheduler.h"

#include <algorithm>

namespace velm {

MeetingsOnboardingFlow::MeetingsOnboardingFlow(Environment environment, MeetingsOnboardingStep step,
                                               QObject* parent)
    : QObject(parent), m_env(std::move(environment)), m_step(step),
      m_permission(m_env.permission.effectiveStatus())
{
    m_playback = makePlayback(step);
    schedulePoll();
}

MeetingsOnboardingFlow::~MeetingsOnboardingFlow()
{
    stopPolling();
}

std::unique_ptr<MeetingsOnboardingPlayback> MeetingsOnboardingFlow::makePlayback(MeetingsOnboardingStep step)
{
    // The step is applied before the playback is handed out, so its model already shows the right
    // scene when a listener first reads it.
    auto playback = std::make_unique<MeetingsOnboardingPlayback>(
        MeetingsOnboardingPlayback::Environment{m_env.delays, m_env.now, m_env.language});
    applyTo(*playback, step);
    return playback;
}

void MeetingsOnboardingFlow::applyTo(MeetingsOnboardingPlayback& playback, MeetingsOnboardingStep step)
{
    playback.apply(step, true, m_env.reduceMotion());
}

std::optional<MeetingsOnboardingStep> MeetingsOnboardingFlow::nextStep() const
{
    const int at = position(m_step);
    if (at + 1 >= int(kMeetingsOnboardingSteps.size()))
        return std::nullopt;
    return kMeetingsOnboardingSteps[size_t(at + 1)];
}

std::optional<MeetingsOnboardingStep> MeetingsOnboardingFlow::previousStep() const
{
    const int at = position(m_step);
    if (at <= 0)
        return std::nullopt;
    return kMeetingsOnboardingSteps[size_t(at - 1)];
}

bool MeetingsOnboardingFlow::needsSystemAudio() const
{
    return m_step == MeetingsOnboardingStep::record && m_permission != PermissionStatus::granted;
}

bool MeetingsOnboardingFlow::showsSystemAudioPrompt() const
{
    // After a grant needsSystemAudio() is false, so m_justEnabled keeps the prompt up for the
    // length of the hold.
    return needsSystemAudio() || (m_step == MeetingsOnboardingStep::record && m_justEnabled);
}

QString MeetingsOnboardingFlow::sceneIdentity() const
{
    return QStringLiteral("%1#%2").arg(sceneKey(m_step)).arg(m_revision);
}

bool MeetingsOnboardingFlow::advance()
{
    const auto next = nextStep();
    if (!next)
        return true;
    m_isOpening = false;
    m_direction = 1.0;
    applyTo(*m_playback, *next);
    m_step = *next;
    emit changed();
    return false;
}

void MeetingsOnboardingFlow::goBack()
{
    const auto previous = previousStep();
    if (!previous)
        return;
    // Going back across a scene border needs a new revision and playback; within a scene the
    // running conversation can stay.
    if (sceneKey(*previous) != sceneKey(m_step)) {
        jump(*previous);
        return;
    }
    m_isOpening = false;
    m_direction = -1.0;
    applyTo(*m_playback, *previous);
    m_step = *previous;
    emit changed();
}

void MeetingsOnboardingFlow::jump(MeetingsOnboardingStep target)
{
    // Compared before m_step changes; a jump to the current step counts as forward.
    m_direction = position(target) < position(m_step) ? -1.0 : 1.0;
    ++m_revision;
    m_isOpening = false;
    m_playback->stop(true);
    // The old playback's model may still be on screen in the outgoing
    // picture's source until the root rebuilds, so it lives until the next jump.
    m_retired = std::move(m_playback);
    m_playback = makePlayback(target);
    // Listeners get the new playback here, while step() still gives the old step until changed()
    // follows.
    emit playbackReplaced();
    m_step = target;
    emit changed();
}

void MeetingsOnboardingFlow::openSoundSettings()
{
    const bool opened = m_env.permission.openPrivacySettings();
    if (m_soundSettingsMissing != !opened) {
        m_soundSettingsMissing = !opened;
        emit changed();
    }
}

void MeetingsOnboardingFlow::requestSystemAudio()
{
    if (m_justEnabled)
        return;
    // The answer shows through the next polling round.
    if (!m_env.permission.requestPermission())
        openSoundSettings();
}

void MeetingsOnboardingFlow::stopPolling()
{
    // The hold after a grant uses the same handle, so stopping in that time also drops the
    // automatic advance.
    if (m_polling)
        m_polling->cancel();
    m_polling.reset();
}

void MeetingsOnboardingFlow::schedulePoll()
{
    QPointer<MeetingsOnboardingFlow> self(this);
    m_polling = m_env.delays.schedule(kPollInterval, [self] {
        if (self)
            self->poll();
    });
}

void MeetingsOnboardingFlow::poll()
{
    const PermissionStatus now = m_env.permission.effectiveStatus();
    // Only a grant seen while on the record step starts the hold; on other steps the new status is
    // just stored. The next check then comes 1.1 + 0.5 = 1.6 seconds later.
    if (m_step == MeetingsOnboardingStep::record && m_permission != PermissionStatus::granted &&
        now == PermissionStatus::granted) {
        m_justEnabled = true;
        m_permission = PermissionStatus::granted;
        emit changed();
        QPointer<MeetingsOnboardingFlow> self(this);
        // The next round waits until the tour has moved on.
        m_polling = m_env.delays.schedule(kJustEnabledHold, [self] {
            if (!self)
                return;
            // The user may have left the record step during the hold, and must not be moved a
            // second time.
            if (self->m_step == MeetingsOnboardingStep::record)
                self->advance();
            self->m_justEnabled = false;
            emit self->changed();
            // A listener may have called stopPolling() during the signals above; the empty handle
            // then keeps the rounds ended.
            if (self->m_polling)
                self->schedulePoll();
        });
        return;
    }
    if (m_permission != now) {
        m_permission = now;
        emit changed();
    }
    schedulePoll();
}

} // namespace velm
