#pragma once

#include "platform/WindowCompositing.h"

namespace velm {

/// On X11 a compositing manager owns the _NET_WM_CM_S0 selection (ICCCM
/// manager selection of the first screen). Without an X connection (another
/// window system, which composes everything itself) it answers true.
class X11WindowCompositing final : public WindowCompositing {
public:
    bool isComposited() const override;
};

} // namespace velm
