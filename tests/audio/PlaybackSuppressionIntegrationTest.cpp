// The output lowered, muted and restored on a real PulseAudio daemon started
// by the test, and the restore record of a run that died while it was lowered.
#include "audio/PlaybackRestoreRecord.h"
#include "audio/PlaybackSuppressor.h"
#include "platform/linux/PulseOutputVolume.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace velm {
namespace {

// Runs a PlaybackSuppressor over PulseOutputVolume against a private pulseaudio process with two
// null sinks, and reads the outcome back through pactl, so the checks on the sinks do not rest on
// the code being tested. SetUp points the PULSE_ variables at a temporary folder before the daemon
// starts, and later clients inherit them, the child process of the killed-run test included.
// Lowering and restoring have taken effect once waitUntilIdle returns, which is why the tests call
// it before they look at a sink or at the record file. That file is the one thing a killed run
// hands to the next.
class PlaybackSuppressionIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"pulseaudio", "pactl"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                SKIP_OR_FAIL_UNDER_CI(tool << " is not installed");
        }
        QDir().mkpath(m_dir.filePath("runtime"));
        const QString socket = m_dir.filePath("native");
        // Set before any process is started: a QProcess without an environment of its own takes
        // over this one, so the daemon and pactl agree on the socket.
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qputenv("PULSE_RUNTIME_PATH", m_dir.filePath("runtime").toLocal8Bit());
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        // With --daemonize=no the server stays the direct child, so state() and kill() act on the
        // server itself. -n leaves out the default startup script, so the modules are just those
        // named here. The socket module comes last: a client that can connect finds both sinks in
        // place.
        m_daemon.start(QStringLiteral("pulseaudio"),
                       {"--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no", "--disable-shm=yes",
                        "--load=module-null-sink sink_name=speakers",
                        "--load=module-null-sink sink_name=headset rate=16000 sink_properties=device.bus=bluetooth",
                        QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket)});
        if (!m_daemon.waitForStarted(5000))
            SKIP_OR_FAIL_UNDER_CI("pulseaudio could not be started");
        // A started process may not listen yet, so pactl is polled. The wait also ends when the
        // daemon dies, to spare the full 10 seconds, hence the second look at its state below.
        const bool ready =
            test::waitUntil([&] { return pactl({"info"}) || m_daemon.state() == QProcess::NotRunning; }, 10000);
        if (!ready || m_daemon.state() == QProcess::NotRunning)
            SKIP_OR_FAIL_UNDER_CI("pulseaudio did not come up: " << m_daemon.readAll().toStdString());
        ASSERT_TRUE(pactl({"set-default-sink", "speakers"}));
        // Unequal channels show whether a restore brings back each channel or only one overall
        // level.
        ASSERT_TRUE(pactl({"set-sink-volume", "speakers", "52000", "40000"}));
        m_output = std::make_unique<PulseOutputVolume>();
    }

    void TearDown() override
    {
        // The suppressor goes first: it holds a plain pointer to m_output, and its destructor
        // restores an output still lowered, which needs the connection and the daemon alive.
        m_suppressor.reset();
        m_output.reset();
        // googletest calls TearDown after a skipped SetUp too, so the daemon may never have
        // started.
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
    }

    void make()
    {
        PlaybackSuppressor::Dependencies deps;
        deps.output = m_output.get();
        deps.restoreRecordPath = recordPath();
        m_suppressor = std::make_unique<PlaybackSuppressor>(deps);
    }
    QString recordPath() const { return m_dir.filePath("restore.json"); }

    bool pactl(const QStringList& arguments, QString* output = nullptr)
    {
        // The test reads pactl's words ("yes"): untranslated, whatever the locale.
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Added to a copy of the system environment, not to an empty one, or PULSE_SERVER would be
        // lost and pactl would ask another server.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("pactl"), arguments);
        const bool ok =
            process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (output)
            *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        return ok;
    }
    /// The sink's raw channel volumes as the server reports them to pactl.
    std::vector<uint32_t> channels(const QString& sink)
    {
        QString text;
        EXPECT_TRUE(pactl({"get-sink-volume", sink}, &text));
        std::vector<uint32_t> values;
        // Takes the number between a colon and a slash: "Volume: front-left: 52000 / 79% / ...,
        // front-right: 40000 / ..." gives 52000 and 40000. The percentages follow a slash and do
        // not match, and only the first line is searched.
        static const QRegularExpression raw(QStringLiteral(":\\s*(\\d+)\\s*/"));
        for (auto it = raw.globalMatch(text.section('\n', 0, 0)); it.hasNext();)
            values.push_back(it.next().captured(1).toUInt());
        return values;
    }
    bool muted(const QString& sink)
    {
        QString text;
        EXPECT_TRUE(pactl({"get-sink-mute", sink}, &text));
        return text.contains(QLatin1String("yes"));
    }

    test::TempDir m_dir;
    QProcess m_daemon;
    std::unique_ptr<PulseOutputVolume> m_output;
    std::unique_ptr<PlaybackSuppressor> m_suppressor;
};

