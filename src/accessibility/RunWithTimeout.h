#pragma once

#include "util/Timeout.h"

namespace velm {

/// Races `operation(stopToken)` against a limit of `seconds` and returns at
/// the limit whatever the operation does: the operation is asked to stop and
/// left to end on its own (its result is then dropped), so a peer that never
/// answers cannot hold the caller past the limit. Returns the operation's
/// value or rethrows its error; throws TimeoutError at the limit.
/// Thread with a Qt event loop only; the operation resumes on that thread.
template <typename Operation>
auto runWithTimeout(double seconds, Operation operation)
    -> QCoro::Task<typename std::invoke_result_t<Operation, std::stop_token>::value_type>
{
    using T = typename std::invoke_result_t<Operation, std::stop_token>::value_type;
    auto race = std::make_shared<detail::TimeoutRace<T>>();

    // The operation owns a share of the race state, so it may outlive this call.
    [](std::shared_ptr<detail::TimeoutRace<T>> state, Operation op) -> QCoro::Task<void> {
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
    if (race->timedOut)
        throw TimeoutError();
    if (race->error)
        std::rethrow_exception(race->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*race->value);
}

} // namespace velm
