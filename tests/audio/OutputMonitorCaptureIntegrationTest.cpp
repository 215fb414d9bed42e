// What another program plays into the default output reaches a system-audio
// consumer through the output's monitor, as 16 kHz mono at the same pitch.
#include "audio/OutputMonitorSource.h"
#include "audio/ScreenAudioHub.h"
#include "platform/linux/PulseAudioCapture.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "support/TaskOutcome.h"
#include "support/TempDir.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <numbers>

namespace velm {
namespace {

/// Power of one frequency in a block of samples, relative to the block's power.
double toneShare(const std::vector<float>& samples, double frequency, double rate)
{
    // Goertzel recurrence: a two-term filter tuned to `frequency` runs over the block, so one
    // frequency costs no full transform. For 1000 Hz at 16 kHz the coefficient is 2·cos(22.5°),
    // about 1.848.
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / rate);
    double previous = 0;
    double beforePrevious = 0;
    double energy = 0;
    for (float sample : samples) {
        const double current = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
        energy += double(sample) * sample;
    }
    // The squared magnitude at `frequency`, from the filter's last two states alone.
    const double power =
        previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    // A pure tone of amplitude A over N samples has power (A·N/2)² and energy A²·N/2, so the
    // quotient is about 1 whatever the loudness. An empty or silent block gives 0 instead of
    // dividing by zero.
    return energy > 0 ? power / (energy * samples.size() / 2.0) : 0.0;
}

class OutputMonitorCaptureIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"pulseaudio", "pactl", "paplay", "sox"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                SKIP_OR_FAIL_UNDER_CI(tool << " is not installed");
        }
        QDir().mkpath(m_dir.filePath("runtime"));
        const QString socket = m_dir.filePath("native");
        // Set before any process starts: children inherit the environment and libpulse reads it in
        // this one, so daemon, tools and capture all meet at the private socket.
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qputenv("PULSE_RUNTIME_PATH", m_dir.filePath("runtime").toLocal8Bit());
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        // `-n` skips the default startup script, leaving just the two modules loaded here. Staying
        // in the foreground keeps the daemon this QProcess's child, so its state can be watched
        // and a kill reaches it.
        m_daemon.start(QStringLiteral("pulseaudio"),
                       {"--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no", "--disable-shm=yes",
                        "--load=module-null-sink sink_name=speakers rate=48000 channels=2",
                        QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket)});
        if (!m_daemon.waitForStarted(5000))
            SKIP_OR_FAIL_UNDER_CI("pulseaudio could not be started");
        // A started process may not accept connections yet, so `pactl info` is repeated until it
        // succeeds. A daemon that died also ends the wait, which is why its state is checked again
        // below.
        const bool ready = test::waitUntil(
            [&] {
                QProcess info;
                info.start(QStringLiteral("pactl"), {"info"});
                return (info.waitForFinished(5000) && info.exitCode() == 0) || m_daemon.state() == QProcess::NotRunning;
            },
            10000);
        if (!ready || m_daemon.state() == QProcess::NotRunning)
            SKIP_OR_FAIL_UNDER_CI("pulseaudio did not come up: " << m_daemon.readAll().toStdString());
        QProcess sox;
        // Thirty seconds of tone outlast the 15 s the test waits for it.
        sox.start(QStringLiteral("sox"), {"-n", "-r", "48000", "-c", "2", m_dir.filePath("tone.wav"), "synth", "30",
                                          "sine", "1000", "vol", "0.5"});
        ASSERT_TRUE(sox.waitForFinished(10000) && sox.exitCode() == 0);
    }

    void TearDown() override
    {
        if (m_player.state() != QProcess::NotRunning) {
            m_player.kill();
            m_player.waitForFinished(3000);
        }
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
    }

    // Declared first, so destroyed last: the socket and the tone file outlive the processes using
    // them.
    test::TempDir m_dir;
    QProcess m_daemon;
    QProcess m_player;
};

TEST_F(OutputMonitorCaptureIntegrationTest, ToneAnotherProgramPlaysReachesTheConsumer)
{
    ScreenAudioHub::Dependencies deps;
    // Without a tap the hub has to pick the output monitor, which the factory checks.
    deps.tapSupported = false;
    deps.makeSource = [](SystemAudioSourceKind kind) -> std::unique_ptr<SystemAudioSource> {
        EXPECT_EQ(kind, SystemAudioSourceKind::outputMonitor);
        return std::make_unique<OutputMonitorSource>(
            std::make_unique<PulseAudioCapture>(PulseAudioCapture::Role::outputMonitor));
    };
    ScreenAudioHub hub(deps);
    std::vector<bool> states;
    std::mutex mutex;
    std::vector<float> heard;
    const QUuid id = test::waitForValue(hub.subscribe(
        [&](const std::vector<float>& buffer) {
            std::lock_guard lock(mutex);
            heard.insert(heard.end(), buffer.begin(), buffer.end());
        },
        [&](bool running, std::optional<QString>) { states.push_back(running); }));
    // Exactly one report, and that one `true`: playback begins only once the source runs.
    ASSERT_TRUE(test::waitUntil([&] { return states == std::vector<bool>{true}; }));

    m_player.start(QStringLiteral("paplay"), {"--device=speakers", m_dir.filePath("tone.wav")});
    ASSERT_TRUE(m_player.waitForStarted(5000));
    constexpr size_t kWanted = 16000; // one second at 16 kHz
    // Judges the latest second alone, so silence from before the player started drops out. Samples
    // left at 48 kHz but taken as 16 kHz would put the tone near 333 Hz and fail.
    const auto tonal = [&] {
        std::lock_guard lock(mutex);
        if (heard.size() < kWanted)
            return false;
        const std::vector<float> last(heard.end() - kWanted, heard.end());
        return toneShare(last, 1000, 16000) > 0.8;
    };
    EXPECT_TRUE(test::waitUntil(tonal, 15000)) << "heard " << heard.size() << " samples";
    {
        std::lock_guard lock(mutex);
        // After a failed wait fewer than `kWanted` samples may be there; the minimum keeps the
        // start inside the vector.
        const std::vector<float> last(heard.end() - std::min(heard.size(), kWanted), heard.end());
        EXPECT_LT(toneShare(last, 1500, 16000), 0.05) << "not any frequency";
    }
    bool removed = false;
    // The closure dies at the end of this statement, while the coroutine may still be suspended.
    // Parameters live in its frame, captures would not.
    [](ScreenAudioHub& hub, QUuid id, bool& removed) -> QCoro::Task<void> {
        auto removal = hub.unsubscribe(id);
        co_await std::move(removal);
        removed = true;
    }(hub, id, removed);
    EXPECT_TRUE(test::waitUntil([&] { return removed; }));
    // With its one subscriber gone, the hub holds no source.
    EXPECT_FALSE(hub.sourceKind());
}

} // namespace
} // namespace velm
