#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <coroutine>
#include <functional>

namespace velm {

/// True on the thread that runs the application's event loop.
inline bool isMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

/// Runs `work` on a later turn of the main event loop. Any thread.
inline void postToMain(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

/// Runs `work` on `context`'s thread on a later turn; dropped when `context`
/// is destroyed first. Any thread.
inline void postTo(QObject* context, std::function<void()> work)
{
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

/// `co_await resumeOnMain();` continues the coroutine on the main thread.
struct resumeOnMain {
    bool await_ready() const noexcept { return isMainThread(); }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        postToMain([handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace velm
