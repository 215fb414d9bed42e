/*
 * Spreads the items of one job over sleeping or spinning workers and the submitting thread. The
 * submitter publishes a job on its own stack and raises the generation; workers notice the new
 * number, count themselves active and draw indexes from a shared counter. The submitter returns
 * only when all items are done and no worker is active.
 */
#include "DspWorkerPool.h"

#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace velmoloudness {

namespace {

// Marks pool threads, so that a nested parallel_for runs serially instead of submitting another
// job.
thread_local bool inPoolWorker = false;

constexpr int kSubmitterPauses = 4096;
// Reading the clock costs more than a pause, so it is read on every 64th pass only.
constexpr int kClockCheckInterval = 64;
constexpr auto kSpinBeforeSleep = std::chrono::nanoseconds(100000);

inline void cpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}

template <typename Predicate>
void pauseThenYieldUntil(Predicate done)
{
    for (int i = 0; !done(); ++i) {
        if (i < kSubmitterPauses)
            cpuPause();
        else
            std::this_thread::yield();
    }
}

} // namespace

DspWorkerPool& DspWorkerPool::shared()
{
    // Never destroyed: workers may still sleep on it while the process exits.
    static DspWorkerPool* pool = new DspWorkerPool(std::thread::hardware_concurrency());
    return *pool;
}

DspWorkerPool::DspWorkerPool(unsigned size) : m_size(size > 1 ? size : 1)
{
    m_threads.reserve(m_size - 1);
    for (unsigned i = 1; i < m_size; ++i)
        m_threads.emplace_back([this] { workerLoop(); });
}

DspWorkerPool::~DspWorkerPool()
{
    // Set before the generation changes, so a worker that sees the new generation also sees the
    // stop.
    m_stopping.store(true);
    m_generation.fetch_add(1);
    {
        std::lock_guard lock(m_sleepLock);
    }
    m_wake.notify_all();
    for (auto& thread : m_threads)
        thread.join();
}

void DspWorkerPool::runItems(DspJob& job)
{
    for (;;) {
        // Each index is handed out once; threads that draw a number past the end simply leave.
        const std::size_t index = job.next.fetch_add(1);
        if (index >= job.count)
            return;
        job.callback(job.context, index);
        job.done.fetch_add(1);
    }
}

void DspWorkerPool::parallel_for(std::size_t count, Callback callback, void* context)
{
    if (count == 0)
        return;
    std::unique_lock submit(m_submitLock, std::defer_lock);
    if (count == 1 || m_threads.empty() || inPoolWorker || !submit.try_lock()) {
        for (std::size_t i = 0; i < count; ++i)
            callback(context, i);
        return;
    }

    DspJob job;
    job.callback = callback;
    job.context = context;
    job.count = count;
    m_job.exchange(&job);
    m_generation.fetch_add(1);
    if (m_sleepers.load() > 0) {
        {
            // A worker holds this lock from its generation check until it sleeps, so taking it
            // once ensures the notification is not lost.
            std::lock_guard lock(m_sleepLock);
        }
        m_wake.notify_all();
    }

    runItems(job);
    pauseThenYieldUntil([&] { return job.done.load() == count; });
    // No worker may still hold a pointer into this frame when we return.
    m_job.exchange(nullptr);
    pauseThenYieldUntil([&] { return m_active.load() == 0; });
}

void DspWorkerPool::workerLoop()
{
    inPoolWorker = true;
    std::uint64_t seen = 0;
    for (;;) {
        const auto started = std::chrono::steady_clock::now();
        for (unsigned pass = 1; m_generation.load() == seen; ++pass) {
            cpuPause();
            if (pass % kClockCheckInterval != 0)
                continue;
            if (std::chrono::steady_clock::now() - started <= kSpinBeforeSleep)
                continue;
            std::unique_lock lock(m_sleepLock);
            m_sleepers.fetch_add(1);
            m_wake.wait(lock, [&] { return m_generation.load() != seen; });
            m_sleepers.fetch_sub(1);
        }
        seen = m_generation.load();
        if (m_stopping.load())
            return;
        // Counting in before loading the job matters: either the worker finds null, or the
        // submitter sees it active and keeps the job alive.
        m_active.fetch_add(1);
        if (DspJob* job = m_job.load())
            runItems(*job);
        m_active.fetch_sub(1);
    }
}

} // namespace velmoloudness
