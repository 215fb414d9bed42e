#pragma once

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <variant>

namespace velm::test {

/// Runs a task to its end on a nested event loop and returns its value or
/// the exception it threw. (QCoro::waitFor never returns when a task throws.)
template <typename T> std::variant<T, std::exception_ptr> waitForOutcome(QCoro::Task<T> task)
{
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
        QEventLoop loop;
    } state;
    [](QCoro::Task<T> task, State& state) -> QCoro::Task<void> {
        try {
            state.value.emplace(co_await std::move(task));
        } catch (...) {
            state.error = std::current_exception();
        }
        state.done = true;
        state.loop.quit();
    }(std::move(task), state);
    if (!state.done)
        state.loop.exec();
    if (state.error)
        return state.error;
    return std::move(*state.value);
}

/// The value of a task that must succeed; rethrows what it threw.
template <typename T> T waitForValue(QCoro::Task<T> task)
{
    auto outcome = waitForOutcome(std::move(task));
    if (auto* error = std::get_if<std::exception_ptr>(&outcome))
        std::rethrow_exception(*error);
    return std::move(std::get<T>(outcome));
}

} // namespace velm::test
