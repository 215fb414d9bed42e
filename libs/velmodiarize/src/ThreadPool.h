// A fixed set of worker threads on one first-in-first-out queue. Tasks start
// in submission order; their results and exceptions come back through
// futures. Destruction runs every queued task, then joins the workers.
#pragma once

#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <queue>
#include <stdexcept>
#include <thread>
#include <vector>

namespace diarize {

class ThreadPool {
public:
    /// Starts `count` workers (0: none, and nothing submitted ever runs). If
    /// a worker cannot be started, the ones started are joined and the error
    /// passes on.
    explicit ThreadPool(int count);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    /// Any thread. Throws "enqueue on stopped ThreadPool" once stopping.
    template <typename Function, typename... Arguments>
    auto enqueue(Function&& function, Arguments&&... arguments)
        -> std::future<std::invoke_result_t<Function, Arguments...>>
    {
        using Result = std::invoke_result_t<Function, Arguments...>;
        auto task = std::make_shared<std::packaged_task<Result()>>(
            std::bind(std::forward<Function>(function), std::forward<Arguments>(arguments)...));
        std::future<Result> result = task->get_future();
        {
            std::lock_guard lock(m_queueLock);
            if (m_stopping)
                throw std::runtime_error("enqueue on stopped ThreadPool");
            m_taskQueue.emplace([task] { (*task)(); });
        }
        m_taskReady.notify_one();
        return result;
    }

    int workerCount() const { return m_workerCount; }

private:
    void stop();
    void work();

    int m_workerCount;
    std::vector<std::thread> m_threads;
    std::queue<std::function<void()>> m_taskQueue;
    std::mutex m_queueLock;
    std::condition_variable m_taskReady;
    bool m_stopping = false;
};

} // namespace diarize
