#pragma once

namespace velm {

/// Whether the desktop composes translucent windows. Without a compositor
/// a translucent window shows black where it should be clear, so effects
/// that rely on one fall back. Main thread only.
class WindowCompositing {
public:
    virtual ~WindowCompositing() = default;
    virtual bool isComposited() const = 0;
};

} // namespace velm
