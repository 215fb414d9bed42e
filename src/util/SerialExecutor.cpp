#include "util/SerialExecutor.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace velm {

struct SerialExecutor::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::thread thread;
    std::atomic<std::thread::id> id{}; ///< the thread's, once started; read without the mutex
};

SerialExecutor::SerialExecutor(QString name) : m_name(std::move(name)), m_worker(std::make_unique<Worker>()) {}

SerialExecutor::~SerialExecutor()
{
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->stopping = true;
    }
    m_worker->wake.notify_one();
    if (m_worker->thread.joinable())
        m_worker->thread.join();
}

void SerialExecutor::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->jobs.push_back(std::move(job));
        // Started by the first job: most engines of a launch get none until
        // the user records, and each waiting thread holds its stack.
        if (!m_worker->thread.joinable())
            startWorker();
    }
    m_worker->wake.notify_one();
}

void SerialExecutor::startWorker()
{
    Worker* worker = m_worker.get();
    const QByteArray threadName = m_name.right(15).toUtf8();
    worker->thread = std::thread([worker, threadName] {
        pthread_setname_np(pthread_self(), threadName.constData());
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(worker->mutex);
                worker->wake.wait(lock, [worker] { return worker->stopping || !worker->jobs.empty(); });
                if (worker->jobs.empty())
                    return;
                job = std::move(worker->jobs.front());
                worker->jobs.pop_front();
            }
            job();
        }
    });
    // Before the worker can take the job: it waits for the mutex held here.
    worker->id.store(worker->thread.get_id());
}

bool SerialExecutor::isCurrent() const
{
    return std::this_thread::get_id() == m_worker->id.load();
}

} // namespace velm
