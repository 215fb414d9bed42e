#pragma once

#include "ui/kit/DelayScheduler.h"

#include <algorithm>
#include <vector>

namespace velm::test {

/// Delays that run only when the test advances time.
class ManualScheduler final : public DelayScheduler {
public:
    std::shared_ptr<Handle> schedule(double seconds, std::function<void()> work) override
    {
        auto handle = std::make_shared<Item>();
        handle->due = m_now + seconds;
        handle->work = std::move(work);
        m_items.push_back(handle);
        return handle;
    }

    /// Seconds advanced so far; while a piece of work runs, its due time.
    double now() const { return m_now; }

    /// Work scheduled and neither run nor cancelled yet.
    int pendingCount() const
    {
        return int(std::count_if(m_items.begin(), m_items.end(), [](const auto& item) { return !item->cancelled; }));
    }

    /// Runs, in time order, everything due within `seconds` from now.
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

} // namespace velm::test
