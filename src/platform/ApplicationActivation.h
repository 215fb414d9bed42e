#pragma once

#include "platform/FrontmostApplication.h"

namespace velm {

/// Brings an application's window back to the front, so that the keyboard
/// focus returns to where the user was. Main thread.
class ApplicationActivation {
public:
    virtual ~ApplicationActivation() = default;
    /// False, with the reason logged, when nothing could be activated.
    virtual bool activate(const RunningApplication& application) = 0;
};

} // namespace velm
