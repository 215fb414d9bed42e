#pragma once

#include <QString>

namespace velm {

struct ActiveWindowInfo;

/// Whether a window belongs to a terminal emulator, by its window class or
/// instance name. Terminals read Control+V and Control+C as keys of the
/// program inside (Control+C interrupts it), so they paste and copy with
/// Control+Shift+V and Control+Shift+C.
bool isTerminalEmulatorWindow(const ActiveWindowInfo& window);
bool isTerminalEmulatorWindowClass(const QString& windowClassOrInstance);

} // namespace velm
