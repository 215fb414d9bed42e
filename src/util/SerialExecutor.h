#pragma once

#include <QObject>
#include <QPointer>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace velm {

/// One worker thread that runs queued jobs one at a time, in order: the
/// strand of an engine. Results come back to the awaiting thread. The
/// thread starts with the first job.
class SerialExecutor {
public:
    explicit SerialExecutor(QString name);
    ~SerialExecutor(); ///< Runs the jobs already queued, then joins.
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    /// Queues a job. Any thread; non-blocking.
    void post(std::function<void()> job);
    /// True when called from this executor's worker.
    bool isCurrent() const;
    const QString& name() const { return m_name; }

    /// `co_await executor.run(fn)`: runs `fn` on the worker and resumes the
    /// awaiting coroutine on its own thread (which needs an event loop) with
    /// the result or the exception `fn` threw.
    template <typename Function>
    auto run(Function function);

private:
    struct Worker;
    void startWorker(); ///< With the worker's mutex held.
    QString m_name;
    std::unique_ptr<Worker> m_worker;
};

namespace detail {
template <typename Function>
struct SerialRunAwaiter {
    using Result = std::invoke_result_t<Function>;
    SerialExecutor* executor;
    Function function;
    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
    std::exception_ptr error;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The context object lives on the awaiting thread; the worker posts
        // the resumption to it.
        auto* context = new QObject();
        executor->post([this, handle, context] {
            try {
                if constexpr (std::is_void_v<Result>)
                    function();
                else
                    value.emplace(function());
            } catch (...) {
                error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                context,
                [handle, context] {
                    context->deleteLater();
                    handle.resume();
                },
                Qt::QueuedConnection);
        });
    }
    Result await_resume()
    {
        if (error)
            std::rethrow_exception(error);
        if constexpr (!std::is_void_v<Result>)
            return std::move(*value);
    }
};
} // namespace detail

template <typename Function>
auto SerialExecutor::run(Function function)
{
    return detail::SerialRunAwaiter<Function>{this, std::move(function)};
}

} // namespace velm
