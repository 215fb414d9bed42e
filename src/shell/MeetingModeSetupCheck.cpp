/*
 * Builds a callback that holds the mode manager by reference, so the manager must outlive it.
 */
#include "shell/MeetingModeSetupCheck.h"

#include "modes/ModeManager.h"

namespace velm {

std::function<bool()> meetingModelsNeedSetupCheck(ModeManager& modes)
{
    return [&modes] { return modes.meetingModelsNeedSetup(modes.ensureSystemMode(ModeType::meeting)); };
}

} // namespace velm
