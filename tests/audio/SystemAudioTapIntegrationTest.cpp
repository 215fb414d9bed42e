// The tap of other programs' sound on a real PulseAudio daemon started by the
// test: another program's tone reaches the consumer as 16 kHz mono, our own
// playback does not, programs join and leave without stopping the capture,
// and a changed or vanished default output ends the source with its reason.
#include "PrivatePulseDaemon.h"
#include "ToneShare.h"
#include "audio/ScreenAudioHub.h"
#include "audio/SystemAudioHardware.h"
#include "audio/SystemAudioTapSource.h"
#include "platform/linux/PulseAudioPlayback.h"
#include "platform/linux/PulsePlaybackStreamTap.h"
#include "support/SkipOrFail.h"
#include "support/TaskOutcome.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <mutex>
#include <numbers>

namespace velm {
namespace {

QString pactl(const QStringList& arguments)
{
    return test::PrivatePulseDaemon::pactl(arguments);
}

class SystemAudioTapIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::PrivatePulseDaemon::toolsInstalled({"pulseaudio", "pactl", "paplay", "sox"}))
            SKIP_OR_FAIL_UNDER_CI("pulseaudio, pactl, paplay or sox is not installed");
        m_daemon = std::make_unique<test::PrivatePulseDaemon>(
            QStringList{"module-null-sink sink_name=speakers rate=48000 channels=2",
                        "module-null-sink sink_name=headphones rate=48000 channels=2",
                        // The server's own rate, switched when a program starts on it while idle.
                        "module-null-sink sink_name=plain rate=44100 channels=2"});
        if (!m_daemon->isReady())
            SKIP_OR_FAIL_UNDER_CI("pulseaudio did not come up: " << m_daemon->output());
        ASSERT_FALSE(pactl({"set-default-sink", "speakers"}).isNull());
        for (const auto& [name, frequency, seconds] :
             {std::tuple{"a1000.wav", "1000", "30"}, {"b1500.wav", "1500", "30"}}) {
            QProcess sox;
            sox.start(QStringLiteral("sox"),
                      {"-n", "-r", "48000", "-c", "2", m_daemon->filePath(QString::fromLatin1(name)), "synth", seconds,
                       "sine", frequency, "vol", "0.5"});
            ASSERT_TRUE(sox.waitForFinished(10000) && sox.exitCode() == 0);
        }
    }

    void TearDown() override
    {
        m_hub.reset();
        for (QProcess* player : {&m_player, &m_secondPlayer}) {
            if (player->state() != QProcess::NotRunning) {
                player->kill();
                player->waitForFinished(3000);
            }
        }
        m_daemon.reset();
    }

    /// A hub whose every source is the tap; restarts are kept, not run.
    void subscribe()
    {
        ScreenAudioHub::Dependencies deps;
        deps.makeSource = [](SystemAudioSourceKind kind) -> std::unique_ptr<SystemAudioSource> {
            EXPECT_EQ(kind, SystemAudioSourceKind::tap);
            const int64_t ownProcessID = QCoreApplication::applicationPid();
            return std::make_unique<SystemAudioTapSource>(
                std::make_unique<PulsePlaybackStreamTap>(), [ownProcessID](const AudioClientStream& stream) {
                    return SystemAudioHardware::isOwnStream(stream, ownProcessID);
                });
        };
        deps.schedule = [this](double, std::function<void()> job) { m_pendingRestarts.push_back(std::move(job)); };
        m_hub = std::make_unique<ScreenAudioHub>(deps);
        m_id = test::waitForValue(m_hub->subscribe(
            [this](const std::vector<float>& buffer) {
                std::lock_guard lock(m_mutex);
                m_heard.insert(m_heard.end(), buffer.begin(), buffer.end());
            },
            [this](bool running, std::optional<QString> reason) {
                m_states.push_back(running);
                if (reason)
                    m_reasons.push_back(*reason);
            }));
        // The source's report reaches the hub through the event loop.
        test::waitUntil([this] { return !m_states.empty(); });
    }

    /// The last second heard carries mostly that frequency.
    bool hears(double frequency)
    {
        std::lock_guard lock(m_mutex);
        constexpr size_t kSecond = 16000;
        if (m_heard.size() < kSecond)
            return false;
        const std::vector<float> last(m_heard.end() - kSecond, m_heard.end());
        return test::toneShare(last, frequency, 16000) > 0.8;
    }

    double lastSecondShare(double frequency)
    {
        std::lock_guard lock(m_mutex);
        const std::vector<float> last(m_heard.end() - std::min<size_t>(m_heard.size(), 16000), m_heard.end());
        return test::toneShare(last, frequency, 16000);
    }

    void play(QProcess& player, const char* file, const QString& output = QStringLiteral("speakers"))
    {
        player.start(QStringLiteral("paplay"), {"--device=" + output, m_daemon->filePath(QString::fromLatin1(file))});
        ASSERT_TRUE(player.waitForStarted(5000));
    }

    std::unique_ptr<test::PrivatePulseDaemon> m_daemon;
    QProcess m_player;
    QProcess m_secondPlayer;
    std::unique_ptr<ScreenAudioHub> m_hub;
    QUuid m_id;
    std::mutex m_mutex;
    std::vector<float> m_heard;
    std::vector<bool> m_states;
    std::vector<QString> m_reasons;
    std::vector<std::function<void()>> m_pendingRestarts;
};

