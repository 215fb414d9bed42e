#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <semaphore>

class QThread;

namespace velm {

class SoundServer;

/// Work run on a thread of its own from construction, waited for later with
/// a limit counted from its start, so that the program entry can go on
/// setting up meanwhile. A thread still running when the object goes is
/// left to finish on its own. Meant for the program entry, before the event
/// loop runs.
class TimedWork {
public:
    explicit TimedWork(std::function<void()> work);
    ~TimedWork();
    TimedWork(const TimedWork&) = delete;
    TimedWork& operator=(const TimedWork&) = delete;

    /// Waits until `seconds` after the start at most; true when the work
    /// finished by then.
    bool waitFor(double seconds);

private:
    std::chrono::steady_clock::time_point m_started;
    std::shared_ptr<std::binary_semaphore> m_finished;
    QThread* m_thread = nullptr;
};

/// Runs `work` on a thread of its own and waits at most `seconds`; true when
/// it finished in time. A late thread is left to finish on its own.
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
/// The same with the probe (`server.probe()`) started ahead; `seconds` count
/// from its start.
bool ensureSoundServerResponds(TimedWork& probe, SoundServer& server, AudioServiceRecoveryUi& ui, double seconds = 5.0);

/// The alert as a message box, and the relaunch through a new process.
class AudioServiceAlert final : public AudioServiceRecoveryUi {
public:
    bool showAudioServiceAlert() override;
    void relaunchApplication() override;
};

} // namespace velm
