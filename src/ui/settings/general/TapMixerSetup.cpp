/*
 * Moves a router's set-up from the visible row through the running set-up to a short confirmation,
 * or back to idle. Two watchers drive it from the readings: one while the row shows, one while a
 * set-up runs, and starting either stops the other. Delayed callbacks cannot be recalled, so each
 * checks a generation, a handle or the phase before acting. The callout reports what is on screen
 * through show, hide, doneBoxShown and doneBoxHidden.
 */
#include "ui/settings/general/TapMixerSetup.h"

#include "ui/kit/DelayScheduler.h"
#include "ui/settings/general/TapMixerReadings.h"
#include "util/Logger.h"

namespace velm {

TapMixerSetup::TapMixerSetup(Ports ports, QObject* parent) : QObject(parent), m_ports(std::move(ports))
{
    if (!m_ports.clock)
        m_ports.clock = &DelayScheduler::qtTimers();
}

void TapMixerSetup::setPhase(Phase phase, std::optional<TapMixer> mixer)
{
    // Idle carries no mixer; the other phases are entered with one, which is why hide and
    // watchStatus can dereference m_mixer.
    if (phase == Phase::idle)
        mixer.reset();
    if (m_phase == phase && m_mixer == mixer)
        return;
    m_phase = phase;
    m_mixer = mixer;
    emit phaseChanged();
}

void TapMixerSetup::show(TapMixer mixer)
{
    // Recorded even when a set-up is running, because markFailed uses it to decide whether the row
    // comes back.
    m_boxVisible = true;
    if (m_phase != Phase::idle)
        return;
    setPhase(Phase::showing, mixer);
    // Has to come before the silence starts: watchStatus calls stopWatching, which drops
    // m_silentOutput.
    watchStatus();
    if (mixer != TapMixer::fineTune || !m_ports.silentOutput)
        return;
    m_silentOutput = m_ports.silentOutput();
    // The silence only needs to last long enough for the router to list us.
    std::weak_ptr<void> started = m_silentOutput;
    std::weak_ptr<int> alive = m_lifetime;
    m_ports.clock->schedule(kSilentOutputSeconds, [this, started, alive] {
        if (alive.expired())
            return;
        // The timer holds only a weak handle, so it does not prolong the silence, and silence
        // started by a later show is left to its own timer.
        const auto current = started.lock();
        if (current && current == m_silentOutput)
            m_silentOutput.reset();
    });
}

void TapMixerSetup::hide()
{
    m_boxVisible = false;
    // A running set-up goes on without its row.
    if (m_phase != Phase::showing)
        return;
    const TapMixer mixer = *m_mixer;
    stopWatching();
    // The router may be chained already while the delivery that would report it is still queued;
    // the user then still gets the confirmation.
    if (m_ports.readings->status().kind == TapMixerStatus::Kind::chained)
        setPhase(Phase::done, mixer);
    else
        setPhase(Phase::idle, std::nullopt);
}

void TapMixerSetup::setUp(TapMixer mixer)
{
    if (m_phase != Phase::showing)
        return;
    stopWatching();
    if (m_failedMixer) {
        m_failedMixer.reset();
        emit failedMixerChanged();
    }
    // Makes callbacks of earlier set-ups stale: a result carrying generation 1 is ignored once
    // generation 2 runs, even for the same mixer.
    const quint64 generation = ++m_setUpGeneration;
    setPhase(Phase::settingUp, mixer);
    watchPair(mixer, generation);
    if (!m_ports.autoSetUp)
        return;
    QPointer<TapMixerSetup> self(this);
    m_ports.autoSetUp(mixer, [self, mixer, generation](std::optional<QString> error) {
        if (!self)
            return;
        if (error) {
            logErrorMessage(QStringLiteral("[SystemAudio] could not set up ") + QString::fromUtf8(tapMixerInfo(mixer).name)
                            + QStringLiteral(": ") + *error);
            // Only the set-up that failed is marked: a later one, or a
            // success already confirmed, stays as it is.
            if (self->isOwnSetUp(mixer, generation))
                self->markFailed(mixer);
            return;
        }
        // The 20 seconds count from the reported success, not from the button press. If the router
        // shows as chained after 3, the phase is done by then and this call does nothing.
        self->m_ports.clock->schedule(kVerifySeconds, [self, mixer, generation] {
            if (self && self->isOwnSetUp(mixer, generation))
                self->markFailed(mixer);
        });
    });
}

bool TapMixerSetup::isOwnSetUp(TapMixer mixer, quint64 generation) const
{
    return m_phase == Phase::settingUp && m_mixer == mixer && m_setUpGeneration == generation;
}

void TapMixerSetup::markFailed(TapMixer mixer)
{
    stopWatching();
    if (m_failedMixer != mixer) {
        m_failedMixer = mixer;
        emit failedMixerChanged();
    }
    // Idle comes first because show returns early in any other phase. With the row still on screen
    // the phase goes on to showing, now with the failure marked.
    setPhase(Phase::idle, std::nullopt);
    if (m_boxVisible)
        show(mixer);
}

void TapMixerSetup::stopWatching()
{
    // Disconnecting stops new changes only; the raised number also cancels deliveries already
    // queued by deliverSoon.
    ++m_watchGeneration;
    for (const QMetaObject::Connection& connection : std::as_const(m_watch))
        disconnect(connection);
    m_watch.clear();
    m_silentOutput.reset();
}

void TapMixerSetup::deliverSoon(quint64 watch, std::function<void()> deliver)
{
    QPointer<TapMixerSetup> self(this);
    // Values are read when the call runs, so several changes in one turn are judged by their final
    // state. The self check also guards the raw this held by deliver.
    m_ports.clock->schedule(0, [self, watch, deliver] {
        if (self && self->m_watchGeneration == watch)
            deliver();
    });
}

void TapMixerSetup::watchStatus()
{
    stopWatching();
    const quint64 watch = m_watchGeneration;
    const auto deliver = [this, watch] {
        if (m_watchGeneration != watch || m_phase != Phase::showing)
            return;
        if (m_ports.readings->status().kind != TapMixerStatus::Kind::chained)
            return;
        const TapMixer mixer = *m_mixer;
        stopWatching();
        setPhase(Phase::done, mixer);
    };
    m_watch << connect(m_ports.readings, &TapMixerReadings::statusChanged, this,
                       [this, watch, deliver] { deliverSoon(watch, deliver); });
    // Covers a router that was chained before the row appeared and so sends no change.
    deliverSoon(watch, deliver);
}

void TapMixerSetup::watchPair(TapMixer mixer, quint64 generation)
{
    stopWatching();
    const quint64 watch = m_watchGeneration;
    const auto deliver = [this, watch, mixer, generation] {
        if (m_watchGeneration != watch || !isOwnSetUp(mixer, generation))
            return;
        // Replay is tested before the chained status and wins over it; any replaying mixer fails
        // the set-up, not just this one.
        if (m_ports.readings->replayingMixer()) {
            markFailed(mixer);
        } else if (m_ports.readings->status().kind == TapMixerStatus::Kind::chained) {
            stopWatching();
            setPhase(Phase::done, mixer);
        }
    };
    m_watch << connect(m_ports.readings, &TapMixerReadings::statusChanged, this,
                       [this, watch, deliver] { deliverSoon(watch, deliver); });
    m_watch << connect(m_ports.readings, &TapMixerReadings::replayingMixerChanged, this,
                       [this, watch, deliver] { deliverSoon(watch, deliver); });
    deliverSoon(watch, deliver);
}

void TapMixerSetup::doneBoxShown()
{
    // Each showing restarts the five seconds: shown at 0 and again at 3, the confirmation clears
    // at 8.
    const quint64 shown = ++m_doneGeneration;
    QPointer<TapMixerSetup> self(this);
    m_ports.clock->schedule(kDoneSeconds, [self, shown] {
        if (self && self->m_doneGeneration == shown && self->m_phase == Phase::done)
            self->setPhase(Phase::idle, std::nullopt);
    });
}

void TapMixerSetup::doneBoxHidden()
{
    // Keeps a pending timer from cutting short a later confirmation.
    ++m_doneGeneration;
    if (m_phase == Phase::done)
        setPhase(Phase::idle, std::nullopt);
}

} // namespace velm
