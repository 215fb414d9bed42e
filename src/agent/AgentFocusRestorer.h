#pragma once

#include "platform/FrontmostApplication.h"

namespace velm {

/// Gives the keyboard focus back to an application: activates its window
/// and focuses the text element that had the focus. Main thread.
class AgentFocusRestorer {
public:
    virtual ~AgentFocusRestorer() = default;
    /// False, logged by the backend, when the application could not be activated.
    virtual bool restore(const RunningApplication& application) = 0;
};

} // namespace velm
