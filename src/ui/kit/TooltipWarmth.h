#pragma once

#include <memory>

#include "ui/kit/DelayScheduler.h"

namespace velm {

/// Whether tooltips are warm: one is shown, or one closed less than 0.3
/// seconds ago. A warm tooltip shows at once and without its entrance.
/// Main thread only.
class TooltipWarmth {
public:
    explicit TooltipWarmth(DelayScheduler& scheduler = DelayScheduler::qtTimers()) : m_scheduler(scheduler) {}

    bool isWarm() const { return m_isWarm; }
    /// A tooltip was presented: warm, and any cool-down is cancelled.
    void warmUp();
    /// A tooltip closed: cold again after 0.3 seconds unless warmed meanwhile.
    void startCooldown();

    static constexpr double kCooldownSeconds = 0.3;

private:
    DelayScheduler& m_scheduler;
    bool m_isWarm = false;
    std::shared_ptr<DelayScheduler::Handle> m_cooldownTask;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velm
