/*
 * Checks how the worker pool hands out work: which indices run, on which thread, in which ranges,
 * and with loops nested or submitted from two threads at once. The tests pass `record` and a
 * Recorder to the plain loop and use chunkRanges for the chunked one. They read the results
 * without a lock after the loop call, which relies on that call returning only when all its work
 * is done.
 */
#include "DspWorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using velmoloudness::DspWorkerPool;

namespace {

// The mutex guards both vectors, and equal positions in them belong to the same call.
struct Recorder {
    std::mutex mutex;
    std::vector<std::size_t> indices;
    std::vector<std::thread::id> threads;
};

void record(void* context, std::size_t index)
{
    auto& r = *static_cast<Recorder*>(context);
    std::lock_guard lock(r.mutex);
    r.indices.push_back(index);
    r.threads.push_back(std::this_thread::get_id());
}

// Ranges arrive in whatever order threads finish them, so they are sorted by start before
// comparing.
std::vector<std::pair<std::size_t, std::size_t>> chunkRanges(DspWorkerPool& pool, std::size_t n, std::size_t grain)
{
    std::mutex mutex;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    pool.parallel_for_chunked(0, n, grain, [&](std::size_t from, std::size_t to) {
        std::lock_guard lock(mutex);
        ranges.emplace_back(from, to);
    });
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}

} // namespace

TEST(DspWorkerPoolTest, EveryIndexRunsOnceForEachPoolSize)
{
    // A size of 0 must act like 1. Count 7 leaves some of eight threads without an index, and
    // count 0 must not call the function.
    for (unsigned size : {0u, 1u, 2u, 8u}) {
        DspWorkerPool pool(size);
        EXPECT_EQ(pool.size(), std::max(size, 1u));
        for (std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(1000)}) {
            Recorder r;
            pool.parallel_for(count, record, &r);
            std::sort(r.indices.begin(), r.indices.end());
            // Stops the test on a wrong count, as the loop below would read past the end.
            ASSERT_EQ(r.indices.size(), count) << "size " << size;
            for (std::size_t i = 0; i < count; ++i)
                EXPECT_EQ(r.indices[i], i);
        }
    }
}

TEST(DspWorkerPoolTest, OneThreadRunsEverythingInTheCaller)
{
    DspWorkerPool pool(1);
    Recorder r;
    pool.parallel_for(50, record, &r);
    for (auto id : r.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
    // In index order, since nothing else runs.
    EXPECT_TRUE(std::is_sorted(r.indices.begin(), r.indices.end()));
}

TEST(DspWorkerPoolTest, NestedLoopRunsSeriallyInsideTheJob)
{
    DspWorkerPool pool(4);
    // Atomic members, since several of the 16 jobs may update them at once.
    struct Context {
        DspWorkerPool* pool;
        std::atomic<int> total{0};
        std::atomic<bool> crossedThreads{false};
    } context{&pool};
    pool.parallel_for(
        16,
        [](void* raw, std::size_t) {
            auto& c = *static_cast<Context*>(raw);
            // Local to one outer job, so each thread id in it must be that job's own.
            Recorder inner;
            c.pool->parallel_for(10, record, &inner);
            for (auto id : inner.threads) {
                if (id != std::this_thread::get_id())
                    c.crossedThreads = true;
            }
            c.total += int(inner.indices.size());
        },
        &context);
    // 16 outer jobs times 10 inner indices.
    EXPECT_EQ(context.total.load(), 160);
    EXPECT_FALSE(context.crossedThreads.load());
}

TEST(DspWorkerPoolTest, ConcurrentSubmittersBothComplete)
{
    DspWorkerPool pool(4);
    // Each call has its own sum, so an index that ends up in the other submitter's job shows in
    // both totals.
    auto work = [&pool] {
        std::atomic<long> sum{0};
        for (int round = 0; round < 200; ++round) {
            pool.parallel_for(
                64, [](void* raw, std::size_t i) { *static_cast<std::atomic<long>*>(raw) += long(i); }, &sum);
        }
        return sum.load();
    };
    long a = 0, b = 0;
    std::thread other([&] { a = work(); });
    b = work();
    other.join();
    // The indices 0 to 63 add up to 2016 per round.
    EXPECT_EQ(a, 200L * 2016);
    EXPECT_EQ(b, 200L * 2016);
}

TEST(DspWorkerPoolTest, ChunkedSplitsAsDocumented)
{
    DspWorkerPool eight(8);
    // Ten items are too few for 32 ranges, so each gets its own, although the grain is 2.
    auto ranges = chunkRanges(eight, 10, 2);
    ASSERT_EQ(ranges.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(ranges[i], std::make_pair(i, i + 1));

    // 32 ranges are four times the pool size. 100 = 32 * 3 + 4, so the first four take one item
    // more.
    ranges = chunkRanges(eight, 100, 2);
    ASSERT_EQ(ranges.size(), 32u);
    std::size_t expectedFrom = 0;
    for (std::size_t t = 0; t < ranges.size(); ++t) {
        EXPECT_EQ(ranges[t].first, expectedFrom);
        EXPECT_EQ(ranges[t].second - ranges[t].first, t < 4 ? 4u : 3u);
        expectedFrom = ranges[t].second;
    }
    EXPECT_EQ(expectedFrom, 100u);

    // Below the grain, or on one thread: one range in the caller.
    EXPECT_EQ(chunkRanges(eight, 1, 2), (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}}));
    DspWorkerPool one(1);
    EXPECT_EQ(chunkRanges(one, 100, 2), (std::vector<std::pair<std::size_t, std::size_t>>{{0, 100}}));
}

TEST(DspWorkerPoolTest, IdleWorkersSleepAndWakeForTheNextJob)
{
    DspWorkerPool pool(3);
    // Repeated, so that the workers go from idle to busy more than once.
    for (int round = 0; round < 3; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // past the spin time
        Recorder r;
        pool.parallel_for(100, record, &r);
        EXPECT_EQ(r.indices.size(), 100u);
    }
}
