// Uncaught exceptions: what is logged and reported, and the recovery that
// leaves a recording in progress neither holding the microphone nor its session.
#include "DictationFakes.h"
#include "support/EventLoop.h"
#include "support/TaskOutcome.h"

#include "app/EngineRecordingAdapter.h"
#include "app/ExceptionRecovery.h"
#include "app/UncaughtExceptions.h"
#include "history/RecordingSession.h"
#include "util/CrashReporter.h"
#include "util/Logger.h"
#include "util/NotificationNames.h"

#include <QDir>

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::waitUntil;

/// Keeps every log line with its level while alive.
class LevelLog final : public LogSink {
public:
    bool isEnabled(LogLevel) const override { return true; }
    void write(LogLevel level, const QString& line, bool) override
    {
        // Taken by writer and reader alike, so a line logged from another thread cannot change the
        // list while it is searched.
        std::lock_guard lock(m_mutex);
        m_lines.append({level, line});
    }
    /// The level of the only line holding `text`; none unless exactly one does.
    std::optional<LogLevel> levelOfOnly(const QString& text) const
    {
        std::lock_guard lock(m_mutex);
        std::optional<LogLevel> found;
        int count = 0;
        for (const auto& [level, line] : m_lines) {
            if (line.contains(text)) {
                found = level;
                ++count;
            }
        }
        // Two matching lines give count 2 and so no level, which makes a message logged twice fail
        // the comparison just as a missing one does.
        return count == 1 ? found : std::nullopt;
    }

private:
    mutable std::mutex m_mutex;
    QList<std::pair<LogLevel, QString>> m_lines;
};

// A type of the test's own, to check that the reported name carries its namespaces. The expected
// string in the fault level test spells them out, so renaming or moving this type means changing
// that string as well.
struct MissingSettingsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Keeps what the recovery hands the crash reporter.
class RecordingReporter final : public CrashReporter {
public:
    void start(const CrashReporterOptions&) override {}
    bool isStarted() const override { return false; }
    void captureError(const std::exception& error) override { captured << QString::fromUtf8(error.what()); }
    void addBreadcrumb(const QString& category, const QString& message) override
    {
        // Keyed by category: a second breadcrumb of the same category would replace the first.
        breadcrumbs.insert(category, message);
    }
    void bindSpanToScope(std::shared_ptr<Span>) override {}
    void unbindSpanFromScope(const std::shared_ptr<Span>&) override {}
    std::shared_ptr<Span> scopeSpan() const override { return nullptr; }

    QStringList captured;
    QMap<QString, QString> breadcrumbs;
};

