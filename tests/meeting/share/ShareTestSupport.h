#pragma once

#include "meeting/share/MeetingShareUpdateDebouncer.h"

#include <QCoroTask>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velm::test {

/// Delays that pass only when the test moves time on.
class ManualShareScheduler final : public ShareDelayScheduler {
public:
    std::shared_ptr<Handle> schedule(double seconds, std::function<void()> work) override
    {
        auto item = std::make_shared<Item>();
        item->due = m_now + seconds;
        item->work = std::move(work);
        m_items.push_back(item);
        return item;
    }
    /// Runs, in time order, what falls due within `seconds`.
    void advance(double seconds)
    {
        const double end = m_now + seconds + 1e-9;
        for (;;) {
            auto next = std::min_element(m_items.begin(), m_items.end(),
                                         [](const auto& a, const auto& b) { return a->due < b->due; });
            if (next == m_items.end() || (*next)->due > end)
                break;
            auto item = *next;
            m_items.erase(next);
            m_now = std::max(m_now, item->due);
            if (!item->cancelled)
                item->work();
        }
        m_now = end;
    }
    double now() const { return m_now; }

private:
    struct Item : Handle {
        double due = 0;
        bool cancelled = false;
        std::function<void()> work;
        void cancel() override { cancelled = true; }
    };
    double m_now = 0;
    std::vector<std::shared_ptr<Item>> m_items;
};

/// The outcome of a task started now and left to run on the event loop.
template <typename T> struct Running {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename T> std::shared_ptr<Running<T>> startTask(QCoro::Task<T> task)
{
    auto state = std::make_shared<Running<T>>();
    [](QCoro::Task<T> task, std::shared_ptr<Running<T>> state) -> QCoro::Task<void> {
        try {
            state->value.emplace(co_await std::move(task));
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    }(std::move(task), state);
    return state;
}

/// The exception a finished task threw, as E; none when it threw nothing or another type.
template <typename E> std::optional<E> errorAs(std::exception_ptr error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const E& expected) {
        return expected;
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace velm::test
