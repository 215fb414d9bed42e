/*
 * Builds a MeetingManager on test doubles for time, modes, devices, system audio, live transcript
 * and sleep, while recording sessions, metadata files and the database do real work in a temporary
 * folder. The first call of manager() hands all of them to the controller, so a test sets the
 * optional ports before that. Time stands still until the scheduler's advance() moves it, which
 * wakes sleepers, fires due timers and then runs the Qt event loop, in that order. A test plays
 * audio and transcript updates in through the callbacks the fakes have kept, then reads the fakes'
 * counters and the stored files. Flags for failing writes are read at each write, so a disk can
 * fill up in the middle of a meeting.
 */
#pragma once

// The meeting controller on fakes: a fake clock, scripted devices, a real
// recording session registry over a SQLite file in a temporary folder.
#include "meeting/MeetingManager.h"
#include "util/SoundCaptureClock.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingRepository.h"
#include "history/MeetingWriteSpill.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingSession.h"
#include "history/RecordingSessionRegistry.h"
#include "meeting/MeetingCapturePipeline.h"
#include "platform/fake/RecordingDesktopNotifications.h"
#include "platform/fake/RecordingPowerInhibitor.h"
#include "shell/ScreenWakeManager.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "util/Error.h"
#include "util/FileUtilities.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/OneShotEvent.h"
#include "util/UtcZone.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <stdexcept>

#include <cerrno>
#include <unistd.h>

namespace velm {

/// Fake time: timers and sleeps run when the test advances the clock.
class FakeMeetingScheduler final : public MeetingScheduler {
public:
    QDateTime now() const override
    {
        clockReads.fetch_add(1);
        // Wall time is a fixed start plus the fake seconds, rounded to whole milliseconds. Sums of
        // 0.01 are not exact in binary, and cutting off instead of rounding could lose a
        // millisecond.
        return QDateTime::fromMSecsSinceEpoch(1'800'000'000'000 + qint64(std::llround(m_seconds.load() * 1000)),
                                              utcZone());
    }
    double uptime() const override
    {
        clockReads.fetch_add(1);
        // Shares m_seconds with now(), so the two clocks cannot drift apart: after advance(2.5) on
        // a new scheduler this gives 1002.5.
        return 1000 + m_seconds.load();
    }
    /// How often the clock was read, from any thread.
    mutable std::atomic<int> clockReads{0};

    // Enters itself in the owner's list when made and leaves it when destroyed, so dropping the
    // returned pointer is what stops a timer. The list holds raw pointers and the timer refers
    // back to its owner, so the scheduler must outlive its timers.
    struct Timer final : MeetingRepeatingTimer {
        Timer(FakeMeetingScheduler& owner, double interval, std::function<void()> job)
            : owner(owner), interval(interval), next(owner.m_seconds.load() + interval), job(std::move(job))
        {
            owner.m_timers.push_back(this);
        }
        ~Timer() override { std::erase(owner.m_timers, this); }
        FakeMeetingScheduler& owner;
        double interval;
        double next;
        std::function<void()> job;
    };
    std::unique_ptr<MeetingRepeatingTimer> repeat(double seconds, std::function<void()> job) override
    {
        return std::make_unique<Timer>(*this, seconds, std::move(job));
    }
    QCoro::Task<> sleep(double seconds) override
    {
        // The event is shared between the map and this coroutine, so it lives on when advance()
        // erases the map entry. A QCoro task starts at once, so the sleeper is registered by the
        // time sleep() returns. Even a sleep of 0 s waits for the next step of advance().
        auto wake = std::make_shared<OneShotEvent>();
        m_sleepers.emplace(m_seconds.load() + seconds, wake);
        auto waiting = wake->wait();
        co_await waiting;
    }

