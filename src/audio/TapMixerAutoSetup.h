#pragma once

#include "audio/TapMixer.h"

#include <QString>

#include <functional>
#include <optional>

namespace velm {

/// Puts this application on a router's list of programs to leave alone and
/// restarts the router, so muffle can run after it. Blocks while the router
/// quits: never on the main thread.
class TapMixerAutoSetup {
public:
    enum class Error { unsupported, didNotQuit, couldNotWrite };

    struct Ports {
        std::function<void(const QString& bundleIdentifier)> askToQuit;
        std::function<bool(const QString& bundleIdentifier)> isRunning;
        /// Starts the router in the background; nothing when it is not installed.
        std::function<void(const QString& bundleIdentifier)> launchInBackground;
        std::function<void(int milliseconds)> sleep;
    };

    TapMixerAutoSetup(QString homeFolder, QString ownBundleIdentifier, Ports ports);

    std::optional<Error> run(TapMixer mixer);
    /// Adds us to FineTune's "ignoredApps" and "ignoredAppInfo", keeping every other key.
    std::optional<Error> writeFineTuneSettings();

private:
    QString m_home;
    QString m_ownBundleIdentifier;
    Ports m_ports;
};

} // namespace velm
