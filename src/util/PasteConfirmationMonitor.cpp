/*
 * Polls a process's focused element after a paste until the pasted text appears or the looks run
 * out. start() creates a Watch and launches the coroutine runWatch(), which sleeps, checks for a
 * stop, takes a snapshot and repeats. The monitor and the coroutine share only the Watch: one
 * requests the stop, the other marks the end. Every path sleeps first, so `completion` is never
 * called from inside start().
 */
#include "util/PasteConfirmationMonitor.h"

#include "util/Logger.h"
#include "util/PasteContext.h"
#include "util/VelmorandineError.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QTimer>

#include <cmath>
#include <stop_token>

namespace velm {

struct PasteConfirmationMonitor::Watch {
    // Requested by cancel(), but only polled by the coroutine after a sleep, so stopping is not
    // immediate.
    std::stop_source stop;
    // Set on every ending, including a stop without a completion call.
    bool finished = false;
};

namespace {

QCoro::Task<> sleepPrecisely(PasteConfirmationMonitor::Interval interval)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    // Seconds become whole milliseconds: 0.25 gives 250. Negative values become 0 and huge ones
    // are capped at what QTimer's int can hold.
    const double milliseconds = std::clamp(interval.count() * 1000.0, 0.0, double(std::numeric_limits<int>::max()));
    timer.start(int(std::lround(milliseconds)));
    co_await timer;
}

bool stopRequested(const std::stop_token& stop, const std::function<bool()>& shouldStop)
{
    // `shouldStop` may be empty, and is not asked once the watch has been cancelled.
    return stop.stop_requested() || (shouldStop && shouldStop());
}

std::optional<PasteConfirmationSnapshot> takeSnapshot(const PasteConfirmationMonitor::SnapshotProvider& provider,
                                                      qint32 processIdentifier)
{
    try {
        return provider ? provider(processIdentifier) : std::nullopt;
    } catch (const std::exception& error) {
        // An unreadable element is a miss, never the end of the watch.
        logErrorMessage("[PasteConfirmation] Snapshot failed:", error);
        return std::nullopt;
    }
}

QCoro::Task<> runWatch(std::shared_ptr<PasteConfirmationMonitor::Watch> watch,
                       PasteConfirmationMonitor::SnapshotProvider provider, std::optional<qint32> processIdentifier,
                       QString text, int attempts, PasteConfirmationMonitor::Interval interval,
                       std::function<bool()> shouldStop, std::function<void(bool)> completion)
{
    const std::stop_token stop = watch->stop.get_token();
    auto finish = [&](std::optional<bool> unconfirmed) {
        // Marked before the callback, so isRunning() is already false inside it. An empty
        // `unconfirmed` ends the watch silently.
        watch->finished = true;
        if (unconfirmed && completion)
            completion(*unconfirmed);
    };

    if (!processIdentifier) {
        // Let other main-thread work run first, as a look would.
        co_await sleepPrecisely(PasteConfirmationMonitor::Interval::zero());
        finish(stopRequested(stop, shouldStop) ? std::nullopt : std::optional<bool>(true));
        co_return;
    }

    // Zero or negative `attempts` still gives one look. With 4 attempts and 0.25 s, the looks come
    // at about 0.25, 0.5, 0.75 and 1 s, and `true` is reported right after the last.
    const int lastAttempt = std::max(1, attempts);
    for (int attempt = 1; attempt <= lastAttempt; ++attempt) {
        co_await sleepPrecisely(interval);
        if (stopRequested(stop, shouldStop)) {
            finish(std::nullopt);
            co_return;
        }
        if (snapshotConfirmsPaste(takeSnapshot(provider, *processIdentifier), text)) {
            logMessage(QStringLiteral("Confirmed redirected paste after ") +
                       shortestDecimal(double(attempt) * interval.count()) + QLatin1Char('s'));
            finish(false);
            co_return;
        }
    }
    finish(true);
}

} // namespace

QString normalizedForPasteComparison(QString text)
{
    // Pairs go first; replacing lone CRs earlier would turn one CR LF into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    text.replace(QChar(0x202F), QLatin1Char(' '));
    return text;
}

bool snapshotConfirmsPaste(const std::optional<PasteConfirmationSnapshot>& snapshot, const QString& pastedText)
{
    // Empty text is refused here because contains() finds an empty string in any value.
    if (!snapshot || pastedText.isEmpty() || !snapshot->value)
        return false;
    if (!snapshot->isEditable && !isTextInputRole(snapshot->role))
        return false;
    return normalizedForPasteComparison(*snapshot->value).contains(normalizedForPasteComparison(pastedText));
}

PasteConfirmationMonitor::PasteConfirmationMonitor(SnapshotProvider snapshotProvider)
    : m_snapshotProvider(std::move(snapshotProvider))
{
}

PasteConfirmationMonitor::~PasteConfirmationMonitor()
{
    cancel();
}

void PasteConfirmationMonitor::start(std::optional<qint32> processIdentifier, const QString& text, int attempts,
                                     Interval interval, std::function<bool()> shouldStop,
                                     std::function<void(bool unconfirmed)> completion)
{
    cancel();
    // A fresh Watch per start leaves the cancelled coroutine with its own stopped state, so the
    // new watch cannot revive it.
    m_task = std::make_shared<Watch>();
    // The watch owns copies of everything it uses, so it may outlive the monitor.
    runWatch(m_task, m_snapshotProvider, processIdentifier, text, attempts, interval, std::move(shouldStop),
             std::move(completion));
}

void PasteConfirmationMonitor::cancel()
{
    // Only a request: isRunning() stays true until the coroutine wakes and sees it.
    if (m_task)
        m_task->stop.request_stop();
}

bool PasteConfirmationMonitor::isRunning() const
{
    return m_task && !m_task->finished;
}

} // namespace velm
