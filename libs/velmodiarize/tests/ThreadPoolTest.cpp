/*
 * Checks that results and exceptions reach the caller through futures, and that destroying a pool
 * finishes its queue first.
 */
#include "ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>

using diarize::ThreadPool;

TEST(ThreadPoolTest, EachTaskDeliversItsOwnResult)
{
    ThreadPool pool(2);
    std::vector<std::future<int>> results;
    for (int i = 0; i < 10; ++i)
        results.push_back(pool.enqueue([](int x) { return x * x; }, i));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(results[static_cast<std::size_t>(i)].get(), i * i);
    auto failing = pool.enqueue([]() -> int { throw std::runtime_error("task failed"); });
    EXPECT_THROW(failing.get(), std::runtime_error);
}

TEST(ThreadPoolTest, DestructionRunsEveryQueuedTask)
{
    std::atomic<int> ran{0};
    {
        // The pool dies at the end of this block, before ran is read.
        ThreadPool pool(2);
        for (int i = 0; i < 50; ++i)
            pool.enqueue([&ran] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 50);
    // With no threads nothing takes the task, so its future stays unready.
    ThreadPool idle(0);
    auto never = idle.enqueue([] { return 1; });
    EXPECT_EQ(never.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
}
