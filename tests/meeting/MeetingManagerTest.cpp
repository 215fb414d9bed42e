#include "meeting/MeetingManager.h"

#include "InstantSummaryRunner.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingRepository.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingSession.h"
#include "history/RecordingSessionRegistry.h"
#include "meeting/MeetingCapturePipeline.h"
#include "meeting/notes/MeetingTemplateManager.h"
#include "meeting/notes/SummaryStageMeetingNotes.h"
#include "processing/CloudChatServices.h"
#include "processing/CloudState.h"
#include "processing/RunnerLeaseManager.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/OneShotEvent.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <stdexcept>

namespace velm {
namespace {

/// Fake time: timers and sleeps run when the test advances the clock.
class FakeMeetingScheduler final : public MeetingScheduler {
public:
    QDateTime now() const override
    {
        return QDateTime::fromMSecsSinceEpoch(1'800'000'000'000 + qint64(std::llround(m_seconds.load() * 1000)),
                                              Qt::UTC);
    }
    double uptime() const override { return 1000 + m_seconds.load(); }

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
        auto wake = std::make_shared<OneShotEvent>();
        m_sleepers.emplace(m_seconds.load() + seconds, wake);
        auto waiting = wake->wait();
        co_await waiting;
    }

    /// Moves time on in steps of 10 ms, firing what falls due, and lets queued work run.
    void advance(double seconds)
    {
        const double end = m_seconds.load() + seconds;
        while (m_seconds.load() < end - 1e-9) {
            m_seconds.store(std::min(end, m_seconds.load() + 0.01));
            while (!m_sleepers.empty() && m_sleepers.begin()->first <= m_seconds.load() + 1e-9) {
                auto wake = m_sleepers.begin()->second;
                m_sleepers.erase(m_sleepers.begin());
                wake->set();
            }
            for (Timer* timer : std::vector<Timer*>(m_timers)) {
                if (std::find(m_timers.begin(), m_timers.end(), timer) == m_timers.end())
                    continue;
                if (timer->next <= m_seconds.load() + 1e-9) {
                    timer->next += timer->interval;
                    timer->job();
                }
            }
            QCoreApplication::processEvents();
        }
    }
    int timerCount() const { return int(m_timers.size()); }

private:
    std::atomic<double> m_seconds{0};
    std::vector<Timer*> m_timers;
    std::multimap<double, std::shared_ptr<OneShotEvent>> m_sleepers;
};

class FakeModes final : public MeetingModes {
public:
    Mode ensureMeetingMode() override
    {
        Mode mode;
        mode.name = "Meeting";
        mode.voiceModelID = "whisper-large";
        mode.activationApps = {"zoom"};
        mode.languageModelID = languageModelID;
        return mode;
    }
    bool meetingModelsNeedSetup(const Mode&) const override { return needsSetup; }
    std::optional<Model> voiceModel(const QString& id) const override
    {
        for (const Model& model : catalogue)
            if (model.id == id)
                return model;
        return std::nullopt;
    }
    bool isModelReady(const Model& model) const override { return !downloading.contains(model.id); }
    bool needsSetup = false;
    QString languageModelID;
    QList<Model> catalogue;
    QStringList downloading;
};

class FakeMicrophone final : public MeetingMicrophone {
public:
    QCoro::Task<QUuid> addTap(uint32_t deviceID, Tap tap) override
    {
        if (fails)
            throw std::runtime_error("device busy");
        openedDevice = deviceID;
        m_tap = std::move(tap);
        co_return QUuid::createUuid();
    }
    void removeTap(const QUuid&) override
    {
        m_tap = {};
        ++removed;
    }
    void deliver(const std::vector<float>& samples)
    {
        if (m_tap)
            m_tap(samples);
    }
    bool fails = false;
    std::optional<uint32_t> openedDevice;
    int removed = 0;

private:
    Tap m_tap;
};

class FakeDevices final : public MeetingInputDevices {
public:
    QCoro::Task<std::optional<VLAudioDevice>> currentInputDevice() override
    {
        ++queries;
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
    std::optional<std::optional<uint32_t>> defaultID = std::optional<uint32_t>(3);
    int queries = 0;

private:
    OneShotEvent m_never;
};

class FakeSystemAudio final : public MeetingSystemAudio {
public:
    QCoro::Task<QUuid> subscribe(BufferHandler onBuffer, StateHandler) override
    {
        ++subscriptions;
        handlers.push_back(std::move(onBuffer));
        co_return QUuid::createUuid();
    }
    QCoro::Task<void> unsubscribe(QUuid) override
    {
        ++unsubscriptions;
        co_return;
    }
    std::vector<BufferHandler> handlers;
    int subscriptions = 0;
    int unsubscriptions = 0;
};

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
    void switchVoiceModel(Mode, std::optional<Model> model) override { switchedTo = model ? model->id : QString(); }
    QString switchedTo;
    QCoro::Task<Final> stopAndDrain() override
    {
        ++drains;
        Final answer = final;
        co_return answer;
    }
    void cancel() override { ++cancels; }
    std::function<void(Update)> onUpdate;
    Final final;
    int starts = 0;
    int pauses = 0;
    int drains = 0;
    int cancels = 0;
    std::atomic<qint64> appended{0};
    std::atomic<qint64> lastEnd{0};
};

class FakeApplicationState final : public RecorderApplicationState {
public:
    RecordingState recordingState() const override { return {}; }
    void setPendingSilentMicWarning(std::optional<SilentMicWarning> value) override
    {
        warning = std::move(value);
        ++changes;
    }
    std::optional<SilentMicWarning> warning;
    int changes = 0;
};

class FakeSleepGuard final : public MeetingSleepGuard {
public:
    void preventIdleSleep() override { held = true; }
    void allowIdleSleep() override { held = false; }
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
        m_manager.reset();
        Logger::shared().setSinks({});
    }

