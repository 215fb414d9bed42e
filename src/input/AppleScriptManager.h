#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace velm {

class AlertVolume;
class PasteboardManager;

/// Scripts of other applications, and the keyboard copy with the alert
/// sound muted. Linux has no AppleScript: `runAppleScript` reports every
/// script as not run, through the script error its callers already handle;
/// the browser page address comes from the accessibility reader instead, and
/// the alert volume is the sound server's event-sound volume. Main thread only.
class AppleScriptManager {
public:
    static constexpr double kAlertVolumeTimeoutSeconds = 2.0;
    static constexpr int kRestoreDelayMs = 1000;

    AppleScriptManager(AlertVolume& alertVolume, PasteboardManager& pasteboard);
    ~AppleScriptManager();

    /// Throws VelmorandineError::appleScriptExecution ("not available").
    static QCoro::Task<std::optional<QString>> runAppleScript(QString source);

    /// Copies the selection with the keyboard while alert sounds are muted;
    /// the volume comes back one second later. Never throws.
    QCoro::Task<std::optional<QString>> withMutedAlertVolume();

    /// The volume before muting. Within the 2-second bound; a mute that ends
    /// after it puts the volume back itself.
    QCoro::Task<int> muteAlertVolume();
    QCoro::Task<void> restoreAlertVolume(int volume);

private:
    AlertVolume& m_alertVolume;
    PasteboardManager& m_pasteboard;
    std::shared_ptr<bool> m_alive;
};

} // namespace velm
