#pragma once

#include "util/Atomic.h"

namespace velm {

/// Set when the settings file or the modes folder could not be read because
/// access was denied; while set, the stores keep their in-memory defaults and
/// write no default files. Cleared only by a successful data-folder recovery.
/// False at start. Any thread.
Atomic<bool>& dataFolderAccessDenied();

} // namespace velm
