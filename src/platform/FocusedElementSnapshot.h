#pragma once

#include "platform/FocusedElementReader.h"
#include "util/CursorContext.h"
#include "util/PasteConfirmationMonitor.h"

namespace velm {

/// One look at the focused element of a process for the paste confirmation:
/// nothing without a focused element or a readable role; otherwise its role,
/// its value (absent when unreadable) and whether it is editable (false when
/// unreadable). Main thread only.
std::optional<PasteConfirmationSnapshot> focusedElementSnapshot(FocusedElementReader& reader, qint32 processIdentifier);

/// The paste confirmation's snapshot provider over `reader`, which must
/// outlive the provider.
PasteConfirmationMonitor::SnapshotProvider focusedElementSnapshotProvider(FocusedElementReader& reader);

/// The characters around the element's insertion point, from its value and
/// selected range. Main thread only.
CursorContext cursorContextOf(AccessibleElement& element);

} // namespace velm
