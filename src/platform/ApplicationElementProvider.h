#pragma once

#include "platform/AccessibleElement.h"

#include <QtGlobal>

namespace velm {

/// The accessibility element that stands for a whole application.
class ApplicationElementProvider {
public:
    virtual ~ApplicationElementProvider() = default;
    /// The application element of a process, null when the process exposes
    /// none. Main thread only.
    virtual AccessibleElementPtr applicationElement(qint32 processIdentifier) = 0;
};

} // namespace velm