    MeetingManager& manager()
    {
        if (!m_manager) {
            MeetingManager::Dependencies deps{m_registry, m_modes,     m_microphone, m_devices,
                                              m_system,   m_scheduler, m_live};
            deps.notifications = &m_center;
            deps.applicationState = &m_appState;
            deps.sleepGuard = &m_sleep;
            deps.organizationAllowsMeetings = [this] { return m_policyAllows; };
            m_manager = std::make_unique<MeetingManager>(std::move(deps));
        }
        return *m_manager;
    }

    /// Runs a start to its end, moving fake time on while it waits.
    bool start(std::optional<QString> title = std::nullopt)
    {
        bool done = false;
        bool result = false;
        [](MeetingManager& manager, std::optional<QString> title, bool& done, bool& result) -> QCoro::Task<void> {
            auto starting = manager.startMeeting(std::nullopt, title);
            result = co_await std::move(starting);
            done = true;
        }(manager(), title, done, result);
        for (int step = 0; !done && step < 2000; ++step)
            m_scheduler.advance(0.01);
        EXPECT_TRUE(done);
        return result;
    }
    bool waitForIdle()
    {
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
        return std::make_shared<RecordingSession>(std::move(options), m_writer, &m_repository, &m_center);
    }

    test::TempDir m_dir;
    QString m_recordings = m_dir.filePath("recordings");
    DatabaseManager m_database{m_dir.filePath("db/velmorandine.sqlite")};
    NotificationCenter m_center;
    RecordingRepository m_repository{m_database, &m_center};
    RecordingMetadataWriter m_writer;
    RecordingSessionRegistry m_registry{[this](RecordingSession::Kind kind) { return makeSession(kind); }};
    FakeMeetingScheduler m_scheduler;
    FakeModes m_modes;
    FakeMicrophone m_microphone;
    FakeDevices m_devices;
    FakeSystemAudio m_system;
    FakeLiveTranscript m_live;
    FakeApplicationState m_appState;
    FakeSleepGuard m_sleep;
    bool m_policyAllows = true;
    std::shared_ptr<test::CapturedLogLines> m_log = std::make_shared<test::CapturedLogLines>();
    std::unique_ptr<MeetingManager> m_manager;
};

