#pragma once

#include "platform/DisplayList.h"

class QScreen;

namespace velm {

class LidSwitch;

/// The screens Qt shows windows on (on X11 the XRandR outputs that have a
/// picture) as active displays; eDP, LVDS and DSI outputs are built in. The
/// built-in panel counts as online unless the lid switch reports the lid
/// closed, so a laptop whose panel is merely switched off, and a desktop
/// without a panel, read as open.
class QtScreenDisplayList final : public DisplayList {
    Q_OBJECT
public:
    /// `lid` may be null (no switch service).
    explicit QtScreenDisplayList(LidSwitch* lid, QObject* parent = nullptr);

    std::optional<std::vector<DisplayInfo>> activeDisplays() const override;
    std::optional<std::vector<DisplayInfo>> onlineDisplays() const override;

    /// Whether an output of this name is a laptop's own panel.
    static bool isBuiltinOutputName(const QString& name);

private:
    void watch(QScreen* screen);
    LidSwitch* m_lid;
};

} // namespace velm