    /// Moves time on in steps of 10 ms, firing what falls due, and lets queued work run.
    void advance(double seconds)
    {
        const double end = m_seconds.load() + seconds;
        // The small tolerance absorbs the rounding error of repeated 0.01 steps, which could
        // otherwise add a tiny extra step. The last step is cut to the end: advance(0.025) from 0
        // stops at 0.01, 0.02 and 0.025. advance(0) does nothing, not even process events.
        while (m_seconds.load() < end - 1e-9) {
            m_seconds.store(std::min(end, m_seconds.load() + 0.01));
            while (!m_sleepers.empty() && m_sleepers.begin()->first <= m_seconds.load() + 1e-9) {
                auto wake = m_sleepers.begin()->second;
                // Taken out before set(), and the loop looks at the front afresh each turn, so a
                // sleeper added meanwhile is seen and none is woken twice.
                m_sleepers.erase(m_sleepers.begin());
                wake->set();
            }
            // Walks a copy, because a job may create or destroy timers. One created during this
            // pass waits for the next step.
            for (Timer* timer : std::vector<Timer*>(m_timers)) {
                // An earlier job in this pass may have destroyed this timer. The pointer is
                // compared before it is followed.
                if (std::find(m_timers.begin(), m_timers.end(), timer) == m_timers.end())
                    continue;
                if (timer->next <= m_seconds.load() + 1e-9) {
                    // Counts on from the last due time, not from now, so a 10 s timer falls due at
                    // 10, 20 and 30 s without drift. It is also set before the job runs. A timer
                    // fires at most once per step, so an interval below 10 ms falls behind.
                    timer->next += timer->interval;
                    timer->job();
                }
            }
            // Runs after each step rather than once at the end, so queued work sees the time at
            // which it was queued.
            QCoreApplication::processEvents();
        }
    }
    int timerCount() const { return int(m_timers.size()); }
    /// The shortest interval of the running timers; 0 with none.
    double shortestInterval() const
    {
        double shortest = 0;
        for (const Timer* timer : m_timers)
            shortest = shortest == 0 ? timer->interval : std::min(shortest, timer->interval);
        return shortest;
    }

private:
    // Atomic because now() and uptime() may be called from other threads. The two lists below have
    // no lock: repeat(), sleep() and advance() belong to one thread.
    std::atomic<double> m_seconds{0};
    std::vector<Timer*> m_timers;
    std::multimap<double, std::shared_ptr<OneShotEvent>> m_sleepers;
};

// Answers from its public fields at each call, so a test can change the models or their readiness
// in the middle of a meeting.
class FakeModes final : public MeetingModes {
public:
    Mode ensureMeetingMode() override
    {
        Mode mode;
        mode.name = "Meeting";
        mode.voiceModelID = meetingVoiceModel;
        mode.activationApps = {"zoom"};
        mode.languageModelID = languageModelID;
        return mode;
    }
    bool meetingModelsNeedSetup(const Mode&) const override { return needsSetup; }
    std::optional<Model> voiceModel(const QString& id) const override
    {
        // The catalogue starts empty, so even the default meeting model is not found until a test
        // adds it.
        for (const Model& model : catalogue)
            if (model.id == id)
                return model;
        return std::nullopt;
    }
    bool isModelReady(const Model& model) const override { return !downloading.contains(model.id); }
    bool needsSetup = false;
    QString meetingVoiceModel = QStringLiteral("whisper-large");
    QString languageModelID;
    QList<Model> catalogue;
    QStringList downloading;
};

class FakeMicrophone final : public MeetingMicrophone {
public:
    QCoro::Task<QUuid> addTap(uint32_t deviceID, Tap tap) override
    {
        // Thrown inside a coroutine, so the caller meets the error when it awaits the task, not at
        // the call itself.
        if (fails)
            throw std::runtime_error("device busy");
        openedDevice = deviceID;
        // Copied first and moved second: m_tap is what removeTap() clears, m_kept survives it.
        // There is room for one tap, so a second addTap() replaces the first.
        m_tap = tap;
        m_kept = std::move(tap);
        co_return QUuid::createUuid();
    }
    void removeTap(const QUuid&) override
    {
        m_tap = {};
        ++removed;
    }
    void deliver(const std::vector<float>& samples)
    {
        // Without a tap the samples are dropped silently, as before a start or after a stop.
        if (m_tap)
            m_tap(samples, SoundCaptureClock::kUnknown);
    }
    /// A delivery already under way when the tap was removed: the audio
    /// manager calls a copy of its taps outside its lock.
    void deliverThroughRemovedTap(const std::vector<float>& samples)
    {
        if (m_kept)
            m_kept(samples, SoundCaptureClock::kUnknown);
    }
    bool fails = false;
    // Set by a successful addTap() alone; a refused one leaves the earlier value.
    std::optional<uint32_t> openedDevice;
    int removed = 0;

private:
    Tap m_tap;
    Tap m_kept;
};

class FakeDevices final : public MeetingInputDevices {
public:
    QCoro::Task<std::optional<VLAudioDevice>> currentInputDevice() override
    {
        ++queries;
        // Waits on an event that nothing sets, so the caller has to give up by itself. The query
        // is counted all the same.
        if (!current) {
            auto never = m_never.wait();
            co_await never;
        }
        const std::optional<VLAudioDevice> answer = *current;
        co_return answer;
    }
    QCoro::Task<std::optional<uint32_t>> defaultInputDeviceID() override
    {
        ++queries;
        if (!defaultID) {
            auto never = m_never.wait();
            co_await never;
        }
        const std::optional<uint32_t> answer = *defaultID;
        co_return answer;
    }
    void liftPlaybackSuppressionForMeeting() override {}
    /// None: the query never answers.
    std::optional<std::optional<VLAudioDevice>> current =
        std::optional<VLAudioDevice>(VLAudioDevice{7, "Desk mic", "desk"});
    // The outer optional says whether the query answers, the inner one whether there is a device.
    // An empty inner value means "no default device", an empty outer value means silence.
    std::optional<std::optional<uint32_t>> defaultID = std::optional<uint32_t>(3);
    int queries = 0;

private:
    OneShotEvent m_never;
};

class FakeSystemAudio final : public MeetingSystemAudio {
public:
    QCoro::Task<QUuid> subscribe(BufferHandler onBuffer, StateHandler onState) override
    {
        ++subscriptions;
        // Handlers stay after unsubscribe(), so index n is the nth subscription and a test can
        // still call one that has ended.
        handlers.push_back(std::move(onBuffer));
        stateHandlers.push_back(std::move(onState));
        co_return QUuid::createUuid();
    }
    QCoro::Task<void> restart(QString reason) override
    {
        // Notes the reason and nothing more: no state handler is called, so the test reports the
        // stream's state itself.
        restarts.push_back(std::move(reason));
        co_return;
    }
    QCoro::Task<void> unsubscribe(QUuid) override
    {
        ++unsubscriptions;
        co_return;
    }
    std::vector<BufferHandler> handlers;
    std::vector<StateHandler> stateHandlers;
    QStringList restarts;
    int subscriptions = 0;
    int unsubscriptions = 0;
};

// Accepts each start and keeps the update callback, through which a test plays transcript updates
// straight into the controller.
class FakeLiveTranscript final : public MeetingLiveTranscriptPort {
public:
    bool start(std::shared_ptr<RecordingSession>, Mode, std::optional<Model>,
               std::function<void(Update)> update) override
    {
        ++starts;
        onUpdate = std::move(update);
        return true;
    }
    void append(const std::vector<float>& mix, qint64, qint64 to) override
    {
        appended += qint64(mix.size());
        lastEnd = to;
    }
    void pause() override { ++pauses; }
    // A switch to no model leaves an empty string, which looks the same as no switch at all.
    void switchVoiceModel(Mode, std::optional<Model> model) override { switchedTo = model ? model->id : QString(); }
    QString switchedTo;
    QCoro::Task<Final> stopAndDrain() override
    {
        ++drains;
        Final answer = final;
        co_return answer;
    }
    void cancel() override { ++cancels; }
    void setChunkFailureHandler(std::function<void(QString)> onFailure) override
    {
        onChunkFailure = std::move(onFailure);
    }
    std::function<void(Update)> onUpdate;
    std::function<void(QString)> onChunkFailure;
    Final final;
    int starts = 0;
    int pauses = 0;
    int drains = 0;
    int cancels = 0;
    // Atomic so that append() may run on a capture thread while the test reads the totals.
    std::atomic<qint64> appended{0};
    std::atomic<qint64> lastEnd{0};
};

class FakeApplicationState final : public RecorderApplicationState {
public:
    RecordingState recordingState() const override { return {}; }
    void setPendingSilentMicWarning(std::optional<SilentMicWarning> value) override
    {
        warning = std::move(value);
        // Counts clearing the warning too, and setting the same one again.
        ++changes;
    }
    std::optional<SilentMicWarning> warning;
    int changes = 0;
};

/// Holds off sleep through the real wake manager over the inhibitor fake,
/// which can be told to refuse.
class FakeSleepGuard final : public MeetingSleepGuard {
public:
    void preventIdleSleep(std::function<void()> onFailure) override
    {
        wake.preventSleep(ScreenWakeManager::Kind::meeting, std::move(onFailure));
        // Read back from the wake manager instead of assumed, so a refused inhibitor leaves this
        // false.
        held = wake.isHeld(ScreenWakeManager::Kind::meeting);
    }
    void allowIdleSleep() override
    {
        wake.allowSleep(ScreenWakeManager::Kind::meeting);
        held = false;
    }
    RecordingPowerInhibitor inhibitor;
    ScreenWakeManager wake{inhibitor};
    bool held = false;
};

class MeetingManagerTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_database.open());
        Logger::shared().setSinks({m_log});
    }
    void TearDown() override
    {
        // The manager goes before the sinks, so what it logs while shutting down still reaches
        // m_log. The logger is shared by the whole process; sinks left in place would collect the
        // next test's lines.
        m_manager.reset();
        Logger::shared().setSinks({});
    }

    MeetingManager& manager()
    {
        // The pointers m_livePort, m_neighbours and m_speakerLabelling are read once, here, and
        // changing them later has no effect. The policy and the playback flag are read through
        // lambdas at each question, so those can change during a meeting.
        if (!m_manager) {
            MeetingManager::Dependencies deps{
                m_registry, m_modes, m_microphone, m_devices, m_system, m_scheduler, m_livePort ? *m_livePort : m_live};
            deps.notifications = &m_center;
            deps.neighbours = m_neighbours;
            deps.isOtherAudioPlaying = [this] { return m_otherAudioPlaying.load(); };
            // Runs the job inline, so background work is finished when the call returns and tests
            // need not wait for it.
            deps.runInBackground = [](std::function<void()> job) { job(); };
            deps.applicationState = &m_appState;
            deps.sleepGuard = &m_sleep;
            deps.notices = &m_notices;
            deps.describeSession = [this](RecordingSession&, const Mode& mode) { m_describedModes.push_back(mode); };
            deps.organizationAllowsMeetings = [this] { return m_policyAllows; };
            deps.speakerLabelling = m_speakerLabelling;
            m_manager = std::make_unique<MeetingManager>(std::move(deps));
        }
        return *m_manager;
    }

    /// Runs a start to its end, moving fake time on while it waits.
    bool start(std::optional<QString> title = std::nullopt)
    {
        bool done = false;
        bool result = false;
        // The lambda captures nothing on purpose: a coroutine keeps its parameters in its frame,
        // but captures would die with the temporary lambda at the first suspension.
        [](MeetingManager& manager, std::optional<QString> title, bool& done, bool& result) -> QCoro::Task<void> {
            auto starting = manager.startMeeting(std::nullopt, title);
            result = co_await std::move(starting);
            done = true;
        }(manager(), title, done, result);
        // At most 2000 steps of 0.01 s, which is 20 s of fake time. A start that never waits is
        // done before the loop and moves no time.
        for (int step = 0; !done && step < 2000; ++step)
            m_scheduler.advance(0.01);
        EXPECT_TRUE(done);
        return result;
    }
    bool waitForIdle()
    {
        // The condition reads the state and does not move the fake clock; work that waits for a
        // timer needs advance().
        return test::waitUntil([this] { return manager().state() == MeetingManager::State::idle; }, 10000);
    }
    int folderCount() const { return int(QDir(m_recordings).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }
    qint64 rows()
    {
        return m_database.queue()->read([](SqlConnection& db) { return RecordingRepository::count({}, db); });
    }
    std::shared_ptr<RecordingSession> makeSession(RecordingSession::Kind kind)
    {
        RecordingSession::Options options;
        options.kind = kind;
        options.baseDirectory = m_recordings;
        options.initialMetadata.modeName = "Meeting";
        // Dictations and other kinds get no place for held writes; these options belong to
        // meetings.
        if (kind == RecordingSession::Kind::meeting) {
            options.heldWritesFolder = m_heldWritesFolder;
            options.heldWritesInMemory = m_heldWritesInMemory;
        }
        options.audioByteWriter = [this](int descriptor, const void* data, std::size_t length) -> ssize_t {
            // Fails as POSIX write() does, with -1 and errno set. The flag is looked at for each
            // write, so a stream can break after it has begun.
            if (m_failAudioWrites) {
                errno = ENOSPC;
                return -1;
            }
            return ::write(descriptor, data, length);
        };
        return std::make_shared<RecordingSession>(std::move(options), m_writer, &m_repository, &m_center);
    }

    // Declared first because the paths below are built from it, and so destroyed last, after the
    // database and the sessions' helpers.
    test::TempDir m_dir;
    QString m_recordings = m_dir.filePath("recordings");
    DatabaseManager m_database{m_dir.filePath("db/velmorandine.sqlite")};
    NotificationCenter m_center;
    RecordingRepository m_repository{m_database, &m_center};
    /// Set: every meta.json write fails, as on a full disk.
    std::atomic<bool> m_failMetadataWrites{false};
    /// The audio stream's writes refused as by a full disk.
    std::atomic<bool> m_failAudioWrites{false};
    /// Where meetings copy what a full disk refuses; empty: memory only.
    QString m_heldWritesFolder;
    /// That folder stands for a tmpfs: lost at logout or restart.
    bool m_heldWritesInMemory = false;
    RecordingMetadataWriter m_writer{[this](const QString& path, const QByteArray& data) {
        if (m_failMetadataWrites)
            throw DomainError(QStringLiteral("Test"), 28, QStringLiteral("No space left on device"));
        writePrivateFileAtomically(path, data);
    }};
    /// The put-back's writes into a meeting's folder, refused as m_writer's are.
    struct HeldFiles : MeetingWriteSpill::FolderFileWriter {
        explicit HeldFiles(const std::atomic<bool>& fail) : m_fail(fail) {}
        void replace(int folder, const char* name, const QByteArray& bytes, int source, qint64 size) const override
        {
            if (m_fail)
                throw DomainError(QStringLiteral("Test"), 28, QStringLiteral("No space left on device"));
            FolderFileWriter::replace(folder, name, bytes, source, size);
        }
        // A reference to the flag that m_writer reads too, so one switch makes both ways into the
        // folder fail or recover together.
        const std::atomic<bool>& m_fail;
    } m_heldFiles{m_failMetadataWrites};
    RecordingSessionRegistry m_registry{[this](RecordingSession::Kind kind) { return makeSession(kind); }};
    FakeMeetingScheduler m_scheduler;
    FakeModes m_modes;
    FakeMicrophone m_microphone;
    FakeDevices m_devices;
    FakeSystemAudio m_system;
    FakeLiveTranscript m_live;
    /// Replaces the fake live transcript when set before the first `manager()`.
    MeetingLiveTranscriptPort* m_livePort = nullptr;
    MeetingNeighbours* m_neighbours = nullptr;
    /// Speaker labelling when set before the first `manager()`.
    MeetingSpeakerLabelling* m_speakerLabelling = nullptr;
    std::atomic<bool> m_otherAudioPlaying{false};
    FakeApplicationState m_appState;
    FakeSleepGuard m_sleep;
    RecordingDesktopNotifications m_notices;
    bool m_policyAllows = true;
    std::vector<Mode> m_describedModes; ///< Each mode a recording was described with.
    std::shared_ptr<test::CapturedLogLines> m_log = std::make_shared<test::CapturedLogLines>();
    // Declared last and so destroyed first, before the fakes it refers to, even if TearDown() did
    // not reset it.
    std::unique_ptr<MeetingManager> m_manager;
};

} // namespace velm
