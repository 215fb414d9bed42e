#pragma once

#include "platform/AccessibleElement.h"

namespace velm {

class FocusedElementReader;

/// The focused element of the application with `processIdentifier` when it
/// takes typed text (a text field or area, a combo box, a web document or a
/// terminal); null otherwise or when accessibility cannot tell.
AccessibleElementPtr focusedTextInput(FocusedElementReader& reader, qint32 processIdentifier);

} // namespace velm