// Runs the recovery against a real engine, session registry and database, with fakes for the
// recorder, modes, models, run and clock. A test brings the engine into some state, calls
// throwUncaught and then looks at the engine, the recorder's log, the registry and the reporter.
class ExceptionRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // database that did not open.
        ASSERT_TRUE(m_database.open());
        m_modes.add("cloud", EngineType::cloud, true);
        m_modes.mode.voiceModelID = "cloud";
        DictationEngine::Dependencies deps;
        deps.recorder = &m_recorder;
        deps.sessions = &m_registry;
        deps.modes = &m_modes;
        deps.models = &m_models;
        deps.run = &m_run;
        deps.leases = &m_leases;
        deps.clock = &m_clock;
        deps.defaults = &m_defaults;
        deps.notifications = &m_bus;
        m_engine = std::make_unique<DictationEngine>(std::move(deps));
        // The engine needs the run at construction and the fake run needs the engine, so the
        // second half of the link is set once the engine exists.
        m_run.engine = m_engine.get();
        m_control = std::make_unique<EngineRecordingAdapter>(*m_engine);
        m_recovery =
            std::make_unique<ExceptionRecovery>(m_control.get(), m_bus, m_reporter, [this] { ++m_windowCloses; });
        QObject::connect(m_recovery.get(), &ExceptionRecovery::recovered, [this] { ++m_recoveries; });
        // Lets events queued during the setup run before the test starts.
        test::spinFor(5);
    }

    void startRecording()
    {
        // The adapter comes in as a parameter, which is copied into the coroutine's frame; a
        // capture would live only as long as the lambda object. Returning 0 gives the outcome an
        // int to hold on success, which the next check looks for.
        auto outcome = test::waitForOutcome([](EngineRecordingAdapter* engine) -> QCoro::Task<int> {
            co_await engine->startRecording();
            co_return 0;
        }(m_control.get()));
        ASSERT_TRUE(std::holds_alternative<int>(outcome));
        // An ASSERT in a helper leaves just the helper, and the calling test goes on. The tests
        // therefore check again what they depend on, such as the registered session.
        ASSERT_TRUE(waitUntil([&] { return m_engine->currentState() == RecordingState::recording; }));
    }

    // A template, so that make_exception_ptr sees the real type. Taking a std::exception reference
    // here would slice the error and lose the name that is to be reported.
    template <typename Error> void throwUncaught(const Error& error)
    {
        m_recovery->handleUncaughtException(UncaughtException::from(std::make_exception_ptr(error)));
        // The counter is not reset, so this helper serves one exception per test: at a second call
        // it would already be 1 and the wait would end at once.
        ASSERT_TRUE(waitUntil([&] { return m_recoveries == 1; }));
        test::spinFor(10);
    }

    // Order matters from here down. Members are destroyed in reverse, so the folder outlives the
    // database and the sessions writing into it, and the engine, adapter and recovery at the end
    // go before the fakes they point to.
    test::TempDir m_dir;
    DatabaseManager m_database{m_dir.filePath("db/velmorandine.sqlite")};
    NotificationCenter m_bus;
    RecordingRepository m_repository{m_database, &m_bus};
    RecordingMetadataWriter m_writer;
    // The factory the registry makes its sessions with: WAV recordings in a folder under the
    // temporary directory, saved through the same repository and bus as the rest of the fixture.
    RecordingSessionRegistry m_registry{[this](RecordingSession::Kind kind) {
        RecordingSession::Options options;
        options.kind = kind;
        options.baseDirectory = m_dir.filePath("recordings");
        options.audioFormat = RecordingAudioFormat::wav;
        return std::make_shared<RecordingSession>(std::move(options), m_writer, &m_repository, &m_bus);
    }};
    UserDefaults m_defaults{std::make_unique<InMemoryDefaultsBackend>()};
    test::FakeRecorder m_recorder{m_registry};
    test::FakeModes m_modes;
    test::FakeModelBackend m_models;
    test::FakeRun m_run;
    test::FakeClock m_clock;
    RunnerLeaseManager m_leases;
    RecordingReporter m_reporter;
    std::unique_ptr<DictationEngine> m_engine;
    std::unique_ptr<EngineRecordingAdapter> m_control;
    std::unique_ptr<ExceptionRecovery> m_recovery;
    int m_windowCloses = 0;
    int m_recoveries = 0;
};

TEST_F(ExceptionRecoveryTest, RecoveryReleasesTheMicrophoneAndTheSessionOfARecordingInProgress)
{
    startRecording();
    const auto session = m_registry.dictation();
    ASSERT_TRUE(session && session->folderPath());
    // The path is copied now, because after the recovery the session is no longer registered and
    // the test still has to see that its folder is gone.
    const QString folder = *session->folderPath();
    ASSERT_TRUE(QDir(folder).exists());

    throwUncaught(std::runtime_error("boom"));

    EXPECT_EQ(m_engine->currentState(), RecordingState::ready);
    EXPECT_EQ(m_windowCloses, 1);
    EXPECT_NE(std::find(m_recorder.log.begin(), m_recorder.log.end(), "recorder.abort"), m_recorder.log.end())
        << "the capture must be stopped, releasing the microphone";
    EXPECT_EQ(m_registry.dictation(), nullptr) << "the half-made dictation must not stay registered";
    EXPECT_FALSE(QDir(folder).exists());

    // The next start is not refused.
    startRecording();
    EXPECT_NE(m_registry.dictation(), nullptr);
}

