/*
 * Falls back to the Qt timers when no delay scheduler was given.
 */
#include "ui/onboarding/flow/OnboardingServices.h"

#include "ui/kit/DelayScheduler.h"

namespace velm {

DelayScheduler& OnboardingServices::delayScheduler() const
{
    return delays ? *delays : DelayScheduler::qtTimers();
}

} // namespace velm