TEST_F(SystemAudioTapIntegrationTest, AnotherProgramJoiningMidCaptureIsHeardAndOurOwnPlaybackIsNot)
{
    // Our own sound plays on the same output all along.
    PulseAudioPlayback ownPlayback;
    std::vector<float> ownTone(48000 * 2 * 30);
    for (size_t frame = 0; frame < ownTone.size() / 2; ++frame)
        ownTone[2 * frame] = ownTone[2 * frame + 1] =
            float(0.5 * std::sin(2.0 * std::numbers::pi * 600.0 * double(frame) / 48000.0));
    ASSERT_TRUE(ownPlayback.load(std::move(ownTone), {48000, 2}));
    ASSERT_TRUE(ownPlayback.play());

    subscribe();
    ASSERT_EQ(m_states, std::vector<bool>{true});
    EXPECT_EQ(m_hub->sourceKind(), SystemAudioSourceKind::tap);

    play(m_player, "a1000.wav");
    EXPECT_TRUE(test::waitUntil([&] { return hears(1000); }, 15000)) << "heard " << m_heard.size() << " samples";
    EXPECT_LT(lastSecondShare(600), 0.02) << "our own playback is left out";
    EXPECT_EQ(m_states, std::vector<bool>{true});
}

TEST_F(SystemAudioTapIntegrationTest, ProgramLeavingDoesNotStopTheCaptureOfTheNextOne)
{
    play(m_player, "a1000.wav"); // already playing when the capture starts
    ASSERT_TRUE(test::waitUntil([&] { return !pactl({"list", "short", "sink-inputs"}).isEmpty(); }));
    subscribe();
    ASSERT_EQ(m_states, std::vector<bool>{true});
    EXPECT_TRUE(test::waitUntil([&] { return hears(1000); }, 10000)) << "heard " << m_heard.size() << " samples";
    m_player.terminate(); // the program quits mid-stream
    ASSERT_TRUE(m_player.waitForFinished(5000));

    play(m_secondPlayer, "b1500.wav");
    EXPECT_TRUE(test::waitUntil([&] { return hears(1500); }, 15000));
    EXPECT_EQ(m_states, std::vector<bool>{true});
    EXPECT_TRUE(m_pendingRestarts.empty());
}

TEST_F(SystemAudioTapIntegrationTest, OutputSwitchingItsRateForANewProgramKeepsTheCapture)
{
    ASSERT_FALSE(pactl({"set-default-sink", "plain"}).isNull());
    subscribe();
    ASSERT_EQ(m_states, std::vector<bool>{true});
    play(m_player, "a1000.wav", QStringLiteral("plain")); // 48 kHz on an idle 44.1 kHz output
    EXPECT_TRUE(test::waitUntil([&] { return hears(1000); }, 15000)) << "heard " << m_heard.size() << " samples";
    const QStringList outputs = pactl({"list", "short", "sinks"}).split(QLatin1Char('\n'));
    const auto plain = std::find_if(outputs.begin(), outputs.end(),
                                    [](const QString& line) { return line.contains(QLatin1String("\tplain\t")); });
    ASSERT_NE(plain, outputs.end());
    EXPECT_TRUE(plain->contains(QLatin1String("48000Hz"))) << "the output switched its rate: " << plain->toStdString();
    EXPECT_EQ(m_states, std::vector<bool>{true});
    EXPECT_TRUE(m_pendingRestarts.empty());
}

TEST_F(SystemAudioTapIntegrationTest, OutputChangeEndsTheSourceWithItsReason)
{
    struct Case {
        const char* name;
        QStringList change;
        QString reason;
    };
    const std::vector<Case> cases{
        {"another default output", {"set-default-sink", "headphones"}, QStringLiteral("default output changed")},
        {"the output unloaded", {"unload-module", "module-null-sink"}, QStringLiteral("output device went away")},
    };
    for (const Case& change : cases) {
        SCOPED_TRACE(change.name);
        pactl({"set-default-sink", "speakers"});
        m_states.clear();
        m_reasons.clear();
        m_pendingRestarts.clear();
        subscribe();
        ASSERT_EQ(m_states, std::vector<bool>{true});
        play(m_player, "a1000.wav");
        ASSERT_TRUE(test::waitUntil([&] { return hears(1000); }, 15000));

        ASSERT_FALSE(pactl(change.change).isNull());
        EXPECT_TRUE(test::waitUntil([&] { return m_states.size() == 2; }, 10000));
        EXPECT_EQ(m_states, (std::vector<bool>{true, false}));
        EXPECT_EQ(m_reasons, std::vector<QString>{change.reason});
        EXPECT_EQ(m_pendingRestarts.size(), 1u) << "the hub builds a new source later";
        m_hub.reset();
        m_player.kill();
        m_player.waitForFinished(3000);
        std::lock_guard lock(m_mutex);
        m_heard.clear();
    }
}

} // namespace
} // namespace velm
