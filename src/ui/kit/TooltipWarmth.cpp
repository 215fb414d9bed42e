/*
 * Keeps a warm flag that warming sets and a delayed task clears, with at most one such task
 * pending.
 */
#include "ui/kit/TooltipWarmth.h"

namespace velm {

void TooltipWarmth::warmUp()
{
    if (m_cooldownTask)
        m_cooldownTask->cancel();
    m_cooldownTask.reset();
    m_isWarm = true;
}

void TooltipWarmth::startCooldown()
{
    if (m_cooldownTask)
        m_cooldownTask->cancel();
    // Expires with this object, so a late task never writes to a destroyed flag.
    std::weak_ptr<bool> alive = m_alive;
    m_cooldownTask = m_scheduler.schedule(kCooldownSeconds, [this, alive] {
        if (alive.lock())
            m_isWarm = false;
    });
}

} // namespace velm