TEST_F(PlaybackSuppressionIntegrationTest, DuckAndMuteComeBackToTheExactSavedVolume)
{
    make();
    m_suppressor->lower(PlaybackSuppression::duck);
    m_suppressor->waitUntilIdle();
    // Thirty percent of each channel: 52000 gives 15600 and 40000 gives 12000, so the balance
    // stays.
    EXPECT_EQ(channels("speakers"), (std::vector<uint32_t>{15600, 12000}));
    EXPECT_TRUE(QFile::exists(recordPath()));
    m_suppressor->restore(PlaybackSuppression::duck);
    m_suppressor->waitUntilIdle();
    EXPECT_EQ(channels("speakers"), (std::vector<uint32_t>{52000, 40000}));
    EXPECT_FALSE(QFile::exists(recordPath()));

    m_suppressor->lower(PlaybackSuppression::mute);
    m_suppressor->waitUntilIdle();
    EXPECT_TRUE(muted("speakers"));
    // Muting sets the mute flag and also takes the channels to zero, so the restore has both to
    // undo.
    EXPECT_EQ(channels("speakers"), (std::vector<uint32_t>{0, 0}));
    m_suppressor->restore(PlaybackSuppression::mute);
    m_suppressor->waitUntilIdle();
    EXPECT_FALSE(muted("speakers"));
    EXPECT_EQ(channels("speakers"), (std::vector<uint32_t>{52000, 40000}));
}

// Run only as the child of the next test: mutes the output, then waits to be killed.
TEST(PlaybackSuppressionChild, DISABLED_MutesAndWaitsToBeKilled)
{
    PulseOutputVolume output;
    PlaybackSuppressor::Dependencies deps;
    deps.output = &output;
    deps.restoreRecordPath = qEnvironmentVariable("VELM_TEST_RESTORE_RECORD");
    PlaybackSuppressor suppressor(deps);
    suppressor.lower(PlaybackSuppression::mute);
    suppressor.waitUntilIdle();
    // Printed only once the mute is done, as the parent kills on this word. The flush is needed
    // because stdout is a pipe here and would hold the line back in its buffer.
    std::printf("lowered\n");
    std::fflush(stdout);
    // Never returns, so the suppressor's destructor cannot run and restore the output.
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST_F(PlaybackSuppressionIntegrationTest, OutputLeftMutedByAKilledProcessIsRestoredAtTheNextStart)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VELM_TEST_RESTORE_RECORD", recordPath());
    child.setProcessEnvironment(environment);
    // Starts this same test binary again; the filter limits it to the child's suite, so this test
    // does not start itself over and over.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=PlaybackSuppressionChild.*"});
    ASSERT_TRUE(child.waitForStarted(5000));
    ASSERT_TRUE(test::waitUntil(
        [&] { return child.readAllStandardOutput().contains("lowered") || child.state() == QProcess::NotRunning; },
        20000));
    // On Linux this is SIGKILL: no destructor or handler runs, and the output stays muted.
    child.kill();
    child.waitForFinished(5000);
    ASSERT_TRUE(muted("speakers"));
    ASSERT_EQ(channels("speakers"), (std::vector<uint32_t>{0, 0}));
    ASSERT_TRUE(QFile::exists(recordPath()));

    // This suppressor has lowered nothing itself, so the volumes it puts back can only come from
    // the record file.
    make();
    m_suppressor->recoverPendingRestore();
    m_suppressor->waitUntilIdle();
    EXPECT_FALSE(muted("speakers"));
    EXPECT_EQ(channels("speakers"), (std::vector<uint32_t>{52000, 40000}));
    EXPECT_FALSE(QFile::exists(recordPath()));
}

