// The shared capture of the computer's sound over scripted sources: one
// source for all consumers, the tap with its fall-back to the output's
// monitor, restarts after growing waits, and the permission watch.
#include "audio/ScreenAudioHub.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/TaskOutcome.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <deque>

namespace velm {
namespace {

using Kind = SystemAudioSourceKind;

/// What the test knows of each source the hub made.
struct SourceRecord {
    Kind kind = Kind::tap;
    // Stays false when start() was called but scripted to fail, which is how a test tells a failed
    // source from a running one.
    bool started = false;
    bool stopped = false;
    // Kept outside the source so that a test can play its part: calling onState reports a death,
    // calling onBuffer delivers sound.
    SystemAudioSource::StateHandler onState;
    SystemAudioSource::BufferHandler onBuffer;
};

// A source whose start succeeds or fails as told at construction. What the hub does to it goes
// into the shared record, through which the test also sends events back to the hub.
class ScriptedSource final : public SystemAudioSource {
public:
    ScriptedSource(std::shared_ptr<SourceRecord> record, bool startSucceeds, bool* holdStart)
        : m_record(std::move(record)), m_startSucceeds(startSucceeds), m_holdStart(holdStart)
    {
    }
    void setOnStreamStateChange(StateHandler handler) override { m_record->onState = std::move(handler); }
    QCoro::Task<bool> start(BufferHandler onBuffer) override
    {
        // Reads the flag through a pointer to the fixture's member every 2 ms, so a test can keep
        // a start in flight and release it later.
        while (*m_holdStart) {
            auto waiting = QCoro::sleepFor(std::chrono::milliseconds(2));
            co_await std::move(waiting);
        }
        m_record->onBuffer = std::move(onBuffer);
        m_record->started = m_startSucceeds;
        // Copied to a local because the handler runs the hub's code, and nothing after that call
        // reads a member. A failed start reports nothing through the handler; a test that wants
        // such a report sends it itself.
        const bool succeeded = m_startSucceeds;
        if (succeeded && m_record->onState)
            m_record->onState(true, std::nullopt);
        co_return succeeded;
    }
    QCoro::Task<void> stop() override
    {
        m_record->stopped = true;
        co_return;
    }

private:
    // Shared with the fixture's list, so a test can still read `stopped` after the hub has
    // destroyed the source.
    std::shared_ptr<SourceRecord> m_record;
    bool m_startSucceeds;
    bool* m_holdStart;
};

class ScreenAudioHubTest : public ::testing::Test {
protected:
    // Has to run before anything uses the hub. Only tapSupported is fixed here; the scripts,
    // holdStart and the permission are read when needed, so a test may change them afterwards.
    void make(bool tapSupported = true)
    {
        ScreenAudioHub::Dependencies deps;
        deps.makeSource = [this](Kind kind) {
            auto record = std::make_shared<SourceRecord>();
            record->kind = kind;
            sources.push_back(record);
            bool succeeds = true;
            // Each new source takes the next result from the queue of its kind, and an empty queue
            // means success. With tapStarts = {false}, the first tap fails and the second one
            // starts.
            auto& script = kind == Kind::tap ? tapStarts : monitorStarts;
            if (!script.empty()) {
                succeeds = script.front();
                script.pop_front();
            }
            return std::make_unique<ScriptedSource>(record, succeeds, &holdStart);
        };
        deps.tapSupported = tapSupported;
        deps.permissionStatus = [this] { return permission; };
        deps.requestPermission = [this] { ++permissionRequests; };
        // No timer runs. `waits` keeps every delay ever asked for, while `pending` holds just the
        // jobs not yet run, so time passes only through elapse().
        deps.schedule = [this](double seconds, std::function<void()> job) {
            waits.push_back(seconds);
            pending.push_back(std::move(job));
        };
        hub = std::make_unique<ScreenAudioHub>(deps);
    }
    /// Lets the next wait elapse.
    void elapse()
    {
        ASSERT_FALSE(pending.empty());
        // Taken off the queue before it runs, because the job may schedule another one.
        auto job = std::move(pending.front());
        pending.pop_front();
        job();
        settle();
    }
    // Spins the event loop for 20 ms so that coroutines started by the last step can get to their
    // end.
    void settle() { test::spinFor(20); }
    QUuid subscribe(std::vector<std::pair<bool, QString>>* states = nullptr)
    {
        ScreenAudioHub::StateListener listener;
        if (states)
            listener = [states](bool running, std::optional<QString> reason) {
                states->push_back({running, reason.value_or(QString())});
            };
        const QUuid id = test::waitForValue(
            hub->subscribe([this](const std::vector<float>& b) { heard += b.size(); }, std::move(listener)));
        settle();
        return id;
    }
    void unsubscribe(QUuid id)
    {
        bool done = false;
        // The hub, id and flag are passed as parameters, not captured: the closure is a temporary
        // that is gone after this statement, while the parameters live in the coroutine's frame.
        // `done` stays valid because the wait below keeps this function on the stack.
        [](ScreenAudioHub& hub, QUuid id, bool& done) -> QCoro::Task<void> {
            auto leaving = hub.unsubscribe(id);
            co_await std::move(leaving);
            done = true;
        }(*hub, id, done);
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
    }
    /// The current source dies with `reason`.
    void die(const QString& reason)
    {
        sources.back()->onState(false, reason);
        settle();
    }

