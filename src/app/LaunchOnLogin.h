#pragma once

#include <QString>

namespace velm {

class UserDefaults;

/// Starts the application when the user logs in, through an XDG autostart
/// entry (velmorandine.desktop in the autostart folder). Main thread only.
class LaunchOnLogin {
public:
    static constexpr auto kLaunchOnLoginKey = "launchOnLogin";
    static constexpr auto kHasLaunchedBeforeKey = "hasLaunchedBefore";

    /// Empty folder: $XDG_CONFIG_HOME/autostart. Empty executable: this program.
    explicit LaunchOnLogin(QString autostartFolder = {}, QString executable = {});

    /// The entry exists and is not switched off (Hidden or the GNOME key).
    bool isEnabled() const;
    /// Writes or removes the entry; failures are logged, never thrown.
    /// Enabling an enabled entry writes it anew (the program may have moved).
    void setEnabled(bool enabled);

    /// At launch: registers again when the user asked for it and the entry
    /// is missing; then remembers that the application has launched.
    void applyAtLaunch(UserDefaults& defaults);

    QString entryPath() const;
    /// The Exec value for `program`, quoted and escaped as desktop entries need.
    static QString execValue(const QString& program);

private:
    QString m_folder;
    QString m_executable;
};

} // namespace velm
