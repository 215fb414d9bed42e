#pragma once

#include <optional>

namespace velm {

/// Whether the user is engaged with a toast (hovering it or with its menu
/// open), reported only when that changes: the value present when tracking
/// starts and repeats of the last value are dropped. Plain object.
class MeetingToastEngagement {
public:
    MeetingToastEngagement(bool hovering, bool menuOpen) : m_engaged(hovering || menuOpen) {}

    /// The new engaged flag when it changed, else nothing.
    std::optional<bool> update(bool hovering, bool menuOpen)
    {
        const bool engaged = hovering || menuOpen;
        if (engaged == m_engaged)
            return std::nullopt;
        m_engaged = engaged;
        return engaged;
    }

private:
    bool m_engaged;
};

} // namespace velm
