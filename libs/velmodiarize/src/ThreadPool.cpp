/*
 * Workers wait on one locked queue and run tasks outside the lock; stop() raises a flag, wakes
 * them all and joins them after the queue has drained.
 */
#include "ThreadPool.h"

namespace diarize {

ThreadPool::ThreadPool(int count) : m_workerCount(count)
{
    try {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] { work(); });
    } catch (...) {
        // A throwing constructor never reaches the destructor, and destroying a joinable
        // std::thread ends the program, so the started workers are joined here.
        stop();
        throw;
    }
}

ThreadPool::~ThreadPool()
{
    stop();
}

void ThreadPool::stop()
{
    {
        std::lock_guard lock(m_queueLock);
        m_stopping = true;
    }
    m_taskReady.notify_all();
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
    m_threads.clear();
}

void ThreadPool::work()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_queueLock);
            m_taskReady.wait(lock, [this] { return m_stopping || !m_taskQueue.empty(); });
            if (m_stopping && m_taskQueue.empty())
                return;
            task = std::move(m_taskQueue.front());
            m_taskQueue.pop();
        }
        task();
    }
}

} // namespace diarize
