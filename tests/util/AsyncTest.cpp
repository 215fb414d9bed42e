/*
 * Checks the timing and threading helpers against real clocks and real threads, so the bounds
 * leave slack for slow scheduling. Coroutine results pass through runTask, which starts the task,
 * waits for it and hands back a shared Outcome holding a value or an exception. The debouncer and
 * timer tests instead let callbacks write to atomics that the test thread polls with waitUntil.
 * Where a callback sets two of them, the polled one is set last, so the other can be read as soon
 * as the wait ends.
 */
#include "support/EventLoop.h"
#include "util/Atomic.h"
#include "util/BackgroundTimer.h"
#include "util/Debouncer.h"
#include "util/ResumeOnceGuard.h"
#include "util/SerialExecutor.h"
#include "util/Timeout.h"

#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace velm;
using namespace std::chrono_literals;

namespace {

// Runs a coroutine to completion on the test's event loop.
template <typename T>
struct Outcome {
    // Set after value or error. It is still false if the wait in runTask runs out first.
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename T, typename Make>
std::shared_ptr<Outcome<T>> runTask(Make make)
{
    // Shared, because the coroutine may outlive a wait that gave up and must still have an Outcome
    // to write to.
    auto outcome = std::make_shared<Outcome<T>>();
    // The lambda captures nothing and takes its state as parameters, which live in the coroutine
    // frame. This keeps makeTask, and whatever it captured, alive while the task it made is
    // suspended.
    [](std::shared_ptr<Outcome<T>> out, Make makeTask) -> QCoro::Task<void> {
        try {
            out->value.emplace(co_await makeTask());
        } catch (...) {
            // No one awaits this outer task, so the exception is kept here for the test to
            // examine.
            out->error = std::current_exception();
        }
        out->done = true;
    }(outcome, std::move(make));
    EXPECT_TRUE(test::waitUntil([&] { return outcome->done; }, 10000));
    return outcome;
}

QCoro::Task<int> sleepThen(int ms, int value)
{
    // No stop token reaches this coroutine, so it runs its full time once started. The test of an
    // operation that ignores cancellation relies on that.
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
    co_return value;
}

bool isTimeout(const std::exception_ptr& error)
{
    // The type behind an exception_ptr shows only when it is rethrown and caught.
    // rethrow_exception requires a non-null pointer.
    try {
        std::rethrow_exception(error);
    } catch (const TimeoutError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

TEST(WithTimeout, OperationThatFinishesFirstReturnsItsValue)
{
    auto outcome = runTask<int>([] { return withTimeout(2.0, [](std::stop_token) { return sleepThen(10, 42); }); });
    ASSERT_FALSE(outcome->error);
    EXPECT_EQ(outcome->value, 42);
    // No late TimeoutError surfaces once the limit passes.
    test::spinFor(50);
}

TEST(WithTimeout, OperationErrorWinsOverTimeout)
{
    auto outcome = runTask<int>([] {
        return withTimeout(2.0, [](std::stop_token) -> QCoro::Task<int> {
            // Suspending first makes the error come from a resumed coroutine rather than from the
            // call that starts it.
            co_await QCoro::sleepFor(5ms);
            throw DomainError(QStringLiteral("Op"), 3, QStringLiteral("own failure"));
        });
    });
    ASSERT_TRUE(outcome->error);
    EXPECT_FALSE(isTimeout(outcome->error));
    EXPECT_EQ(userFacingMessage(outcome->error), QStringLiteral("own failure"));
}

TEST(WithTimeout, CooperativeOperationIsStoppedAtTheLimit)
{
    QElapsedTimer clock;
    clock.start();
    auto outcome = runTask<int>([] {
        return withTimeout(0.05, [](std::stop_token stop) -> QCoro::Task<int> {
            // The token is polled every 5 ms, so the loop ends soon after the 0.05 limit. The 1 it
            // then returns is dropped in favour of the TimeoutError.
            while (!stop.stop_requested())
                co_await QCoro::sleepFor(5ms);
            co_return 1;
        });
    });
    EXPECT_TRUE(isTimeout(outcome->error));
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST(WithTimeout, OperationIgnoringCancellationDelaysTheTimeoutUntilItEnds)
{
    QElapsedTimer clock;
    clock.start();
    // The limit passes at about 20 ms but the operation ends at about 250 ms. Its 7 is discarded,
    // and the error arrives only after that end.
    auto outcome = runTask<int>([] { return withTimeout(0.02, [](std::stop_token) { return sleepThen(250, 7); }); });
    EXPECT_TRUE(isTimeout(outcome->error));
    // Coarse timers may fire a little early; the point is it waited for the operation.
    EXPECT_GE(clock.elapsed(), 200);
}

TEST(WithTimeout, ZeroLimitStillLetsACompletedOperationWin)
{
    auto outcome = runTask<int>([] {
        // The body never suspends, so its result is ready even though the limit is zero.
        return withTimeout(0.0, [](std::stop_token) -> QCoro::Task<int> { co_return 5; });
    });
    EXPECT_FALSE(outcome->error);
    EXPECT_EQ(outcome->value, 5);
}

TEST(ResumeOnceGuardTest, ExactlyOneWinnerAmongManyThreads)
{
    for (int round = 0; round < 50; ++round) {
        ResumeOnceGuard guard;
        std::atomic<int> winners{0};
        // Holds the threads back until all eight exist, so that their tryConsume calls collide as
        // closely as possible.
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&] {
                while (!go.load())
                    std::this_thread::yield();
                if (guard.tryConsume())
                    ++winners;
            });
        go = true;
        for (auto& t : threads)
            t.join();
        // Checked after the joins: a fatal assertion returns from the test, and destroying a
        // joinable std::thread would terminate the process.
        ASSERT_EQ(winners.load(), 1);
        EXPECT_TRUE(guard.isConsumed());
    }
}

TEST(ActivityClockTest, TouchResetsTheElapsedTime)
{
    ActivityClock clock;
    std::this_thread::sleep_for(30ms);
    EXPECT_GE(clock.secondsSinceLastActivity(), 0.025);
    clock.touch();
    EXPECT_LT(clock.secondsSinceLastActivity(), 0.025);
}

TEST(DebouncerTest, BurstRunsOnceAfterTheLastCall)
{
    Debouncer debouncer;
    std::atomic<int> runs{0};
    std::atomic<int> lastValue{0};
    QElapsedTimer clock;
    clock.start();
    qint64 lastCall = 0;
    for (int i = 1; i <= 3; ++i) {
        if (i > 1)
            test::spinFor(20);
        // Read before the call, so the measured span covers the whole 0.1 delay. The bound of 95
        // allows the timer to be 5 ms early.
        lastCall = clock.elapsed();
        // i is captured by value because the action runs after its loop iteration has ended.
        debouncer.debounce(0.1, [&, i] {
            lastValue = i;
            ++runs;
        });
    }
    ASSERT_TRUE(test::waitUntil([&] { return runs.load() == 1; }, 3000));
    EXPECT_GE(clock.elapsed() - lastCall, 95);
    EXPECT_EQ(lastValue.load(), 3);
    // Twice the delay, long enough for a run left over from the first two calls to show up.
    test::spinFor(200);
    EXPECT_EQ(runs.load(), 1);
}

TEST(DebouncerTest, CallAfterTheActionStartedSchedulesASecondRun)
{
    Debouncer debouncer;
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    auto slow = [&] {
        ++started;
        std::this_thread::sleep_for(100ms);
        ++finished;
    };
    debouncer.debounce(0.01, slow);
    ASSERT_TRUE(test::waitUntil([&] { return started.load() == 1; }));
    // The first action is past its delay and inside its 100 ms sleep, so this call must add a run
    // without cancelling that one.
    debouncer.debounce(0.01, slow);
    ASSERT_TRUE(test::waitUntil([&] { return finished.load() == 2; }, 5000));
    EXPECT_EQ(started.load(), 2);
}

TEST(BackgroundTimerTest, FiresAtOnceThenRepeatedlyOffTheMainThread)
{
    BackgroundTimer timer;
    std::atomic<int> fired{0};
    std::atomic<bool> onMain{false};
    QThread* mainThread = QThread::currentThread();
    timer.start(0.05, [&] {
        if (QThread::currentThread() == mainThread)
            onMain = true;
        ++fired;
    });
    ASSERT_TRUE(test::waitUntil([&] { return fired.load() >= 1; }, 1000));
    ASSERT_TRUE(test::waitUntil([&] { return fired.load() >= 4; }, 3000));
    EXPECT_FALSE(onMain.load());
    timer.stop();
    // Read after stop() returns, so a callback that increments later than that fails the test. The
    // sleep below spans two intervals.
    const int afterStop = fired.load();
    std::this_thread::sleep_for(120ms);
    EXPECT_EQ(fired.load(), afterStop);
}

TEST(BackgroundTimerTest, SecondStartReplacesTheFirstTimer)
{
    BackgroundTimer timer;
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    timer.start(0.01, [&] { ++first; });
    ASSERT_TRUE(test::waitUntil([&] { return first.load() >= 1; }));
    timer.start(0.01, [&] { ++second; });
    // Also read after start() returns. Three firings of the second timer then give a surviving
    // first one time to reveal itself.
    const int firstAtRestart = first.load();
    ASSERT_TRUE(test::waitUntil([&] { return second.load() >= 3; }));
    EXPECT_EQ(first.load(), firstAtRestart);
}

TEST(AtomicTest, WritesAreVisibleToEveryReaderAndUpdatesDontLoseCounts)
{
    Atomic<int> counter(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Four threads times 1000 updates make 4000. A read and write that were not one step
            // would lose some and end lower.
            for (int i = 0; i < 1000; ++i)
                counter.update([](int& v) { ++v; });
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter.get(), 4000);

    Atomic<bool> flag(false);
    std::thread writer([&] { flag.set(true); });
    writer.join();
    EXPECT_TRUE(flag.get());
}

TEST(SerialExecutorTest, RunsJobsInOrderOffTheCallerAndResumesOnIt)
{
    SerialExecutor executor(QStringLiteral("com.velmorandine.test"));
    std::vector<int> order;
    // The vector has no lock, so the jobs must run one at a time. The run() below is queued behind
    // them, and its completion means all five pushes are done.
    for (int i = 0; i < 5; ++i)
        executor.post([&order, i] { order.push_back(i); });
    QThread* caller = QThread::currentThread();
    auto outcome = runTask<bool>([&]() -> QCoro::Task<bool> {
        // isCurrent is evaluated inside the job, the thread comparison after the co_await, so one
        // result covers both the worker and the return to the caller.
        const bool onWorker = co_await executor.run([&] { return executor.isCurrent(); });
        co_return onWorker && QThread::currentThread() == caller;
    });
    EXPECT_EQ(outcome->value, true);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));

