/*
 * Gives tests a scheduler and a wall clock that share one count of elapsed seconds. Scheduled work
 * gets an absolute due time and waits in a list until advance() reaches it; work that schedules
 * more work has that run in the same call if it still falls within the span. The date and time are
 * worked out from the elapsed seconds, so delays and displayed times stay in step.
 */
#pragma once

#include "ui/kit/DelayScheduler.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <vector>

namespace velm::test {

/// Delays and a wall clock that move only when the test advances time.
class ManualClock final : public DelayScheduler {
public:
    std::shared_ptr<Handle> schedule(double seconds, std::function<void()> work) override
    {
        auto handle = std::make_shared<Item>();
        handle->due = m_now + seconds;
        handle->order = m_next++;
        handle->work = std::move(work);
        m_items.push_back(handle);
        return handle;
    }

    /// Runs, in time order, everything due within `seconds` from now.
    void advance(double seconds)
    {
        // The small slack absorbs rounding, so that steps of 9.9 and 0.1 do reach a delay of 10.
        const double end = m_now + seconds + 1e-9;
        for (;;) {
            auto next = std::min_element(m_items.begin(), m_items.end(), [](const auto& a, const auto& b) {
                return a->due < b->due || (a->due == b->due && a->order < b->order);
            });
            if (next == m_items.end() || (*next)->due > end)
                break;
            // The item leaves the list before its work runs, since that work may call schedule()
            // and move the list's storage.
            auto item = *next;
            m_items.erase(next);
            m_now = std::max(m_now, item->due);
            if (!item->cancelled)
                item->work();
        }
        m_now = std::max(m_now, end);
    }

    QDateTime now() const { return m_start.addMSecs(qint64(std::llround(m_now * 1000))); }
    double elapsed() const { return m_now; }

private:
    struct Item : Handle {
        double due = 0;
        long order = 0;
        bool cancelled = false;
        std::function<void()> work;
        void cancel() override { cancelled = true; }
    };
    double m_now = 0;
    long m_next = 0;
    QDateTime m_start = QDateTime(QDate(2026, 12, 17), QTime(10, 0), QTimeZone::utc());
    std::vector<std::shared_ptr<Item>> m_items;
};

} // namespace velm::test
