/*
 * Resolves the thread count from one process-wide atomic, where 0 stands for the hardware-based
 * default. Loops ask for it directly or through the work threshold, and a new setting is passed on
 * to Eigen at once.
 */
#include "Parallelism.h"

#include <Eigen/Core>

#include <algorithm>
#include <atomic>
#include <thread>

namespace velmoconformer {

namespace {

int defaultThreadCount()
{
    const unsigned hardware = std::thread::hardware_concurrency();
    // hardware_concurrency may report 0, which becomes 1; 16 becomes 4.
    return std::clamp(static_cast<int>(hardware), 1, 4);
}

std::atomic<int>& storedThreadCount()
{
    static std::atomic<int> count{0};
    return count;
}

} // namespace

int threadCount()
{
    const int count = storedThreadCount().load(std::memory_order_relaxed);
    return count > 0 ? count : defaultThreadCount();
}

void setThreadCount(int threads)
{
    storedThreadCount().store(threads > 0 ? threads : 0, std::memory_order_relaxed);
    useThreadCount();
}

bool worthThreads(long long operations)
{
    return threadCount() > 1 && operations >= (1LL << 20);
}

void useThreadCount()
{
    Eigen::setNbThreads(threadCount());
}

} // namespace velmoconformer
