/*
 * Builds a DictationEngine on fakes for the recorder, models, streams and clock, together with a
 * database and session registry that work in a temporary folder. A test first adjusts the fakes,
 * the defaults or m_configure; the first call of engine() then creates the engine, and later calls
 * return the same one. What the engine does is collected in m_posted, m_pasted and m_completions,
 * which the test reads after the event loop has turned.
 */
#pragma once

#include "DictationFakes.h"

#include "history/RecordingSession.h"
#include "support/EventLoop.h"
#include "support/TaskOutcome.h"
#include "util/FileUtilities.h"
#include "util/NotificationNames.h"

#include <gtest/gtest.h>

namespace velm::test {

/// Runs a task to its end; fails the test when it throws.
inline void finish(QCoro::Task<void> task)
{
    // The void task is wrapped in one that returns an int, so that a normal end leaves a value to
    // check for. The task is moved in as a parameter, which keeps it alive in the coroutine frame.
    auto outcome = waitForOutcome([](QCoro::Task<void> t) -> QCoro::Task<int> {
        co_await std::move(t);
        co_return 0;
    }(std::move(task)));
    // A failed assertion returns from this helper alone; the calling test goes on unless it checks
    // for the failure.
    ASSERT_TRUE(std::holds_alternative<int>(outcome));
}

class DictationEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_database.open());
        m_modes.add("local", EngineType::ggml);
        m_modes.add("cloud", EngineType::cloud, true);
        m_modes.add("rt-kw-cloud", EngineType::cloud, true);
        m_modes.add("rt-other", EngineType::cloud);
        m_modes.add("conformer", EngineType::mlx);
        m_modes.mode.voiceModelID = "local";
        m_defaults.setValue("voiceModelActiveDelay", 0.05);
        // Registered before the engine exists, so states posted while it is being built are
        // recorded too.
        m_notifications.addObserver(notifications::whisperStateChange, nullptr, [this](const Notification& n) {
            m_posted.push_back(RecordingState(n.object.toInt()));
        });
    }

    // Because the engine is created on first use, m_configure has no effect once this has been
    // called.
    DictationEngine& engine()
    {
        if (!m_engine) {
            DictationEngine::Dependencies deps;
            deps.recorder = &m_recorder;
            deps.sessions = &m_registry;
            deps.modes = &m_modes;
            deps.models = &m_models;
            deps.voiceActivity = &m_vadFactory;
            deps.streams = &m_streams;
            deps.run = &m_run;
            deps.leases = &m_leases;
            deps.clock = &m_clock;
            deps.defaults = &m_defaults;
            deps.notifications = &m_notifications;
            deps.interfaceTexts = [this]() -> QCoro::Task<QStringList> {
                ++m_interfaceReads;
                co_return QStringList{"Inbox", "Compose"};
            };
            // Goes into the recorder's own log, so a test can check the order of the sound and the
            // recorder's calls.
            deps.playStartSound = [this] { m_recorder.log.push_back("sound"); };
            if (m_configure)
                m_configure(deps);
            m_engine = std::make_unique<DictationEngine>(std::move(deps));
            QObject::connect(m_engine.get(), &DictationEngine::resultDelivered, [this] { ++m_completions; });
            QObject::connect(m_engine.get(), &DictationEngine::resultReady,
                             [this](const QString& text) { m_pasted.push_back(text); });
            // The fake run needs the finished engine, so it is set after construction but before
            // settle() lets queued turns run.
            m_run.engine = m_engine.get();
            settle();
        }
        return *m_engine;
    }
    /// Lets queued main-loop turns run.
    static void settle() { test::spinFor(5); }
    // Empty when there is no dictation session or it has no folder yet.
    QString sessionFolder() const
    {
        auto session = m_registry.dictation();
        return session && session->folderPath() ? *session->folderPath() : QString();
    }
    void startRecording()
    {
        finish(engine().startRecording());
        settle();
        ASSERT_EQ(engine().currentState(), RecordingState::recording);
    }

    // Declared first and so destroyed last: the folder outlasts the database and the sessions that
    // write into it.
    test::TempDir m_dir;
    DatabaseManager m_database{m_dir.filePath("db/velmorandine.sqlite")};
    NotificationCenter m_notifications;
    RecordingRepository m_repository{m_database, &m_notifications};
    /// Runs before each meta.json write, on the session's writer (a slow disk).
    std::function<void()> m_beforeMetadataWrite;
    // The hook is looked up at each write, so a test can set or clear it at any time.
    RecordingMetadataWriter m_writer{[this](const QString& path, const QByteArray& data) {
        if (m_beforeMetadataWrite)
            m_beforeMetadataWrite();
        writeFileAtomically(path, data);
    }};
    RecordingSessionRegistry m_registry{[this](RecordingSession::Kind kind) {
        RecordingSession::Options options;
        options.kind = kind;
        options.baseDirectory = m_dir.filePath("recordings");
        options.audioFormat = RecordingAudioFormat::wav;
        return std::make_shared<RecordingSession>(std::move(options), m_writer, &m_repository, &m_notifications);
    }};
    UserDefaults m_defaults{std::make_unique<InMemoryDefaultsBackend>()};
    test::FakeRecorder m_recorder{m_registry};
    test::FakeModes m_modes;
    test::FakeModelBackend m_models;
    test::FakeVoiceActivityFactory m_vadFactory;
    test::FakeStreams m_streams;
    test::FakeRun m_run;
    test::FakeClock m_clock;
    RunnerLeaseManager m_leases;
    std::vector<RecordingState> m_posted;
    std::vector<QString> m_pasted;
    int m_completions = 0;
    int m_interfaceReads = 0;
    /// Adds dependencies before the engine is made.
    std::function<void(DictationEngine::Dependencies&)> m_configure;
    // Declared last so that it is destroyed first, while the fakes it points to and the members
    // its signal handlers write to still exist.
    std::unique_ptr<DictationEngine> m_engine;
};

} // namespace velm::test
