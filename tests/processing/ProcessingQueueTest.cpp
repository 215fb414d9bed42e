// The processing queue: one job at a time, priority order, failures logged
// and passed over, published state on the main thread.
#include "ProcessingTestHelpers.h"

#include "processing/CancellationError.h"
#include "processing/ProcessingQueue.h"
#include "support/EventLoop.h"
#include "util/Error.h"
#include "util/OneShotEvent.h"

#include <QThread>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

using P = ProcessingPriority;
using Phase = ProcessingJob::Phase;

// Holds a job at its `co_await` until the test sets `open`, which makes "still running" a state
// the test controls.
struct Gate {
    OneShotEvent open;
};

// `fail` runs after the gate and before the second log entry, so a failing job leaves only its
// "start". `log` is captured by reference and must outlive the job, while the gate is shared.
std::shared_ptr<ProcessingJob> job(QString label, P priority, QStringList& log, std::shared_ptr<Gate> gate = {},
                                   std::function<void()> fail = {})
{
    return std::make_shared<ProcessingJob>(label, priority, [label, &log, gate, fail]() -> QCoro::Task<> {
        log.append(label + QStringLiteral(" start"));
        if (gate)
            co_await gate->open.wait();
        if (fail)
            fail();
        log.append(label + QStringLiteral(" end"));
    });
}

TEST(ProcessingQueueTest, RunsOneAtATimeHighestPriorityFirst)
{
    ProcessingQueue queue;
    QStringList log;
    auto gate = std::make_shared<Gate>();
    auto a = job(QStringLiteral("A"), P::deferrable, log, gate);
    auto b = job(QStringLiteral("B"), P::deferrable, log);
    auto c = job(QStringLiteral("C"), P::interactive, log);
    auto d = job(QStringLiteral("D"), P::deferrable, log);
    // A has to be running and held at its gate before the others arrive; otherwise B could start
    // before C is there to overtake it.
    queue.enqueue(a);
    ASSERT_TRUE(waitUntil([&] { return a->phase() == Phase::running; }, 2000));
    queue.enqueue(b);
    queue.enqueue(c);
    // Enqueued from another thread and twice: still run once.
    std::unique_ptr<QThread> other(QThread::create([&] { queue.enqueue(d); }));
    other->start();
    // Blocks this thread until the other has finished, so the second `enqueue(d)` surely comes
    // after the first.
    other->wait();
    queue.enqueue(d);
    // B, C and D make three; D counts once although it was enqueued twice.
    ASSERT_TRUE(waitUntil([&] { return queue.pendingCount() == 3; }, 2000));
    EXPECT_EQ(queue.currentJob(), a);

    gate->open.set();
    ASSERT_TRUE(waitUntil([&] { return d->phase() == Phase::completed; }, 2000));
    // C is interactive and overtakes B, but it does not interrupt A. B and D share a priority and
    // keep the order they were enqueued in.
    const QStringList expected{"A start", "A end", "C start", "C end", "B start", "B end", "D start", "D end"};
    EXPECT_EQ(log, expected);
    ASSERT_TRUE(waitUntil([&] { return !queue.currentJob() && queue.pendingCount() == 0; }, 2000));
}

TEST(ProcessingQueueTest, FailureIsLoggedCancellationIsQuietAndTheNextJobRuns)
{
    CapturedLog captured;
    ProcessingQueue queue;
    QStringList log;
    auto failing = job(QStringLiteral("meeting-chunk"), P::deferrable, log, {},
                       [] { throw DomainError(QStringLiteral("Test"), 3, QStringLiteral("disk on fire")); });
    auto cancelled = job(QStringLiteral("meeting-stream"), P::deferrable, log, {}, [] { throw CancellationError(); });
    auto next = job(QStringLiteral("meeting-chunk-revision"), P::deferrable, log);
    queue.enqueue(failing);
    queue.enqueue(cancelled);
    queue.enqueue(next);
    // Waiting for the last job is enough: the three have equal priority and run one at a time, so
    // the first two have ended by then.
    ASSERT_TRUE(waitUntil([&] { return next->phase() == Phase::completed; }, 2000));
    EXPECT_EQ(failing->phase(), Phase::failed);
    EXPECT_EQ(cancelled->phase(), Phase::cancelled);
    EXPECT_TRUE(captured.contains(QStringLiteral("Processing job 'meeting-chunk' failed: disk on fire")));
    // Looks for the bare label, so any line about the cancelled job would fail the test.
    EXPECT_FALSE(captured.contains(QStringLiteral("meeting-stream")));
}

TEST(ProcessingQueueTest, AJobThatEndsAfterItsQueueWasDestroyedLeavesTheQueueAlone)
{
    auto queue = std::make_unique<ProcessingQueue>();
    QStringList log;
    auto gate = std::make_shared<Gate>();
    auto waiting = job(QStringLiteral("meeting-chunk"), P::deferrable, log, gate);
    queue->enqueue(waiting);
    ASSERT_TRUE(waitUntil([&] { return waiting->phase() == Phase::running; }, 2000));
    // The job is suspended at the gate at this point. The test keeps the job, the gate and the log
    // alive, so only the queue disappears.
    queue.reset();
    gate->open.set();
    // Checked without waiting: the job must have run to its end by the time `set()` returns.
    EXPECT_EQ(waiting->phase(), Phase::completed);
    EXPECT_EQ(log, (QStringList{"meeting-chunk start", "meeting-chunk end"}));
}

TEST(ProcessingQueueTest, RawValues)
{
    for (Phase phase : {Phase::queued, Phase::running, Phase::completed, Phase::failed, Phase::cancelled})
        EXPECT_EQ(ProcessingJob::phaseFromRawValue(ProcessingJob::rawValue(phase)), phase);
    // Unknown raw values give nullopt and are not mapped to a default phase or priority.
    EXPECT_EQ(ProcessingJob::phaseFromRawValue(QStringLiteral("done")), std::nullopt);
    EXPECT_EQ(ProcessingJob::priorityFromRawValue(1), P::interactive);
    EXPECT_EQ(ProcessingJob::priorityFromRawValue(2), std::nullopt);
}

} // namespace
} // namespace velm::test
