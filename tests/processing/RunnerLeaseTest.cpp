// Runner leases: priority hand-off, cancellation at every stage, and many
// threads competing for one runner.
#include "ProcessingTestHelpers.h"

#include "processing/CancellationError.h"
#include "processing/RunnerLeaseManager.h"
#include "support/EventLoop.h"

#include <QEventLoop>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace velm::test {
namespace {

using P = ProcessingPriority;

// Checks done first, so an acquire that is still waiting counts as not cancelled, as does one that
// finished without a cancellation error.
bool cancelled(const std::shared_ptr<Completion>& completion)
{
    return completion->done && isCancellation(completion->error);
}

TEST(RunnerLeaseTest, HandsOverToTheHighestWaiterThenInArrivalOrder)
{
    AsyncExclusiveLease lease;
    QStringList order;
    auto holder = start(lease.acquire(P::interactive));
    ASSERT_TRUE(holder->done);
    ASSERT_TRUE(lease.isHeld());

    // Starts a waiter that writes its name to order once it gets the lease. The inner lambda
    // captures nothing and takes all it needs as parameters: those live in the coroutine frame,
    // while the lambda object itself is gone before a suspended waiter resumes. The waiter never
    // releases, so the lease stays held after its coroutine ends.
    auto waitFor = [&](const QString& name, P priority) {
        return start([](AsyncExclusiveLease& l, P p, QString n, QStringList& out) -> QCoro::Task<> {
            co_await l.acquire(p);
            out.append(n);
        }(lease, priority, name, order));
    };
    auto b = waitFor(QStringLiteral("B"), P::deferrable);
    auto c = waitFor(QStringLiteral("C"), P::interactive);
    auto d = waitFor(QStringLiteral("D"), P::interactive);
    // Gives the event loop time to resume a waiter by mistake before the check that none has run.
    spinFor(20);
    EXPECT_TRUE(order.isEmpty());
    EXPECT_TRUE(lease.hasWaiterAbove(P::deferrable));
    // Above means strictly above: C and D wait at interactive, which does not count as higher than
    // interactive.
    EXPECT_FALSE(lease.hasWaiterAbove(P::interactive));

    // B came first but is deferrable, so both interactive waiters pass it. C goes before D because
    // it queued earlier.
    const QStringList expected{QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("B")};
    for (int i = 0; i < 3; ++i) {
        // Each release gives up the lease of the previous owner: first the holder, then C, then D.
        // The lease is handed over rather than freed, so it still reads as held after each turn.
        lease.release();
        ASSERT_TRUE(waitUntil([&] { return order.size() == i + 1; }, 2000));
        EXPECT_TRUE(lease.isHeld());
    }
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(lease.hasWaiterAbove(P::deferrable));
    // Gives back B's lease. With no waiter left, this release really frees it.
    lease.release();
    EXPECT_FALSE(lease.isHeld());
}

TEST(RunnerLeaseTest, CancellationBeforeQueuedAndAfterHandOver)
{
    AsyncExclusiveLease lease;

    // Already cancelled: fails at once and leaves a free lease free.
    std::stop_source early;
    early.request_stop();
    auto refused = start(lease.acquire(P::interactive, early.get_token()));
    EXPECT_TRUE(cancelled(refused));
    EXPECT_FALSE(lease.isHeld());

    // Cancelled while queued: removed, and the release frees the lease.
    auto holder = start(lease.acquire(P::deferrable));
    // The holder must own the lease at this point, or the next acquire would be granted at once
    // instead of queued.
    ASSERT_TRUE(holder->done);
    std::stop_source queuedStop;
    auto queued = start(lease.acquire(P::interactive, queuedStop.get_token()));
    // The interactive request now waits above the deferrable holder. Once cancelled, it must
    // vanish from this answer and from the waiter count.
    EXPECT_TRUE(lease.hasWaiterAbove(P::deferrable));
    queuedStop.request_stop();
    ASSERT_TRUE(waitUntil([&] { return queued->done; }, 2000));
    EXPECT_TRUE(cancelled(queued));
    EXPECT_FALSE(lease.hasWaiterAbove(P::deferrable));
    EXPECT_EQ(lease.waiterCount(), 0);
    lease.release();
    EXPECT_FALSE(lease.isHeld());

    // Cancelled after being handed the lease but before running again: the
    // lease passes straight to the next waiter.
    holder = start(lease.acquire(P::interactive));
    std::stop_source handedStop;
    auto handed = start(lease.acquire(P::interactive, handedStop.get_token()));
    auto next = start(lease.acquire(P::interactive));
    lease.release(); // hands to `handed`, whose resumption is only posted
    // The stop has to come before the event loop runs again. If the loop turned first, handed
    // would resume as a normal owner and the stop would arrive too late.
    handedStop.request_stop();
    ASSERT_TRUE(waitUntil([&] { return handed->done && next->done; }, 2000));
    EXPECT_TRUE(cancelled(handed));
    EXPECT_FALSE(next->error);
    // The lease now belongs to next. Had the cancelled waiter kept it, next would never finish;
    // had it been dropped, this would read as free.
    EXPECT_TRUE(lease.isHeld());
    lease.release();
    EXPECT_FALSE(lease.isHeld());
}

TEST(RunnerLeaseTest, ManagerLogsGrantAndReleaseAndKeepsRunnersApart)
{
    // Created ahead of the manager and the acquires, so that their log lines are captured.
    CapturedLog log;
    RunnerLeaseManager leases;
    auto whisper = start(leases.acquire(LocalRunner::whisperCpp, P::deferrable, QStringLiteral("idle-unload")));
    // Granted although whisperCpp is taken, since each runner has its own lease.
    auto llm = start(leases.acquire(LocalRunner::velmoLLM, P::interactive, QStringLiteral("llm-stage")));
    EXPECT_TRUE(whisper->done);
    EXPECT_TRUE(llm->done);
    EXPECT_TRUE(log.contains(QStringLiteral("Runner lease acquired: whisperCpp (idle-unload)")));
    EXPECT_TRUE(log.contains(QStringLiteral("Runner lease acquired: velmoLLM (llm-stage)")));
    leases.release(LocalRunner::whisperCpp, QStringLiteral("idle-unload"));
    EXPECT_TRUE(log.contains(QStringLiteral("Runner lease released: whisperCpp (idle-unload)")));
    EXPECT_FALSE(leases.lease(LocalRunner::whisperCpp).isHeld());
    EXPECT_TRUE(leases.lease(LocalRunner::velmoLLM).isHeld());

    // A cancelled acquire logs nothing.
    std::stop_source stop;
    stop.request_stop();
    // velmoLLM is still held by llm-stage here, yet the request finishes at once: a token that is
    // already stopped is refused instead of queued.
    auto refused = start(leases.acquire(LocalRunner::velmoLLM, P::interactive, QStringLiteral("x"), stop.get_token()));
    EXPECT_TRUE(cancelled(refused));
    EXPECT_FALSE(log.contains(QStringLiteral("(x)")));
    leases.release(LocalRunner::velmoLLM, QStringLiteral("llm-stage"));

    // Names match by exact case, and an unknown one gives nullopt instead of a default runner.
    EXPECT_EQ(localRunnerFromName(QStringLiteral("mlx")), LocalRunner::mlx);
    EXPECT_EQ(localRunnerFromName(QStringLiteral("MLX")), std::nullopt);
}

// Threads with their own event loops take and give back one lease many
// times, some cancelling while they wait; nobody may ever share it.
TEST(RunnerLeaseTest, ThreadsNeverShareTheLease)
{
    AsyncExclusiveLease lease;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> grants{0};
    std::atomic<int> finishedThreads{0};
    constexpr int kThreads = 6;
    constexpr int kRounds = 150;

    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.push_back(std::unique_ptr<QThread>(QThread::create([&, t] {
            QEventLoop loop;
            bool done = false;
            // The coroutine again takes everything by parameter, because the lambda object dies at
            // the end of this statement while the rounds may still be suspended. The references
            // stay valid: loop and done live until the thread function returns, and the rest until
            // the test has waited for the threads.
            [](QEventLoop& ownLoop, bool& ownDone, AsyncExclusiveLease& l, int index, std::atomic<int>& in,
               std::atomic<int>& overlap, std::atomic<int>& granted, std::atomic<int>& finished) -> QCoro::Task<> {
                for (int round = 0; round < kRounds; ++round) {
                    std::stop_source stop;
                    // Every fifth round is cancelled, shifted by the thread index: thread 0
                    // cancels rounds 0, 5, 10 and thread 1 rounds 4, 9, 14. Priorities alternate
                    // by the same sum, so neighbouring threads ask with different ones in the same
                    // round.
                    const bool cancelSoon = (round + index) % 5 == 0;
                    const P priority = (round + index) % 2 ? P::interactive : P::deferrable;
                    std::thread canceller;
                    // The canceller holds a copy of the stop source, which shares its stop state,
                    // and races with the acquire below. The stop can land before, during or after
                    // the wait, so a cancelled round may still win the lease.
                    if (cancelSoon)
                        canceller = std::thread([stop]() mutable { stop.request_stop(); });
                    bool held = true;
                    try {
                        co_await l.acquire(priority, stop.get_token());
                    } catch (const CancellationError&) {
                        held = false;
                    }
                    // Joined on both paths, granted or cancelled, because destroying a joinable
                    // std::thread ends the program.
                    if (canceller.joinable())
                        canceller.join();
                    if (!held)
                        continue;
                    // fetch_add returns the count before the addition, so anything but 0 means
                    // another thread is inside. The matching fetch_sub must run before release, or
                    // the next owner could see a 1 and report a false overlap.
                    if (in.fetch_add(1) != 0)
                        overlap.fetch_add(1);
                    granted.fetch_add(1);
                    in.fetch_sub(1);
                    l.release();
                }
                finished.fetch_add(1);
                ownDone = true;
                ownLoop.quit();
            }(loop, done, lease, t, inside, overlaps, grants, finishedThreads);
            // The rounds may all finish without suspending. In that case quit() ran before exec(),
            // where it has no effect, and entering the loop would block this thread for good.
            if (!done)
                loop.exec();
        })));
        threads.back()->start();
    }
    for (auto& thread : threads)
        ASSERT_TRUE(thread->wait(30000));
    EXPECT_EQ(finishedThreads.load(), kThreads);
    EXPECT_EQ(overlaps.load(), 0);
    // Each thread cancels 30 of its 150 rounds, so 6 * 120 = 720 rounds are never cancelled and
    // must be granted. The bound of 450 lies well below that and holds however the cancel races
    // end.
    EXPECT_GT(grants.load(), kThreads * kRounds / 2);
    EXPECT_FALSE(lease.isHeld());
    EXPECT_EQ(lease.waiterCount(), 0);
}

} // namespace
} // namespace velm::test