TEST_F(MeetingManagerTest, StartChecksRefuseWithTheirMessagesAndLeaveNothingBehind)
{
    struct Case {
        const char* name;
        std::function<void(MeetingManagerTest&)> arrange;
        QString message;
    };
    const std::vector<Case> cases{
        {"policy", [](MeetingManagerTest& t) { t.m_policyAllows = false; },
         "Meetings are disabled by your organization."},
        {"models", [](MeetingManagerTest& t) { t.m_modes.needsSetup = true; },
         "Set up meeting models in the Meetings tab first."},
        {"no microphone",
         [](MeetingManagerTest& t) {
             t.m_devices.current.reset();
             t.m_devices.defaultID.reset();
         },
         "No microphone available."},
        {"meeting already active", [](MeetingManagerTest& t) { ASSERT_TRUE(t.m_registry.startMeetingSession()); },
         "A meeting is already recording."},
        {"microphone fails", [](MeetingManagerTest& t) { t.m_microphone.fails = true; },
         "Couldn't start the microphone. Try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_manager.reset();
        m_registry.discardMeeting();
        m_policyAllows = true;
        m_modes.needsSetup = false;
        m_devices.current = std::optional<VLAudioDevice>(VLAudioDevice{7, "Desk mic", "desk"});
        m_devices.defaultID = std::optional<uint32_t>(3);
        m_microphone.fails = false;
        c.arrange(*this);
        const int foldersBefore = folderCount();

        // A title queues the meeting details on the writer before the microphone is tried.
        EXPECT_FALSE(start(QStringLiteral("Weekly sync")));
        EXPECT_EQ(manager().statusMessage(), c.message);
        EXPECT_EQ(manager().state(), MeetingManager::State::idle);
        EXPECT_FALSE(manager().isAuthorizingStart());
        EXPECT_FALSE(manager().session());
        EXPECT_FALSE(m_sleep.held);
        if (QString(c.name) != "meeting already active") {
            m_registry.discardMeeting();
            test::spinFor(50);
            EXPECT_EQ(folderCount(), foldersBefore);
            EXPECT_EQ(rows(), 0);
        }
    }
}

TEST_F(MeetingManagerTest, NoMicrophoneIsDecidedAfterTwoBoundedQueries)
{
    m_devices.current.reset();
    m_devices.defaultID.reset();
    EXPECT_FALSE(start());
    EXPECT_EQ(m_devices.queries, 2);
    EXPECT_EQ(m_log->count("Audio device query timed out after 3 seconds"), 2);

    // Only the first query hangs: the default device is used.
    m_devices.defaultID = std::optional<uint32_t>(11);
    EXPECT_TRUE(start());
    EXPECT_EQ(m_microphone.openedDevice, 11u);
}

TEST_F(MeetingManagerTest, SecondStartWhileOneIsPreparedIsRefusedSilently)
{
    m_devices.current.reset();
    bool firstDone = false;
    [](MeetingManager& manager, bool& done) -> QCoro::Task<void> {
        auto starting = manager.startMeeting();
        co_await std::move(starting);
        done = true;
    }(manager(), firstDone);
    ASSERT_TRUE(manager().isAuthorizingStart());
    EXPECT_FALSE(start());
    EXPECT_TRUE(manager().statusMessage().isEmpty());
    m_scheduler.advance(3.1);
    EXPECT_TRUE(firstDone);
    EXPECT_EQ(manager().state(), MeetingManager::State::recording);
}

TEST_F(MeetingManagerTest, RecordsStopsOnceAndStoresTheFinalText)
{
    ASSERT_TRUE(start(QStringLiteral("  Planning\x01 review\n")));
    EXPECT_EQ(manager().state(), MeetingManager::State::recording);
    EXPECT_EQ(manager().startTitle(), "Planning review");
    EXPECT_TRUE(manager().recordingStartedAt().isValid());
    EXPECT_TRUE(m_sleep.held);
    EXPECT_EQ(m_registry.isMeetingActive(), true);
    EXPECT_EQ(m_microphone.openedDevice, 7u);
    ASSERT_EQ(m_system.handlers.size(), 1u);

    // Two seconds of both sources, delivered as the clock moves.
    for (int block = 0; block < 20; ++block) {
        m_scheduler.advance(0.1);
        m_microphone.deliver(std::vector<float>(1600, 0.1f));
        m_system.handlers[0](std::vector<float>(1600, 0.05f));
    }
    m_scheduler.advance(0.6);
    manager().capturePipeline()->waitUntilIdle();
    EXPECT_GT(manager().inputLevel(), 0.0f);
    EXPECT_EQ(manager().micBuffersReceived(), 20);
    EXPECT_EQ(manager().systemBuffersReceived(), 20);
    EXPECT_GT(m_live.appended.load(), 0);

    // A route that answers text without segments still has it stored.
    m_live.final = {QStringLiteral("We agreed on the plan."), {}};
    const auto session = manager().session();
    manager().stopMeeting();
    manager().stopMeeting();
    EXPECT_EQ(manager().state(), MeetingManager::State::processing);
    EXPECT_FALSE(manager().recordingStartedAt().isValid());
    EXPECT_FALSE(m_sleep.held);
    EXPECT_EQ(m_microphone.removed, 1);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(m_live.drains, 1);
    EXPECT_EQ(m_system.unsubscriptions, 1);
    EXPECT_EQ(manager().lastFinishedSession(), session);
    // The audio length is logged, never shown as a start or capture problem.
    EXPECT_FALSE(manager().statusMessageValue().has_value());
    EXPECT_EQ(m_log->count("output.ogg holds 2s of audio"), 1);

    session->waitForWrites();
    const RecordingMetadata stored = RecordingMetadataWriter::read(*session->folderPath());
    EXPECT_EQ(stored.title, "Planning review");
    EXPECT_EQ(stored.result, "We agreed on the plan.");
    EXPECT_TRUE(QFile::exists(*session->audioFilePath()));
    EXPECT_GE(session->oggAudioInfo().value_or(RecordingSession::AudioInfo{}).duration, 1.9f);
    EXPECT_EQ(m_scheduler.timerCount(), 0);

    EXPECT_EQ(m_log->count("[MeetingLifecycle] idle -> recording; hasSession=true, samples=0"), 1);
    EXPECT_EQ(m_log->count("[MeetingLifecycle] recording -> processing; hasSession=true"), 1);
    EXPECT_EQ(m_log->count("[MeetingLifecycle] processing -> idle; hasSession=false"), 1);
}

TEST_F(MeetingManagerTest, DiscardDeletesTheRecordingAndTellsTheWindow)
{
    int discarded = 0;
    m_center.addObserver(notifications::meetingDiscarded, nullptr, [&discarded](const Notification&) { ++discarded; });
    manager().discardMeeting();
    test::spinFor(20);
    EXPECT_EQ(discarded, 1);

    ASSERT_TRUE(start(QStringLiteral("Throwaway")));
    m_microphone.deliver(std::vector<float>(16000, 0.1f));
    m_scheduler.advance(1);
    const QString folder = *manager().session()->folderPath();
    manager().discardMeeting();
    ASSERT_TRUE(waitForIdle());
    test::spinFor(50);
    EXPECT_EQ(discarded, 2);
    EXPECT_EQ(m_live.cancels, 1);
    EXPECT_EQ(m_live.drains, 0);
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(manager().lastFinishedSession());
    EXPECT_FALSE(m_registry.isMeetingActive());
}

TEST_F(MeetingManagerTest, PauseDropsAudioAndResumeContinuesTheRecording)
{
    ASSERT_TRUE(start());
    m_scheduler.advance(0.1);
    m_microphone.deliver(std::vector<float>(1600, 0.2f));
    manager().pauseMeeting();
    manager().pauseMeeting();
    EXPECT_TRUE(manager().isMeetingPaused());
    EXPECT_EQ(manager().inputLevel(), 0.0f);
    EXPECT_EQ(m_live.pauses, 1);
    m_scheduler.advance(0.1);
    m_microphone.deliver(std::vector<float>(1600, 0.2f));
    m_scheduler.advance(0.5);
    manager().capturePipeline()->waitUntilIdle();
    EXPECT_EQ(manager().capturePipeline()->totalSamplesWritten(), 1600);

    manager().resumeMeeting();
    EXPECT_FALSE(manager().isMeetingPaused());
    m_scheduler.advance(0.1);
    m_microphone.deliver(std::vector<float>(1600, 0.2f));
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(manager().capturePipeline()->totalSamplesWritten(), 3200);
}

TEST_F(MeetingManagerTest, SilentMicrophoneIsReportedByNameAndClearedBySound)
{
    ASSERT_TRUE(start());
    for (int block = 0; block < 310; ++block) {
        m_scheduler.advance(0.1);
        m_microphone.deliver(std::vector<float>(1600, 0.0f));
    }
    m_scheduler.advance(0.1);
    ASSERT_TRUE(m_appState.warning.has_value());
    EXPECT_EQ(m_appState.warning->deviceName, "Desk mic");
    EXPECT_EQ(m_appState.warning->source, SilentMicWarning::Source::meeting);

    m_microphone.deliver(std::vector<float>(1600, 0.3f));
    m_scheduler.advance(0.1);
    EXPECT_FALSE(m_appState.warning.has_value());
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
}

/// Notes that wait until the test lets them finish.
class HeldNotes final : public MeetingNotesPort {
public:
    QCoro::Task<MeetingNotesResult> summarize(Request request, std::stop_token) override
    {
        requests.push_back(request);
        auto waiting = release.wait();
        co_await waiting;
        MeetingNotesResult output = TranscriptOnlyMeetingNotes::transcriptOnly(request.transcript, request.date);
        co_return output;
    }
    std::vector<Request> requests;
    OneShotEvent release;
};

TEST_F(MeetingManagerTest, FinishedMeetingPublishesTranscriptOnlyNotesForItsSession)
{
    ASSERT_TRUE(start(QStringLiteral("Roadmap")));
    manager().setSelectedTemplateKey(QStringLiteral("standup"));
    m_live.final = {QStringLiteral("We ship the importer next week and then the exporter."), {}};
    const auto session = manager().session();
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    ASSERT_TRUE(test::waitUntil([this] { return manager().lastSummary().has_value(); }));
    const auto& published = *manager().lastSummary();
    EXPECT_EQ(published.session.lock(), session);
    EXPECT_FALSE(published.value.succeeded);
    EXPECT_EQ(published.value.summaryBody, m_live.final.text);
    EXPECT_TRUE(published.value.title.endsWith(QStringLiteral(" — We ship the importer next week")))
        << published.value.title.toStdString();
    // The next start clears the last meeting's notes.
    ASSERT_TRUE(start());
    EXPECT_FALSE(manager().lastSummary());
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
}

TEST_F(MeetingManagerTest, DeletingTheRecordingCancelsItsNotes)
{
    HeldNotes notes;
    m_manager.reset();
    MeetingManager::Dependencies deps{m_registry, m_modes, m_microphone, m_devices, m_system, m_scheduler, m_live};
    deps.notifications = &m_center;
    deps.notes = &notes;
    m_manager = std::make_unique<MeetingManager>(std::move(deps));
    ASSERT_TRUE(start(QStringLiteral("Budget")));
    manager().setSelectedTemplateKey(QStringLiteral("standup"));
    m_live.final = {QStringLiteral("Numbers."), {}};
    const QString folder = QFileInfo(*manager().session()->folderPath()).fileName();
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    ASSERT_TRUE(test::waitUntil([&notes] { return notes.requests.size() == 1; }));
    EXPECT_EQ(notes.requests[0].title, "Budget");
    EXPECT_EQ(notes.requests[0].templateKey, QStringLiteral("standup"));
    m_center.post(notifications::recordingWillDelete, folder);
    test::spinFor(20);
    notes.release.set();
    test::spinFor(20);
    EXPECT_FALSE(manager().lastSummary());
}

Model voiceModel(const char* id, EngineType engine)
{
    Model model;
    model.id = QString::fromLatin1(id);
    model.name = QString::fromLatin1(id).toUpper();
    model.engine = engine;
    return model;
}

TEST_F(MeetingManagerTest, VoiceModelSwitchAppliesReadyChunkedModelsAndExplainsTheRest)
{
    m_modes.catalogue = {voiceModel("whisper-large", EngineType::ggml), voiceModel("whisper-small", EngineType::ggml),
                         voiceModel("cloud-batch", EngineType::cloud),
                         voiceModel("vl-deepgram-nova-3", EngineType::cloud)};
    m_modes.downloading = {"whisper-small", "cloud-batch"};
    ASSERT_TRUE(start());
    ASSERT_TRUE(manager().liveVoiceModel());
    Mode mode = m_modes.ensureMeetingMode();
    const auto pick = [&](const char* id) {
        mode.voiceModelID = QString::fromLatin1(id);
        manager().switchLiveVoiceModel(mode);
        return manager().voiceModelSwitchNotice();
    };
    EXPECT_EQ(pick("vl-deepgram-nova-3"), "Can't switch to that model mid-meeting — applies to your next meeting");
    // The model in use: nothing changes, the earlier notice stays.
    EXPECT_EQ(pick("whisper-large"), "Can't switch to that model mid-meeting — applies to your next meeting");
    EXPECT_EQ(pick("gone"), "That model isn't available");
    EXPECT_EQ(pick("whisper-small"), "WHISPER-SMALL isn't downloaded yet — keeping the current model");
    EXPECT_EQ(manager().liveVoiceModel()->id, "whisper-large");
    EXPECT_TRUE(m_live.switchedTo.isEmpty());

    // A cloud model needs no download.
    EXPECT_EQ(pick("cloud-batch"), "");
    EXPECT_EQ(manager().liveVoiceModel()->id, "cloud-batch");
    EXPECT_EQ(m_live.switchedTo, "cloud-batch");
    m_modes.downloading.clear();
    EXPECT_EQ(pick("whisper-small"), "");
    EXPECT_EQ(m_live.switchedTo, "whisper-small");
    EXPECT_EQ(m_log->count("[Meeting] switched voice model to whisper-small mid-meeting"), 1);

    const auto session = manager().session();
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    session->waitForWrites();
    EXPECT_EQ(RecordingMetadataWriter::read(*session->folderPath()).modelKey, "whisper-small");
    EXPECT_FALSE(manager().liveVoiceModel());
}

TEST_F(MeetingManagerTest, SettersChangeOnlyWhatTheyMayAndCapText)
{
    int titleChanges = 0;
    QObject::connect(&manager(), &MeetingManager::liveTitleChanged, [&titleChanges] { ++titleChanges; });
    manager().renameLiveTitle("Ignored while idle");
    EXPECT_EQ(titleChanges, 0);
    manager().setSelectedTemplateKey(QStringLiteral("standup"));
    EXPECT_EQ(manager().selectedTemplateKey(), "standup");

    ASSERT_TRUE(start());
    titleChanges = 0;
    manager().renameLiveTitle(QString(5000, QChar(u'x')));
    EXPECT_EQ(manager().liveTitle().size(), MeetingManager::kMaxTitleLength);
    manager().renameLiveTitle(QString(5000, QChar(u'x')));
    EXPECT_EQ(titleChanges, 1);

    manager().setSystemAudioCapture(false);
    EXPECT_FALSE(manager().capturesSystemAudio());
    EXPECT_EQ(m_log->count("[Meeting] system audio stopped mid-session"), 1);
    manager().setSystemAudioCapture(true);
    EXPECT_EQ(m_system.subscriptions, 2);
    EXPECT_EQ(m_log->count("[Meeting] system audio resumed mid-session"), 1);
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
}

class NoActiveChatMode final : public ActiveModeSource {
public:
    ModeType activeModeType() override { return ModeType::meeting; }
    std::optional<Model> activeLanguageModel() override { return std::nullopt; }
    QString systemInstructionForActiveMode() override { return {}; }
};

/// The controller's notes written by the summary stage on an instant local
/// runner, with templates from a store on a temporary folder.
class MeetingNotesAtStopTest : public MeetingManagerTest {
protected:
    void SetUp() override
    {
        MeetingManagerTest::SetUp();
        m_modes.languageModelID = QStringLiteral("local-notes");
        MeetingManager::Dependencies deps{m_registry, m_modes, m_microphone, m_devices, m_system, m_scheduler, m_live};
        deps.notifications = &m_center;
        deps.notes = &m_notes;
        m_manager = std::make_unique<MeetingManager>(std::move(deps));
    }

    /// Records a short meeting, stops it and waits for its notes.
    std::shared_ptr<RecordingSession> recordAndStop(const QString& title, std::optional<QString> templateKey = {})
    {
        EXPECT_TRUE(start(title));
        manager().setSelectedTemplateKey(templateKey);
        m_live.final = {test::meetingTranscript(), {}};
        auto session = manager().session();
        manager().stopMeeting();
        EXPECT_TRUE(waitForIdle());
        EXPECT_TRUE(test::waitUntil([this] { return manager().lastSummary().has_value(); }, 10000));
        session->waitForWrites();
        return session;
    }
    std::optional<RecordingTable> row(const RecordingSession& session)
    {
        const QString folder = QFileInfo(*session.folderPath()).fileName();
        return m_database.queue()->read(
            [folder](SqlConnection& db) { return RecordingRepository::fetchRecording(folder, db); });
    }

    test::TempDir m_templateDir;
    MeetingTemplateManager m_templates{m_templateDir.path()};
    test::InstantSummaryRunner m_runner;
    RunnerLeaseManager m_leases;
    NoActiveChatMode m_chatModes;
    CloudState m_cloud{CloudState::Dependencies{m_chatModes}};
    bool m_loadFails = false;
    QStringList m_toldUser;
    MeetingSummaryStage::Dependencies m_stage{[](const QString& id) -> std::optional<Model> {
                                                  if (id == QLatin1String("local-notes"))
                                                      return test::localNotesModel();
                                                  return std::nullopt;
                                              },
                                              m_runner, m_leases,
                                              [this](Model) -> QCoro::Task<> {
                                                  if (m_loadFails)
                                                      throw std::runtime_error("the model file is missing");
                                                  co_return;
                                              },
                                              m_cloud};
    SummaryStageMeetingNotes m_notes{{m_templates, m_stage, [this](const QString& reason) { m_toldUser << reason; }}};
};

TEST_F(MeetingNotesAtStopTest, SelectedTemplatesNotesAreWrittenAndStored)
{
    MeetingTemplate standup;
    standup.key = QStringLiteral("standup");
    standup.name = QStringLiteral("Standup");
    standup.prompt = QStringLiteral("List what each person finished and what blocks them.");
    m_templates.save(standup);
    m_runner.pieces = {"# Plan review\n", "We agreed on the plan.\n\n", "## Action items\n",
                       "- [ ] Ann: to send the deck\n"};
    const auto session = recordAndStop(QStringLiteral("Roadmap"), QStringLiteral("standup"));

    const MeetingNotesResult& published = manager().lastSummary()->value;
    EXPECT_TRUE(published.succeeded);
    EXPECT_EQ(published.title, "Roadmap");
    EXPECT_EQ(published.generatedTitle, "Plan review");
    EXPECT_EQ(published.summaryBody, "We agreed on the plan.\n\n## Action items\n- [ ] @Ann send the deck");
    EXPECT_EQ(published.templateKey, QStringLiteral("standup"));
    ASSERT_FALSE(m_runner.lastMessages.isEmpty());
    EXPECT_TRUE(m_runner.lastMessages.front().content.contains(standup.prompt));
    EXPECT_TRUE(m_toldUser.isEmpty());

    const RecordingMetadata stored = RecordingMetadataWriter::read(*session->folderPath());
    EXPECT_EQ(stored.templateKey, QStringLiteral("standup"));
    EXPECT_EQ(stored.templateName, QStringLiteral("Standup"));
    const auto notes = stored.templateSummary(QStringLiteral("standup"));
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->body, published.summaryBody);
    EXPECT_EQ(notes->prompt, published.prompt);
    EXPECT_FALSE(stored.llmResult);
    ASSERT_TRUE(row(*session));
    EXPECT_EQ(row(*session)->templateKey, "standup");
}

