#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace velmoloudness {

/// A small pool that runs one job at a time: a function called once for each
/// index, with the submitting thread working on it too. Idle workers spin for
/// about 100 µs and then sleep, so back-to-back jobs start without a wake-up
/// delay while an idle process uses no processor time.
class DspWorkerPool {
public:
    using Callback = void (*)(void* context, std::size_t index);

    /// The process-wide pool sized to the hardware thread count. Any thread.
    /// It lives until the process ends.
    static DspWorkerPool& shared();

    /// A pool of `size` threads in all (size - 1 workers; 0 counts as 1).
    explicit DspWorkerPool(unsigned size);
    ~DspWorkerPool(); ///< Stops and joins the workers; no job may be running.
    DspWorkerPool(const DspWorkerPool&) = delete;
    DspWorkerPool& operator=(const DspWorkerPool&) = delete;

    unsigned size() const { return m_size; }

    /// Calls callback(context, i) for every i in [0, count) and returns when
    /// all calls have finished. Any thread; runs serially when the pool is
    /// busy, has no workers, or is called from inside a job.
    void parallel_for(std::size_t count, Callback callback, void* context);

    /// Calls body(from, to) over ranges that together cover [first, end)
    /// exactly once: min(4 * size, n) ranges when n >= grain and the pool has
    /// more than one thread, else one range in the calling thread.
    template <typename Body>
    void parallel_for_chunked(std::size_t first, std::size_t end, std::size_t grain, Body&& body);

private:
    struct DspJob {
        Callback callback = nullptr;
        void* context = nullptr;
        std::size_t count = 0;
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> done{0};
    };

    void workerLoop();
    static void runItems(DspJob& job);

    std::vector<std::thread> m_threads;
    unsigned m_size = 1;
    std::mutex m_submitLock;
    std::mutex m_sleepLock;
    std::condition_variable m_wake;
    std::atomic<DspJob*> m_job{nullptr};
    std::atomic<std::uint64_t> m_generation{0};
    std::atomic<std::int32_t> m_active{0};
    std::atomic<std::int32_t> m_sleepers{0};
    std::atomic<bool> m_stopping{false};
};

template <typename Body>
void DspWorkerPool::parallel_for_chunked(std::size_t first, std::size_t end, std::size_t grain, Body&& body)
{
    const std::size_t n = end > first ? end - first : 0;
    if (n == 0)
        return;
    if (n < grain || std::min<std::size_t>(n, m_size) <= 1) {
        body(first, end);
        return;
    }
    struct Split {
        std::size_t first, per, rem;
        Body* body;
    };
    const std::size_t tasks = std::min<std::size_t>(std::size_t(4) * m_size, n);
    Split split{first, n / tasks, n % tasks, &body};
    parallel_for(
        tasks,
        [](void* context, std::size_t t) {
            auto& s = *static_cast<Split*>(context);
            const std::size_t from = s.first + t * s.per + std::min(t, s.rem);
            const std::size_t to = from + s.per + (t < s.rem ? 1 : 0);
            (*s.body)(from, to);
        },
        &split);
}

} // namespace velmoloudness
