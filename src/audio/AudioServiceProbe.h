#pragma once

#include <functional>

namespace velm {

class SoundServer;

/// Runs `work` on a thread of its own and waits at most `seconds`; true when
/// it finished in time. A late thread is left to finish on its own. Meant
/// for the program entry, before the event loop runs.
bool runWithTimeout(std::function<void()> work, double seconds);

/// What the program entry shows when the sound server does not answer.
class AudioServiceRecoveryUi {
public:
    virtual ~AudioServiceRecoveryUi() = default;
    /// The modal alert; true when the user chose to quit.
    virtual bool showAudioServiceAlert() = 0;
    /// Starts a new instance and ends this process (returns only in tests).
    virtual void relaunchApplication() = 0;
};

/// Before the main loop: probes the sound server for at most `seconds`; when
/// it does not answer, offers to restart it until the user quits or a
/// restart succeeds (then relaunches). True when the application may start.
bool ensureSoundServerResponds(SoundServer& server, AudioServiceRecoveryUi& ui, double seconds = 5.0);

/// The alert as a message box, and the relaunch through a new process.
class AudioServiceAlert final : public AudioServiceRecoveryUi {
public:
    bool showAudioServiceAlert() override;
    void relaunchApplication() override;
};

} // namespace velm
