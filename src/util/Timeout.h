#pragma once

#include "util/Error.h"
#include "util/OneShotEvent.h"

#include <QCoroTask>
#include <QTimer>

#include <cmath>
#include <optional>
#include <stop_token>

namespace velm {

/// Thrown when a time limit passes before the operation finishes.
class TimeoutError : public Error {
public:
    QString domain() const override { return QStringLiteral("TimeoutError"); }
    int code() const override { return 0; }
    QString localizedDescription() const override { return QStringLiteral("The operation timed out."); }
};

namespace detail {
template <typename T> struct TimeoutRace {
    std::stop_source stop;
    std::optional<T> value;
    std::exception_ptr error;
    OneShotEvent operationEnded;
    OneShotEvent firstEvent;
    bool timedOut = false;
};
template <> struct TimeoutRace<void> {
    std::stop_source stop;
    std::exception_ptr error;
    OneShotEvent operationEnded;
    OneShotEvent firstEvent;
    bool timedOut = false;
};
} // namespace detail

namespace detail {
/// The race behind withTimeout and runWithTimeout; `awaitOperationAfterLimit`
/// is the one difference between them.
template <typename Operation>
auto raceAgainstLimit(double seconds, Operation operation, bool awaitOperationAfterLimit)
    -> QCoro::Task<typename std::invoke_result_t<Operation, std::stop_token>::value_type>
{
    using T = typename std::invoke_result_t<Operation, std::stop_token>::value_type;
    auto race = std::make_shared<TimeoutRace<T>>();

    // The operation owns a share of the race state, so it may outlive the race.
    [](std::shared_ptr<TimeoutRace<T>> state, Operation op) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await op(state->stop.get_token());
            else
                state->value.emplace(co_await op(state->stop.get_token()));
        } catch (...) {
            state->error = std::current_exception();
        }
        state->operationEnded.set();
        state->firstEvent.set();
    }(race, std::move(operation));

    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [race] {
        if (race->firstEvent.isSet())
            return;
        race->timedOut = true;
        race->stop.request_stop();
        race->firstEvent.set();
    });
    const double milliseconds = std::max(0.0, seconds * 1000.0);
    timer.start(int(std::min(milliseconds, double(std::numeric_limits<int>::max()))));

    co_await race->firstEvent.wait();
    timer.stop();
    if (race->timedOut) {
        if (awaitOperationAfterLimit)
            co_await race->operationEnded.wait();
        throw TimeoutError();
    }
    if (race->error)
        std::rethrow_exception(race->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*race->value);
}
} // namespace detail

/// Races `operation(stopToken)` against a limit of `seconds`. Returns the
/// operation's value or rethrows its error; throws TimeoutError when the limit
/// comes first. Cancellation is cooperative: after the limit the stop token
/// is triggered and the call throws only once the operation has ended.
/// Thread with a Qt event loop only; the operation resumes on that thread.
template <typename Operation>
auto withTimeout(double seconds, Operation operation)
    -> QCoro::Task<typename std::invoke_result_t<Operation, std::stop_token>::value_type>
{
    return detail::raceAgainstLimit(seconds, std::move(operation), true);
}

/// Like withTimeout, but returns at the limit whatever the operation does: the
/// operation is asked to stop and left to end on its own (its result is then
/// dropped), so a peer that never answers cannot hold the caller past the
/// limit.
template <typename Operation>
auto runWithTimeout(double seconds, Operation operation)
    -> QCoro::Task<typename std::invoke_result_t<Operation, std::stop_token>::value_type>
{
    return detail::raceAgainstLimit(seconds, std::move(operation), false);
}

} // namespace velm
