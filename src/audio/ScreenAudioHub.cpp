/*
 * Shares one system audio stream among many subscribers: a source runs while taps are registered,
 * its blocks go straight to the shared tap list, and its state reports are queued to the
 * application's thread. m_recorder tells whether a source exists; it is set before a start is
 * awaited and cleared before a stop is awaited, so calls arriving in between see the new state. A
 * dead stream is retried after a delay. The tap kind is preferred, with the output monitor used
 * while permission is lacking or after the tap has failed. Serial numbers make outdated delayed
 * jobs do nothing.
 */
#include "audio/ScreenAudioHub.h"

#include "util/Logger.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace velm {
namespace {

/// Seconds with at least one decimal: "1.0", "2.5".
QString secondsText(double seconds)
{
    // QString::number alone would print 2 as "2", so whole values take the fixed format.
    return seconds == std::floor(seconds) ? QString::number(seconds, 'f', 1) : QString::number(seconds);
}

} // namespace

ScreenAudioHub::ScreenAudioHub(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

ScreenAudioHub::~ScreenAudioHub()
{
    // The source stops itself when it goes; nobody hears it any more.
    m_taps->removeAll();
    if (m_recorder)
        m_recorder->setOnStreamStateChange({});
}

QCoro::Task<QUuid> ScreenAudioHub::subscribe(std::function<void(const std::vector<float>&)> onBuffer)
{
    auto subscribing = subscribe(std::move(onBuffer), {});
    const QUuid id = co_await std::move(subscribing);
    co_return id;
}

QCoro::Task<QUuid> ScreenAudioHub::subscribe(std::function<void(const std::vector<float>&)> onBuffer,
                                             StateListener onState)
{
    return subscribeTimed(
        [onBuffer = std::move(onBuffer)](const std::vector<float>& samples, double) {
            if (onBuffer)
                onBuffer(samples);
        },
        std::move(onState));
}

QCoro::Task<QUuid> ScreenAudioHub::subscribeTimed(SystemAudioSource::BufferHandler onBuffer, StateListener onState)
{
    // Added before a source starts, so the first block already finds this subscriber.
    const QUuid id = m_taps->add([onBuffer = std::move(onBuffer)](const Block& block) {
        if (onBuffer)
            onBuffer(block.samples, block.capturedAt);
    });
    if (onState) {
        m_stateListeners[id] = onState;
        if (m_recorder) {
            // A source that is already there may report no further change, so the listener is told
            // now, before the caller has its id.
            onState(true, std::nullopt);
            co_return id;
        }
    }
    if (m_recorder)
        co_return id;
    // Also reached during a retry delay; the delayed job then finds m_recorder set and starts
    // nothing.
    auto starting = startSource();
    co_await std::move(starting);
    co_return id;
}

QCoro::Task<void> ScreenAudioHub::unsubscribe(QUuid id)
{
    m_taps->remove(id);
    m_stateListeners.erase(id);
    if (m_taps->count() > 0)
        co_return;
    // The last subscriber has left: both serials move on, which cancels a waiting retry and
    // permission poll, and the tap's failure history is forgotten so the next subscriber tries it
    // afresh.
    ++m_restartSerial;
    m_restartPending = false;
    ++m_watchSerial;
    m_permissionWatch = false;
    m_restartAttempt = 0;
    m_tapUnavailable = false;
    m_tapEverStarted = false;
    m_tapRebuildFailures = 0;
    if (!m_recorder)
        co_return;
    // Taken out before the await, so reports from the stopping source no longer match m_recorder
    // and cannot trigger a retry.
    std::shared_ptr<SystemAudioSource> source = std::exchange(m_recorder, nullptr);
    m_recorderKind.reset();
    auto stopping = source->stop();
    co_await std::move(stopping);
}

QCoro::Task<void> ScreenAudioHub::restart(QString reason)
{
    if (!m_recorder || m_restartPending || m_taps->count() == 0)
        co_return;
    logErrorMessage(QStringLiteral("[ScreenAudioHub] Restarting system audio stream: ") + reason);
    QPointer<ScreenAudioHub> self(this);
    std::shared_ptr<SystemAudioSource> old = std::exchange(m_recorder, nullptr);
    m_recorderKind.reset();
    auto stopping = old->stop();
    co_await std::move(stopping);
    // During the stop the hub may have been destroyed, a new subscriber may have started a source,
    // or everyone may have left.
    if (!self || m_recorder || m_taps->count() == 0)
        co_return;
    auto starting = startSource();
    co_await std::move(starting);
}

QCoro::Task<void> ScreenAudioHub::startSource()
{
    QPointer<ScreenAudioHub> self(this);
    SystemAudioSourceKind kind = SystemAudioSourceKind::outputMonitor;
    bool tapAttempt = false;
    if (m_deps.tapSupported && !m_tapUnavailable) {
        // Without a permissionStatus callback, permission counts as granted.
        const PermissionStatus status = m_deps.permissionStatus ? m_deps.permissionStatus() : PermissionStatus::granted;
        if (status == PermissionStatus::granted) {
            kind = SystemAudioSourceKind::tap;
            tapAttempt = true;
        } else {
            if (status == PermissionStatus::unknown && m_deps.requestPermission)
                m_deps.requestPermission();
            startPermissionWatch();
        }
    }

    std::shared_ptr<SystemAudioSource> source = m_deps.makeSource(kind);
    m_recorder = source;
    m_recorderKind = kind;
    // The source keeps this callback, so a strong pointer in it would keep the source alive
    // forever.
    std::weak_ptr<SystemAudioSource> weakSource = source;
    source->setOnStreamStateChange([self, weakSource](bool isRunning, std::optional<QString> reason) {
        // Sources report from their own threads; the hub handles it on its own.
        QMetaObject::invokeMethod(
            qApp,
            [self, weakSource, isRunning, reason] {
                const auto reporting = weakSource.lock();
                if (self && reporting)
                    self->handleStreamState(reporting.get(), isRunning, reason);
            },
            Qt::QueuedConnection);
    });
    // The handler holds the tap list itself, not the hub, so a block arriving after the hub is
    // gone still has a valid list, emptied by the destructor.
    auto taps = m_taps;
    auto starting = source->start(
        [taps](const std::vector<float>& buffer, double capturedAt) { taps->broadcast(Block{buffer, capturedAt}); });
    const bool started = co_await std::move(starting);
    if (!self)
        co_return;

    if (tapAttempt && m_recorder == source) {
        if (!started) {
            m_recorder.reset();
            m_recorderKind.reset();
            // A tap that has run before gets two delayed retries: failures 1 and 2 schedule one,
            // failure 3 falls through to the monitor. A tap that never ran falls through at its
            // first failure.
            ++m_tapRebuildFailures;
            if (m_tapEverStarted && m_tapRebuildFailures <= 2) {
                scheduleRestart();
                co_return;
            }
            // The tap cannot run here: the output's monitor until the hub is idle again.
            m_tapUnavailable = true;
            // With m_tapUnavailable set, this nested call picks the monitor and cannot come back
            // here.
            auto fallback = startSource();
            co_await std::move(fallback);
            co_return;
        }
        m_tapEverStarted = true;
        m_tapRebuildFailures = 0;
    }
    if (m_recorder == source) {
        if (m_taps->count() > 0)
            co_return;
        // Every consumer left while it started.
        m_recorder.reset();
        m_recorderKind.reset();
    }
    // Also reached when unsubscribe() or restart() took m_recorder away during the start: the
    // source is stopped once its start has finished.
    auto stopping = source->stop();
    co_await std::move(stopping);
}

void ScreenAudioHub::handleStreamState(const SystemAudioSource* source, bool isRunning,
                                       const std::optional<QString>& reason)
{
    // Reports are queued, so one may arrive after its source was replaced; acting on it would
    // discard the new source.
    if (source != m_recorder.get())
        return;
    // Iterates over a copy because a listener may subscribe or unsubscribe, which changes the map.
    const auto listeners = m_stateListeners;
    for (const auto& [id, listener] : listeners)
        listener(isRunning, reason);
    if (isRunning) {
        m_restartAttempt = 0;
    } else if (m_taps->count() > 0) {
        // A dead source has let go of its stream itself.
        m_recorder.reset();
        m_recorderKind.reset();
        scheduleRestart();
    }
}

void ScreenAudioHub::scheduleRestart()
{
    const auto& delays = m_deps.restartDelaysSeconds;
    // With delays of 1, 2 and 5, attempts 0 to 2 wait that long and later ones wait the steady
    // delay. A report of a running stream sets the count back to 0.
    const double wait =
        m_restartAttempt < int(delays.size()) ? delays[size_t(m_restartAttempt)] : m_deps.steadyRestartDelaySeconds;
    ++m_restartAttempt;
    logErrorMessage(QStringLiteral("[ScreenAudioHub] System audio stream died, retrying in %1s (attempt %2)")
                        .arg(secondsText(wait))
                        .arg(m_restartAttempt));
    // A newer schedule or the last unsubscribe changes the serial, so at most one waiting job
    // takes effect.
    const int serial = ++m_restartSerial;
    m_restartPending = true;
    QPointer<ScreenAudioHub> self(this);
    later(wait, [self, serial] {
        if (!self || self->m_restartSerial != serial)
            return;
        self->m_restartPending = false;
        if (!self->m_recorder && self->m_taps->count() > 0)
            self->startSource();
    });
}

void ScreenAudioHub::startPermissionWatch()
{
    if (m_permissionWatch)
        return;
    m_permissionWatch = true;
    // The flag keeps a single watch going; the new serial silences a poll left over from an
    // earlier one.
    pollPermissionLater(++m_watchSerial);
}

void ScreenAudioHub::pollPermissionLater(int watch)
{
    QPointer<ScreenAudioHub> self(this);
    later(1.0, [self, watch] {
        if (self && self->m_watchSerial == watch)
            self->pollPermission(watch);
    });
}

void ScreenAudioHub::pollPermission(int watch)
{
    // Between two sources m_recorderKind is empty, which ends the watch too; startSource() begins
    // another if permission is still missing.
    if (m_taps->count() == 0 || m_recorderKind != SystemAudioSourceKind::outputMonitor || m_tapUnavailable) {
        m_permissionWatch = false;
        return;
    }
    const PermissionStatus status = m_deps.permissionStatus ? m_deps.permissionStatus() : PermissionStatus::granted;
    if (status != PermissionStatus::granted) {
        pollPermissionLater(watch);
        return;
    }
    // Cleared before the restart so that startSource() can open a new watch if it needs one.
    m_permissionWatch = false;
    restart(QStringLiteral("system audio permission granted"));
}

void ScreenAudioHub::later(double seconds, std::function<void()> job)
{
    if (m_deps.schedule) {
        m_deps.schedule(seconds, std::move(job));
        return;
    }
    // With this object as context, Qt drops the job when the hub is destroyed. An injected
    // schedule need not, hence the QPointer checks in the jobs.
    QTimer::singleShot(int(std::lround(seconds * 1000)), this, std::move(job));
}

} // namespace velm
