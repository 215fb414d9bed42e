#pragma once

namespace velm {

/// Opens a panel of the desktop's own settings.
class DesktopSettingsLauncher {
public:
    enum class Panel { sound, accessibility };
    virtual ~DesktopSettingsLauncher() = default;
    /// False when no settings program for the panel is installed (logged).
    /// Main thread; returns at once.
    virtual bool open(Panel panel) = 0;
};

} // namespace velm
