/*
 * Keeps scheduled work in a list and runs it inside advance, on the caller's thread, once the
 * hand-moved time reaches it.
 */
#pragma once

#include "ui/kit/DelayScheduler.h"

#include <algorithm>
#include <vector>

namespace velm::test {

/// A clock the test moves by hand.
class ManualDelays final : public DelayScheduler {
public:
    struct Job : Handle {
        double due = 0;
        std::function<void()> work;
        bool cancelled = false;
        void cancel() override { cancelled = true; }
    };
    std::shared_ptr<Handle> schedule(double seconds, std::function<void()> work) override
    {
        auto job = std::make_shared<Job>();
        job->due = now + seconds;
        job->work = std::move(work);
        jobs.push_back(job);
        return job;
    }
    void advance(double seconds)
    {
        now += seconds;
        for (;;) {
            // The small tolerance lets 4.9 and then 0.1 reach a delay of 5 despite rounding.
            auto due = std::find_if(jobs.begin(), jobs.end(),
                                    [this](const auto& job) { return !job->cancelled && job->due <= now + 1e-9; });
            if (due == jobs.end())
                break;
            const auto job = *due;
            // Taken out before it runs, since the work may schedule again and change the list; the
            // search then starts afresh.
            jobs.erase(due);
            job->work();
        }
    }
    double now = 0;
    std::vector<std::shared_ptr<Job>> jobs;
};

} // namespace velm::test
