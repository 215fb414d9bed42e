#pragma once

#include "platform/ActiveWindow.h"

namespace velm {

class ScriptedActiveWindow final : public ActiveWindow {
public:
    std::optional<ActiveWindowInfo> activeWindow() override { return window; }
    std::optional<ActiveWindowInfo> window;
};

} // namespace velm
