/*
 * Lets muffle code run on the test's own thread, without real sound or real waiting. SteppedQueue
 * holds jobs until advance() runs them and moves fakeNow along; fakeUptime() returns the same
 * variable, so users of either see one time. ScriptedMuffleBackend answers from fields the test
 * sets and records the calls and volume steps it receives. fakeNow is shared by the whole program
 * and nothing here resets it, so tests should measure from its present value.
 */
#pragma once

// A scripted sound server and a hand-stepped control queue for the muffle processor.
#include "audio/MuffleTapBackend.h"

#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace velm::test {

/// The clock both the queue and the render thread read.
inline double fakeNow = 1000;
inline double fakeUptime()
{
    return fakeNow;
}

/// Jobs and timers run when the test steps the clock.
class SteppedQueue final : public MuffleControlQueue {
public:
    struct Job : Pending {
        double due = 0;
        std::uint64_t order = 0;
        std::function<void()> work;
        bool cancelled = false;
        // A cancelled job stays in the list, and advance() passes over it.
        void cancel() override { cancelled = true; }
    };

    double now() override { return fakeNow; }
    // Posted work is due at once but still waits for the next advance(); advance(0) is enough to
    // run it.
    void post(std::function<void()> work) override { after(0, std::move(work)); }
    std::shared_ptr<Pending> after(double seconds, std::function<void()> work) override
    {
        auto job = std::make_shared<Job>();
        job->due = fakeNow + seconds;
        job->order = m_next++;
        job->work = std::move(work);
        m_jobs.push_back(job);
        return job;
    }
    void runElsewhere(std::function<void()> work) override { work(); }
    void runAndWait(const std::function<void()>& work) override { work(); }

    /// Runs every job due within `seconds`, in time order, moving the clock along.
    void advance(double seconds)
    {
        const double until = fakeNow + seconds;
        // The search starts afresh after each job, because a job may add or cancel others. With
        // the clock at 1000 and advance(1), a job at 1000.5 that asks for 0.25 s more gets its
        // follow-up at 1000.75 in this same call; one asking for 0.75 s more has to wait.
        for (;;) {
            std::shared_ptr<Job> next;
            for (const auto& job : m_jobs)
                if (!job->cancelled && job->due <= until &&
                    (!next || job->due < next->due || (job->due == next->due && job->order < next->order)))
                    next = job;
            if (!next)
                break;
            // Taken out before it runs, so a nested advance() cannot run it twice.
            std::erase(m_jobs, next);
            fakeNow = std::max(fakeNow, next->due);
            next->work();
        }
        fakeNow = until;
    }

private:
    std::vector<std::shared_ptr<Job>> m_jobs;
    std::uint64_t m_next = 0;
};

class ScriptedMuffleBackend final : public MuffleTapBackend {
public:
    std::map<QString, MuffleOutput> outputs{{"speakers", {"speakers", false, 48000, true}}};
    QString defaultName = "speakers";
    bool otherInstance = false;
    bool othersPlay = false;
    bool mediaPlays = false;
    bool reportsRunning = true;
    // Returned by every start() until the test changes it.
    StartOutcome nextStart;
    std::map<QString, float> volumes;
    QStringList calls;
    std::vector<float> volumeSteps;

    std::optional<MuffleOutput> defaultOutput() override { return findOutput(defaultName); }
    std::optional<MuffleOutput> findOutput(const QString& name) override
    {
        const auto found = outputs.find(name);
        // An unknown name gives no output, so a defaultName missing from outputs plays a machine
        // without a default output.
        return found == outputs.end() ? std::nullopt : std::optional(found->second);
    }
    bool otherInstanceIsRunning() override { return otherInstance; }
    bool otherProcessIsPlaying() override { return othersPlay; }
    bool mediaIsPlaying() override { return mediaPlays; }
    std::variant<BuiltTap, ProcessorError> build(const MuffleOutput& output, const TapMixerStatus&,
                                                 MuffleSignalPath&) override
    {
        calls << "build " + output.name;
        return BuiltTap{output.sampleRate, 1, 0};
    }
    StartOutcome start(double) override
    {
        calls << QStringLiteral("start");
        return nextStart;
    }
    void stop() override { calls << QStringLiteral("stop"); }
    void teardown() override { calls << QStringLiteral("teardown"); }
    void abandon() override { calls << QStringLiteral("abandon"); }
    bool isRunning() override { return reportsRunning; }
    std::optional<float> outputVolume(const QString& output) override
    {
        const auto found = volumes.find(output);
        return found == volumes.end() ? std::nullopt : std::optional(found->second);
    }
    void setOutputVolume(const QString& output, float volume) override
    {
        volumes[output] = volume;
        // Keeps each step of a ramp, where volumes holds only the latest value.
        volumeSteps.push_back(volume);
    }
};

} // namespace velm::test
