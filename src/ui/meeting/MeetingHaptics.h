#pragma once

namespace velm {

/// The completion tap of a trackpad has no desktop counterpart here: the
/// request is only counted, so that tests see when it would have played.
class MeetingHaptics {
public:
    void performLevelChange() { ++m_performed; }
    int performedCount() const { return m_performed; }

private:
    int m_performed = 0;
};

} // namespace velm
