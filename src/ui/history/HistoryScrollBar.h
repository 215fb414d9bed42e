#pragma once

#include "ui/kit/ThinScrollBar.h"

namespace velm {

/// The kit's thin scroll bar under the name its first users know.
using HistoryScrollBar = ThinScrollBar;

} // namespace velm
