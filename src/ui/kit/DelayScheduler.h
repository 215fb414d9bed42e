#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace velm {

/// Runs work on the main thread after a delay, cancellably. The kit's timed
/// rules (tooltip warm-up and cool-down, delayed closes) go through it so
/// that tests can step time by hand. Main thread only.
class DelayScheduler {
public:
    /// A scheduled piece of work that can still be cancelled.
    class Handle {
    public:
        virtual ~Handle() = default;
        virtual void cancel() = 0;
    };

    virtual ~DelayScheduler() = default;
    /// Runs `work` after `seconds`; dropping the handle does not cancel.
    virtual std::shared_ptr<Handle> schedule(double seconds, std::function<void()> work) = 0;

    /// Qt timers on the main event loop.
    static DelayScheduler& qtTimers();
};

} // namespace velm
