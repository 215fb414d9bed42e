#pragma once

namespace velm {

/// The desktop's own action for the Globe (Fn) key, as the settings tip
/// asks about it: whether pressing Fn runs something besides our shortcut,
/// and a way to turn that off or to open the desktop's keyboard settings.
class GlobeKeyActions {
public:
    virtual ~GlobeKeyActions() = default;
    /// True when pressing the key also runs a desktop action.
    virtual bool keyRunsAnAction() const = 0;
    /// Asks the desktop to do nothing on the key; true when it now does nothing.
    virtual bool setKeyToDoNothing() = 0;
    /// Opens the desktop's keyboard settings.
    virtual void openKeyboardSettings() = 0;
};

/// Linux desktops keep no action for the Fn key (it seldom even reaches
/// the X server), so there is never anything to warn about.
class DesktopGlobeKeyActions final : public GlobeKeyActions {
public:
    bool keyRunsAnAction() const override { return false; }
    bool setKeyToDoNothing() override { return true; }
    void openKeyboardSettings() override {}
};

} // namespace velm
