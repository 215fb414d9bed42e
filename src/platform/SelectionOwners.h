#pragma once

#include <QtGlobal>

#include <optional>

namespace velm {

/// Who owns the clipboard or the PRIMARY selection, as the display server
/// has it at this moment (not as the toolkit last heard). Main thread only.
class SelectionOwners {
public:
    virtual ~SelectionOwners() = default;
    /// The owner's window; 0 when nobody owns it; none where it cannot be asked.
    virtual std::optional<quint64> owner(bool primary) = 0;
};

} // namespace velm
