#pragma once

#include <functional>

namespace velm {

class ModeManager;

/// The prompts' question to the mode manager: the meeting mode, created when
/// missing, still needs its models set up.
std::function<bool()> meetingModelsNeedSetupCheck(ModeManager& modes);

} // namespace velm
