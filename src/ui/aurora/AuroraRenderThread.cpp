#include "ui/aurora/AuroraRenderThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <mutex>

namespace velm {

namespace {

struct RenderThread {
    QThread* thread = nullptr;
    QObject* worker = nullptr; ///< lives on the thread; jobs are queued to it
};

std::mutex& renderThreadMutex()
{
    static std::mutex mutex;
    return mutex;
}

RenderThread& renderThreadState()
{
    static RenderThread state;
    return state;
}

void stopRenderThread()
{
    RenderThread stopped;
    {
        std::lock_guard lock(renderThreadMutex());
        std::swap(stopped, renderThreadState());
    }
    if (!stopped.thread)
        return;
    stopped.thread->quit();
    stopped.thread->wait();
    delete stopped.worker;
    delete stopped.thread;
}

/// The running thread, started on first use; null without an application.
RenderThread startedRenderThread()
{
    std::lock_guard lock(renderThreadMutex());
    RenderThread& state = renderThreadState();
    if (!state.thread && QCoreApplication::instance()) {
        state.thread = new QThread;
        state.thread->setObjectName(QStringLiteral("Aurora render"));
        state.worker = new QObject;
        state.worker->moveToThread(state.thread);
        state.thread->start(QThread::HighPriority);
        // Runs while the application object is destroyed, before the
        // statics: the thread is stopped while Qt is still there.
        qAddPostRoutine(stopRenderThread);
    }
    return state;
}

} // namespace

void AuroraRenderThread::post(std::function<void()> job)
{
    const RenderThread state = startedRenderThread();
    if (state.worker)
        QMetaObject::invokeMethod(state.worker, std::move(job), Qt::QueuedConnection);
}

QThread* AuroraRenderThread::thread()
{
    return startedRenderThread().thread;
}

} // namespace velm
