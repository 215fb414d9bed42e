#pragma once

#include <QString>

#include <memory>

namespace velm {

class MediaRemote;
class ModeManager;
class NotificationCenter;
class SystemAudioPermission;
class SystemAudioProcessor;
class TapMixerMonitor;
class UserDefaults;

/// The "muffle" playback behaviour as the running application builds it: the
/// processor on the sound server with its own control thread, the selection
/// that prepares it while muffle is chosen, and the machine's sleep.
class MuffleServices {
public:
    /// `media`: the media players, asked whether one plays while the tap hears nothing.
    MuffleServices(UserDefaults& defaults, NotificationCenter& bus, ModeManager& modes, const QString& supportFolder,
                   MediaRemote* media);
    ~MuffleServices();
    MuffleServices(const MuffleServices&) = delete;
    MuffleServices& operator=(const MuffleServices&) = delete;

    SystemAudioProcessor& processor();
    /// The system-audio capture permission as the application reads it.
    SystemAudioPermission& systemAudioPermission();
    /// A denied capture permission: the stored choice becomes "duck". Main thread.
    void demoteMuffleToLower();
    /// Follows the choice from now on. Main thread, once, at launch.
    void startSelectionWatcher();
    /// The watch over other audio routers, as the Sound page's callout reads it.
    TapMixerMonitor& routerWatch();
    /// Whether muffle is the playback behaviour in effect now.
    bool isMuffleSelected() const;
    /// Where a crashed run's moved streams are recorded.
    QString crashRecordPath() const;

private:
    struct Stack;
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace velm