TEST_F(ExceptionRecoveryTest, RecoveryLeavesAFinishedDictationAlone)
{
    // Not recording: nothing to cancel, the engine just goes back to ready.
    m_engine->setState(RecordingState::processing);
    test::spinFor(5);
    throwUncaught(std::runtime_error("late"));
    EXPECT_EQ(m_engine->currentState(), RecordingState::ready);
    // The counterpart of the test above: without a recording in progress there is no capture to
    // abort, though the window is still closed once.
    EXPECT_TRUE(std::find(m_recorder.log.begin(), m_recorder.log.end(), "recorder.abort") == m_recorder.log.end());
    EXPECT_EQ(m_windowCloses, 1);
}

TEST_F(ExceptionRecoveryTest, LogsAtFaultLevelAndReportsNameReasonAndStack)
{
    auto log = std::make_shared<LevelLog>();
    // The logger is shared by the whole process, so this sink is taken out again further down,
    // before the checks.
    Logger::shared().setSinks({log});
    int recoveryPosts = 0;
    m_bus.addObserver(QString(notifications::applicationRecoveryNeeded), nullptr,
                      [&](const Notification&) { ++recoveryPosts; });
    throwUncaught(MissingSettingsError("settings file vanished"));

    const QString name = QStringLiteral("velm::(anonymous namespace)::MissingSettingsError");
    // One log line: the logger escapes the message's line breaks, so a reason cannot forge lines.
    const QString head = QStringLiteral("Uncaught exception: ") + name +
                         QStringLiteral("\\nReason: settings file vanished\\nStack trace:\\n");
    Logger::shared().setSinks({});
    EXPECT_EQ(log->levelOfOnly(head), LogLevel::fault);
    // The reporter gets one text made of a prefix, the type's name and the reason. The same name
    // and reason also go out as separate breadcrumbs.
    EXPECT_EQ(m_reporter.captured,
              QStringList{QStringLiteral("NSException: ") + name + QStringLiteral(" \u2014 settings file vanished")});
    EXPECT_EQ(m_reporter.breadcrumbs.value("nsexception.name"), name);
    EXPECT_EQ(m_reporter.breadcrumbs.value("nsexception.reason"), "settings file vanished");
    // Checked just for being present, since the frames differ between builds and platforms.
    EXPECT_FALSE(m_reporter.breadcrumbs.value("nsexception.callStack").isEmpty());
    EXPECT_EQ(recoveryPosts, 1);
}

TEST(UncaughtExceptionTest, NamesAndReasonsOfWhatWasThrown)
{
    struct Case {
        std::exception_ptr thrown;
        QString name;
        QString reason;
    };
    // An empty what() and a thrown int, which has no what() at all, both end in the same
    // placeholder reason. The int still has its type's name.
    const Case cases[] = {
        {std::make_exception_ptr(std::runtime_error("disk full")), "std::runtime_error", "disk full"},
        {std::make_exception_ptr(std::runtime_error("")), "std::runtime_error", "No reason provided"},
        {std::make_exception_ptr(42), "int", "No reason provided"},
    };
    for (const Case& c : cases) {
        const UncaughtException described = UncaughtException::from(c.thrown);
        EXPECT_EQ(described.name, c.name);
        EXPECT_EQ(described.reason, c.reason);
    }
}

TEST(UncaughtExceptionTest, AnExceptionEscapingADeliveryIsReportedAndTheProgramGoesOn)
{
    QStringList reported;
    setUncaughtExceptionHandler([&](const UncaughtException& exception) { reported << exception.reason; });
    // The exception must not pass through the call: it goes to the handler and the delivery counts
    // as not handled. A callback that returns normally has its own result passed on, as the next
    // check shows.
    const bool handled =
        RecoveringApplication::deliverReportingExceptions([]() -> bool { throw std::logic_error("bad state"); });
    EXPECT_FALSE(handled);
    EXPECT_TRUE(RecoveringApplication::deliverReportingExceptions([] { return true; }));
    // The handler is process-wide and captures the local list by reference, so it has to be
    // cleared before this function returns.
    setUncaughtExceptionHandler({});
    EXPECT_EQ(reported, QStringList{"bad state"});
}

} // namespace
} // namespace velm
