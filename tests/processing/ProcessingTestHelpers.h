#pragma once

#include "util/Logger.h"

#include <QCoroTask>
#include <QStringList>

#include <exception>
#include <memory>
#include <mutex>
#include <optional>

namespace velm::test {

/// The end of a coroutine started by `start`: empty while it runs.
struct Completion {
    bool done = false;
    std::exception_ptr error;
};

/// Starts `task` and records when and how it ends.
template <typename Awaitable> std::shared_ptr<Completion> start(Awaitable task)
{
    auto completion = std::make_shared<Completion>();
    [](Awaitable awaited, std::shared_ptr<Completion> out) -> QCoro::Task<> {
        try {
            co_await std::move(awaited);
        } catch (...) {
            out->error = std::current_exception();
        }
        out->done = true;
    }(std::move(task), completion);
    return completion;
}

/// Collects log lines while alive; restores the logger's sinks afterwards.
class CapturedLog {
public:
    CapturedLog();
    ~CapturedLog();
    QStringList lines() const;
    bool contains(const QString& text) const;

private:
    class Sink;
    std::shared_ptr<Sink> m_sink;
};

} // namespace velm::test
