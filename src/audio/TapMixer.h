#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace velm {

/// The audio-routing tools that tap or replay the system output and that the
/// muffle processor must account for, in the order every scan walks them.
enum class TapMixer { fineTune, soundSource, backgroundMusic, eqMac, boom3D, soundControl };

struct TapMixerInfo {
    TapMixer mixer;
    const char* bundleIdentifier;
    const char* name;
    const char* audioProcessBundleIdentifier;
    /// Where its settings live under the home folder; empty when it has none we read.
    const char* settingsLocation;
};

/// Tools never tested with muffling, only reported as running.
enum class UnverifiedAudioApp { vorssaint, fader, macMix, audioHijack, loopback };

struct UnverifiedAudioAppInfo {
    UnverifiedAudioApp app;
    const char* bundleIdentifier;
    const char* name;
};

const std::array<TapMixerInfo, 6>& tapMixers();
const TapMixerInfo& tapMixerInfo(TapMixer mixer);
const std::array<UnverifiedAudioAppInfo, 5>& unverifiedAudioApps();
/// True for the tools whose settings we can write (fineTune, soundSource).
bool tapMixerSupportsAutoSetup(TapMixer mixer);

/// What the router watch found: none running; running ones that all leave
/// us alone (their audio processes, ascending, maybe none); or the first
/// one that does not.
struct TapMixerStatus {
    enum class Kind { none, chained, conflict };
    Kind kind = Kind::none;
    std::vector<int32_t> processIDs;     ///< chained only
    TapMixer mixer = TapMixer::fineTune; ///< conflict only

    static TapMixerStatus chained(std::vector<int32_t> processIDs);
    static TapMixerStatus conflict(TapMixer mixer);
    bool operator==(const TapMixerStatus& other) const;
    /// "none", "chained [12, 40]", "conflict FineTune": the form log lines use.
    QString text() const;
};

} // namespace velm