TEST_F(PlaybackSuppressionIntegrationTest, OutputWatchedFromTheFirstFadeHearsTheHeadsetLeaveItsCallMode)
{
    ASSERT_TRUE(pactl({"set-default-sink", "headset"}));
    std::mutex guard;
    std::vector<float> steps; // the default output's volume at each step of a fade
    PlaybackSuppressor::Dependencies deps;
    deps.output = m_output.get();
    deps.restoreRecordPath = recordPath();
    // Takes the place of the pause between fade steps: nothing waits, and the volume just set is
    // sampled. -1 stands for a missing default output, a value no real volume has.
    deps.sleep = [this, &guard, &steps](double) {
        const auto output = m_output->defaultOutput();
        std::lock_guard lock(guard);
        steps.push_back(output ? output->volume() : -1.0F);
    };
    // The call mode's time-out never comes: only the output's change can restore.
    deps.schedule = [](double, std::function<void()>) {};
    m_suppressor = std::make_unique<PlaybackSuppressor>(deps);
    m_suppressor->waitUntilIdle();
    QString clients;
    ASSERT_TRUE(pactl({"list", "clients"}, &clients));
    EXPECT_FALSE(clients.contains(QLatin1String("Velmorandine output volume"))) << "nothing faded: nothing connected";

    m_suppressor->lower(PlaybackSuppression::duck);
    // The default output is in call mode, so this restore stays pending until the output changes.
    m_suppressor->restore(PlaybackSuppression::duck);
    m_suppressor->waitUntilIdle();
    const auto speakers = m_output->output(QStringLiteral("speakers"));
    ASSERT_TRUE(speakers);
    {
        // Drops samples from before the switch, which would falsify both the count of 13 and the
        // first value.
        std::lock_guard lock(guard);
        steps.clear();
    }
    // The headset leaves its call mode for the speakers: they fade in from silence.
    ASSERT_TRUE(pactl({"set-default-sink", "speakers"}));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            std::lock_guard lock(guard);
            return steps.size() >= 13; // silence, then 12 steps
        },
        10000));
    // Waits for idle before taking the lock: a fade step blocked on guard would keep the
    // suppressor from ever becoming idle.
    m_suppressor->waitUntilIdle();
    std::lock_guard lock(guard);
    EXPECT_NEAR(steps.front(), 0.0F, 1e-3);
    EXPECT_NEAR(steps.back(), speakers->volume(), 1e-3);
    EXPECT_EQ(channels("speakers"), (std::vector<uint32_t>{52000, 40000}));
}

TEST_F(PlaybackSuppressionIntegrationTest, SlowBluetoothSinkCountsAsTheCallProfile)
{
    const auto speakers = m_output->defaultOutput();
    ASSERT_TRUE(speakers);
    EXPECT_EQ(speakers->name, "speakers");
    EXPECT_FALSE(PlaybackSuppressor::isCallMode(*speakers));
    ASSERT_TRUE(pactl({"set-default-sink", "headset"}));
    const auto headset = m_output->defaultOutput();
    ASSERT_TRUE(headset);
    EXPECT_TRUE(headset->isBluetooth);
    EXPECT_EQ(headset->sampleRate, 16000);
    // The null sink passes for a headset in a call through its bluetooth bus property and its
    // 16000 Hz rate.
    EXPECT_TRUE(PlaybackSuppressor::isCallMode(*headset));
    // An unknown sink is an ordinary outcome: an empty optional when read, false when set.
    EXPECT_FALSE(m_output->output("gone"));
    EXPECT_FALSE(m_output->setChannelVolumes("gone", {1000}));
}

} // namespace
} // namespace velm