    auto failed = runTask<int>([&]() -> QCoro::Task<int> {
        co_return co_await executor.run([]() -> int { throw DomainError(QStringLiteral("E"), 1, QStringLiteral("x")); });
    });
    EXPECT_TRUE(failed->error);
}

namespace {

/// Threads of this process named `name` (the kernel keeps 15 characters).
int threadsNamed(const QString& name)
{
    int count = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        // comm ends in a line feed, hence trimmed(). The 16 characters of "velm.idle-strand" are
        // compared by their last 15, "elm.idle-strand". A thread that ends between listing and
        // opening is skipped.
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name.right(15))
            ++count;
    }
    return count;
}

} // namespace

TEST(SerialExecutorTest, StartsItsThreadWithTheFirstJobOnly)
{
    const QString name = QStringLiteral("velm.idle-strand");
    {
        // Scoped so that this executor is gone before the second one with the same name is
        // counted.
        SerialExecutor idle(name);
        EXPECT_EQ(threadsNamed(name), 0) << "an executor given no job holds no thread";
        EXPECT_FALSE(idle.isCurrent());
    }
    SerialExecutor executor(name);
    std::atomic<bool> ran{false};
    std::atomic<bool> current{false};
    executor.post([&] {
        current = executor.isCurrent();
        ran = true;
    });
    ASSERT_TRUE(velm::test::waitUntil([&] { return ran.load(); }));
    EXPECT_TRUE(current.load()) << "the first job knows its worker";
    EXPECT_EQ(threadsNamed(name), 1);
    EXPECT_FALSE(executor.isCurrent());
}