    // Grows by one for each source made and never shrinks, so its size shows whether the hub built
    // another.
    std::vector<std::shared_ptr<SourceRecord>> sources;
    std::deque<bool> tapStarts;
    std::deque<bool> monitorStarts;
    bool holdStart = false;
    PermissionStatus permission = PermissionStatus::granted;
    int permissionRequests = 0;
    std::vector<double> waits;
    std::deque<std::function<void()>> pending;
    size_t heard = 0;
    // Declared last and so destroyed first, while the members that its dependencies reach through
    // `this` still exist.
    std::unique_ptr<ScreenAudioHub> hub;
};

TEST_F(ScreenAudioHubTest, OneSourceServesEveryConsumerAndStopsWithTheLast)
{
    make();
    std::vector<std::pair<bool, QString>> first;
    std::vector<std::pair<bool, QString>> second;
    const QUuid a = subscribe(&first);
    const QUuid b = subscribe(&second);
    ASSERT_EQ(sources.size(), 1U);
    EXPECT_EQ(hub->sourceKind(), Kind::tap);
    EXPECT_EQ(second, (std::vector<std::pair<bool, QString>>{{true, ""}})) << "told at once, nothing started";

    sources[0]->onBuffer(std::vector<float>(160), 0.0);
    // 160 samples delivered to two consumers make 320.
    EXPECT_EQ(heard, 320U) << "each consumer gets each buffer";

    unsubscribe(a);
    EXPECT_FALSE(sources[0]->stopped);
    unsubscribe(b);
    EXPECT_TRUE(sources[0]->stopped);
    EXPECT_FALSE(hub->sourceKind());
}

TEST_F(ScreenAudioHubTest, ConsumerLeavingDuringTheStartLeavesTheHubIdle)
{
    make();
    const QUuid id = subscribe();
    // Set only after the first subscription, which waits for its source to start and would
    // otherwise be held too.
    holdStart = true;
    auto restarting = hub->restart("stalled");
    ASSERT_TRUE(test::waitUntil([&] { return sources.size() == 2; }));
    unsubscribe(id);
    // Must be cleared before the waitFor() below, or the scripted start would go on waiting. The
    // start then succeeds with nobody listening, so the hub has to stop the new source itself.
    holdStart = false;
    QCoro::waitFor(std::move(restarting));
    EXPECT_TRUE(sources[1]->stopped);
    EXPECT_FALSE(hub->sourceKind());
    EXPECT_EQ(sources.size(), 2U);
}

TEST_F(ScreenAudioHubTest, TapFailingAtTheFirstStartGivesWayToTheMonitorAtOnce)
{
    make();
    tapStarts = {false};
    std::vector<std::pair<bool, QString>> states;
    const QUuid id = subscribe(&states);
    ASSERT_EQ(sources.size(), 2U);
    EXPECT_EQ(sources[1]->kind, Kind::outputMonitor);
    EXPECT_TRUE(waits.empty());
    // The consumer hears a single "running": the tap's failure is hidden from it, and no wait was
    // scheduled.
    EXPECT_EQ(states, (std::vector<std::pair<bool, QString>>{{true, ""}}));
    unsubscribe(id);
    // Idle again: the next consumer tries the tap first.
    subscribe();
    EXPECT_EQ(sources.back()->kind, Kind::tap);
}

TEST_F(ScreenAudioHubTest, DeadTapIsRebuiltAfterGrowingWaitsThenTheMonitorTakesOver)
{
    make();
    test::LogCapture log;
    std::vector<std::pair<bool, QString>> states;
    subscribe(&states);
    die("default output changed");
    EXPECT_EQ(states.back(), (std::pair<bool, QString>{false, "default output changed"}));
    EXPECT_EQ(log->count("[ScreenAudioHub] System audio stream died, retrying in 1.0s (attempt 1)"), 1);
    elapse();
    ASSERT_EQ(sources.size(), 2U);
    EXPECT_EQ(hub->restartAttempt(), 0) << "running again resets the count";
    die("gone again");
    EXPECT_EQ(waits.back(), 1.0);

    // Every rebuild fails: after the second failure in a row, the third goes to the monitor.
    tapStarts = {false, false, false};
    elapse(); // rebuild 1 fails
    elapse(); // rebuild 2 fails
    // The two deaths after a good run wait 1 s each, as success resets the count. The failures of
    // rebuilds 1 and 2 then double the wait to 2 s and 4 s.
    EXPECT_EQ(waits, (std::vector<double>{1, 1, 2, 4}));
    elapse(); // rebuild 3 fails: the monitor at once
    EXPECT_EQ(hub->sourceKind(), Kind::outputMonitor);
    EXPECT_EQ(waits.size(), 4U);
}

TEST_F(ScreenAudioHubTest, MonitorThatCannotStartIsRetriedWithoutEnd)
{
    make(false);
    monitorStarts = {false, false, false, false, false};
    subscribe();
    // A source that fails to start says so itself.
    sources.back()->onState(false, "no monitor");
    settle();
    for (int i = 0; i < 5; ++i) {
        elapse();
        if (!sources.back()->started) {
            sources.back()->onState(false, "no monitor");
            settle();
        }
    }
    // Five failures give five waits that double from 1 s and stop growing at 5 s. The sixth source
    // finds the script used up and starts.
    EXPECT_EQ(waits, (std::vector<double>{1, 2, 4, 5, 5}));
    EXPECT_EQ(hub->sourceKind(), Kind::outputMonitor);
    EXPECT_TRUE(sources.back()->started);
}

TEST_F(ScreenAudioHubTest, RestartOnRequestOnlyWithARunningSource)
{
    make();
    test::LogCapture log;
    const QUuid id = subscribe();
    die("stalled");
    ASSERT_TRUE(hub->isRestartPending());
    QCoro::waitFor(hub->restart("watchdog"));
    EXPECT_EQ(sources.size(), 1U) << "a restart is already pending";
    elapse();
    // With a source running and nothing pending, the request is carried out: the second source is
    // stopped and a third made. The single log line below shows that the earlier, ignored request
    // was not logged.
    QCoro::waitFor(hub->restart("watchdog"));
    settle();
    EXPECT_EQ(log->count("[ScreenAudioHub] Restarting system audio stream: watchdog"), 1);
    ASSERT_EQ(sources.size(), 3U);
    EXPECT_TRUE(sources[1]->stopped);
    EXPECT_EQ(hub->restartAttempt(), 0);
    unsubscribe(id);
    QCoro::waitFor(hub->restart("nobody listens"));
    EXPECT_EQ(sources.size(), 3U);
}

TEST_F(ScreenAudioHubTest, PermissionGrantedLaterMovesTheStreamToTheTap)
{
    make();
    permission = PermissionStatus::unknown;
    subscribe();
    EXPECT_EQ(permissionRequests, 1);
    EXPECT_EQ(hub->sourceKind(), Kind::outputMonitor);
    elapse(); // still unknown: polls on
    // The permission is polled at a steady 1 s, without the growing waits of a failing source. The
    // monitor serves the consumer meanwhile.
    EXPECT_EQ(waits, (std::vector<double>{1, 1}));
    permission = PermissionStatus::granted;
    elapse();
    EXPECT_EQ(hub->sourceKind(), Kind::tap);
    EXPECT_TRUE(sources[0]->stopped);
    EXPECT_TRUE(pending.empty()) << "the watch ended";
}

TEST_F(ScreenAudioHubTest, DeniedPermissionIsNotAskedForAndTheWatchEndsWithTheLastConsumer)
{
    make();
    permission = PermissionStatus::denied;
    const QUuid id = subscribe();
    EXPECT_EQ(permissionRequests, 0);
    // A denied permission is still watched: each elapse() needs a pending job, so the first poll
    // must have scheduled the second.
    elapse();
    elapse();
    EXPECT_EQ(hub->sourceKind(), Kind::outputMonitor);
    unsubscribe(id);
    // Ends only if the jobs stop scheduling new ones once the last consumer has left. No further
    // source may come of them.
    while (!pending.empty())
        elapse();
    EXPECT_EQ(sources.size(), 1U);
}

} // namespace
} // namespace velm
