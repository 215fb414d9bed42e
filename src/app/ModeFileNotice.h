#pragma once

namespace velm {

class DesktopNotifications;
class ModeManager;
class SettingsManager;
class UserDefaults;

/// Tells the user of every mode file that could not be read: where it was
/// moved so that nothing overwrites it, or that it was left as it is. The
/// files found before this call are told at once. Both must outlive the
/// mode manager's reads.
void tellUnreadableModeFiles(ModeManager& modes, DesktopNotifications& notifications);

/// The same for the settings files: settings.json, and the preferences file
/// found at start in no state to be read (a FIFO, a link, a device). All
/// three must outlive the settings manager's reads.
void tellUnreadableSettingsFiles(SettingsManager& settings, const UserDefaults& defaults,
                                 DesktopNotifications& notifications);

} // namespace velm
