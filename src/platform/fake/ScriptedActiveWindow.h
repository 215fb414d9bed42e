#pragma once

#include "platform/ActiveWindow.h"

#include <map>

namespace velm {

class ScriptedActiveWindow final : public ActiveWindow {
public:
    std::optional<ActiveWindowInfo> activeWindow() override { return window; }
    std::optional<WindowTiles> activeWindowLook() override
    {
        return window ? windowLook(window->windowIdentifier) : std::nullopt;
    }
    std::optional<WindowTiles> windowLook(quint64 windowIdentifier) override
    {
        const auto look = looks.find(windowIdentifier);
        return look == looks.end() ? std::nullopt : std::optional(look->second);
    }
    std::optional<ActiveWindowInfo> window;
    /// What each window shows, by its identifier; none for one not here.
    std::map<quint64, WindowTiles> looks;
};

} // namespace velm
