#pragma once

#include "audio/PlaybackRestoreRecord.h"
#include "modes/PlaybackSuppression.h"
#include "platform/OutputVolume.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace velm {

class SerialExecutor;

/// Lowers or mutes the default output while the user dictates and brings it
/// back afterwards. Fades run one at a time on a serial worker of their own
/// and block only it. The volume to restore is kept per profile (ordinary
/// output and a Bluetooth headset in its call mode) and, before the first
/// change, in a restore record that the next launch applies when this run
/// never got to restore it.
class PlaybackSuppressor {
public:
    /// Waits that long on the fade worker.
    using Sleep = std::function<void(double seconds)>;
    /// Runs `job` once after `seconds`, on any thread.
    using Schedule = std::function<void(double seconds, std::function<void()> job)>;

    struct Dependencies {
        OutputVolume* output = nullptr;
        QString restoreRecordPath; ///< Empty: nothing survives the run.
        Sleep sleep;               ///< Empty: the worker sleeps.
        Schedule schedule;         ///< Empty: a timer on the application's thread.
    };

    enum class VolumeProfile { music, call };
    enum class FadeState { fadeIn, fadeOut, atRest };

    static constexpr float kDuckedFraction = 0.3F;
    static constexpr float kDuckedFloor = 0.0625F;
    static constexpr double kCallRestoreTimeoutSeconds = 4.0;

    /// The lowered level of a saved volume: 0 at or below the floor (plus a
    /// hair), else 30 % of it but not under the floor.
    static float loweredLevel(float saved);
    /// A Bluetooth output in its call mode: a rate above 0 and below 44.1 kHz.
    static bool isCallMode(const OutputDeviceState& output);

    explicit PlaybackSuppressor(Dependencies dependencies);
    /// Puts back what is still lowered, then stops the worker.
    ~PlaybackSuppressor();
    PlaybackSuppressor(const PlaybackSuppressor&) = delete;
    PlaybackSuppressor& operator=(const PlaybackSuppressor&) = delete;

    /// Fades the output down for `duck`, `muffle` and `mute`; nothing for the
    /// others. Any thread; returns at once.
    void lower(PlaybackSuppression behavior);
    /// Undoes `lower` of that behaviour. Any thread; returns at once.
    void restore(PlaybackSuppression behavior);
    /// Applies and clears the restore record a previous run left. Returns at once.
    void recoverPendingRestore();
    /// Blocks until the work queued so far has run (tests and shutdown).
    void waitUntilIdle();

private:
    enum class Kind { none, lowered, muted };
    /// The volume a profile had before this run lowered it.
    struct SavedVolume {
        float volume = 0;
        std::optional<OutputDeviceState> state; ///< The output as read, for an exact restore.
    };
    /// A restore waiting for a Bluetooth headset to leave its call mode.
    struct PendingCallRestore {
        int generation = 0;
        PlaybackSuppression behavior = PlaybackSuppression::duck;
        int steps = 1;
        double seconds = 0;
        QString outputName;
        double sampleRate = 0;
    };

    static Kind kindOf(PlaybackSuppression behavior);

    // All below run on the fade worker.
    void fadeOut(PlaybackSuppression behavior);
    void beginRestore(PlaybackSuppression behavior);
    void fadeIn(PlaybackSuppression behavior, int steps, bool fromZero, double seconds);
    void callRestoreTriggered(int generation, bool byOutputChange);
    void outputChanged();
    /// Listens to the output's changes from the first call on.
    void watchOutput();
    void stabilize(Kind kind, int generation);
    void applyMuteBookkeeping(VolumeProfile profile, Kind kind, const QString& outputName);
    float savedVolume(VolumeProfile profile, const std::optional<OutputDeviceState>& output);
    bool setOutputVolume(const QString& outputName, float fraction, const std::vector<uint32_t>& shape);
    const std::vector<uint32_t>& shapeOf(VolumeProfile profile, const std::optional<OutputDeviceState>& output) const;
    void forgetRestored(const QString& outputName);
    void applyRecord();
    void sleepFor(double seconds);
    void later(double seconds, std::function<void()> job);

    Dependencies m_deps;
    PlaybackRestoreRecord m_record;
    FadeState m_fadeState = FadeState::atRest;
    int m_generation = 0;
    bool m_callRestoreDone = false;
    bool m_watchingOutput = false;
    std::optional<PendingCallRestore> m_pendingCallRestore;
    std::map<VolumeProfile, SavedVolume> m_originalVolume;
    std::set<VolumeProfile> m_loweredProfiles;
    std::set<VolumeProfile> m_mutedProfiles;
    std::optional<float> m_lastMusicVolume;
    /// Cleared first when this object goes: late timers then do nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<SerialExecutor> m_fade; // last: joined before the state above goes
};

} // namespace velm
