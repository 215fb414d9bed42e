#pragma once

#include "platform/AccessibleElement.h"

#include <QtGlobal>

#include <memory>
#include <optional>

namespace velm {

/// Finds the element that has the keyboard focus in another application.
class FocusedElementReader {
public:
    virtual ~FocusedElementReader() = default;

    /// The focused element of the process (the frontmost application's when
    /// absent); null when there is no such application or nothing to read;
    /// the application itself when it names neither a focus nor a window.
    /// Each message is bounded by a timeout of 0.25 seconds. Main thread only.
    virtual std::shared_ptr<AccessibleElement> focusedAXElement(std::optional<qint32> processIdentifier) = 0;
};

} // namespace velm
