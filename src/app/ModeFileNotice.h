#pragma once

namespace velm {

class DesktopNotifications;
class ModeManager;

/// Tells the user of every mode file that could not be read: where it was
/// moved so that nothing overwrites it, or that it was left as it is. The
/// files found before this call are told at once. Both must outlive the
/// mode manager's reads.
void tellUnreadableModeFiles(ModeManager& modes, DesktopNotifications& notifications);

} // namespace velm
