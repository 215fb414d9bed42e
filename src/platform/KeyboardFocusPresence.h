#pragma once

#include <optional>

namespace velm {

/// Whether any window of the desktop has the keyboard focus: on an empty
/// workspace none has, and keys sent then reach nobody.
class KeyboardFocusPresence {
public:
    virtual ~KeyboardFocusPresence() = default;
    /// None when the desktop does not say. Main thread only.
    virtual std::optional<bool> anyWindowFocused() const = 0;
};

} // namespace velm