TEST_F(MeetingNotesAtStopTest, DefaultTemplateNotesOrTheTranscriptWhenTheModelFails)
{
    m_runner.pieces = {"# Weekly sync\n", "Everyone is on track.\n"};
    const auto written = recordAndStop(QStringLiteral("Sync"));
    EXPECT_TRUE(manager().lastSummary()->value.succeeded);
    EXPECT_EQ(manager().lastSummary()->value.templateKey, QStringLiteral("default"));
    const RecordingMetadata withNotes = RecordingMetadataWriter::read(*written->folderPath());
    EXPECT_EQ(withNotes.llmResult, "Everyone is on track.");
    EXPECT_FALSE(withNotes.templateKey);
    EXPECT_EQ(row(*written)->llmResult, "Everyone is on track.");

    // A model that cannot load: the transcript stands as the notes, nothing
    // is stored as notes, and the user is told why.
    m_loadFails = true;
    const int generations = m_runner.generations;
    const auto failed = recordAndStop(QStringLiteral("Budget"));
    const MeetingNotesResult& published = manager().lastSummary()->value;
    EXPECT_FALSE(published.succeeded);
    EXPECT_EQ(published.summaryBody, test::meetingTranscript());
    EXPECT_EQ(m_runner.generations, generations);
    ASSERT_EQ(m_toldUser.size(), 1);
    EXPECT_TRUE(m_toldUser.front().contains("the model file is missing")) << m_toldUser.front().toStdString();
    const RecordingMetadata withoutNotes = RecordingMetadataWriter::read(*failed->folderPath());
    EXPECT_FALSE(withoutNotes.llmResult);
    EXPECT_FALSE(withoutNotes.templateSummaries);
    EXPECT_EQ(withoutNotes.result, test::meetingTranscript());
    EXPECT_FALSE(m_leases.lease(LocalRunner::velmoLLM).isHeld());
}

} // namespace
} // namespace velm
