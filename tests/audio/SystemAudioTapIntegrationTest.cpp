// The tap of other programs' sound on a real PulseAudio daemon started by the
// test: another program's tone reaches the consumer as 16 kHz mono, our own
// playback does not, programs join and leave without stopping the capture,
// a changed or vanished default output ends the source with its reason (and
// the output loaded again is heard after the restart), and when the server
// refuses the tap the output's monitor carries everything, our own sound
// included.
#include "PrivatePulseDaemon.h"
#include "ToneShare.h"
#include "audio/OutputMonitorSource.h"
#include "audio/ScreenAudioHub.h"
#include "audio/SystemAudioHardware.h"
#include "audio/SystemAudioTapSource.h"
#include "platform/linux/PulseAudioCapture.h"
#include "platform/linux/PulseAudioPlayback.h"
#include "platform/linux/PulsePacedLoop.h"
#include "platform/linux/PulsePlaybackStreamTap.h"
#include "support/SkipOrFail.h"
#include "support/TaskOutcome.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <mutex>
#include <numbers>

namespace velm {
namespace {

// Real players and pactl commands act on a private daemon while a ScreenAudioHub captures from it.
// SetUp() loads three null sinks and writes two test tones; subscribe() builds the hub, whose
// callbacks fill m_heard, m_states and m_reasons. The tests then start or stop players, or change
// the sinks, and wait until the last second heard carries the expected frequency. Restarts that
// the hub schedules are stored in m_pendingRestarts and run only when a test calls them.
QString pactl(const QStringList& arguments)
{
    return test::PrivatePulseDaemon::pactl(arguments);
}

/// A sound server that does not record single playback streams, as one
/// without monitor streams of sink-inputs answers.
class RefusingPlaybackStreamTap final : public PlaybackStreamTap {
public:
    // The handlers are dropped, so no sound can ever come from this tap, and the error text is all
    // the hub gets to act on.
    Opened open(Handlers) override { return {0, QStringLiteral("Not supported")}; }
    void close() override {}
};

/// Our own sound on the output, a steady tone of `frequency` for 30 s.
bool playOwnTone(PulseAudioPlayback& playback, double frequency)
{
    // Interleaved stereo at 48 kHz for 30 s, 2,880,000 samples. Both channels get the same value,
    // so mixing down to mono keeps the tone.
    std::vector<float> tone(48000 * 2 * 30);
    for (size_t frame = 0; frame < tone.size() / 2; ++frame)
        tone[2 * frame] = tone[2 * frame + 1] =
            float(0.5 * std::sin(2.0 * std::numbers::pi * frequency * double(frame) / 48000.0));
    // False when either step fails; play() is not tried after a failed load.
    return playback.load(std::move(tone), {48000, 2}) && playback.play();
}

class SystemAudioTapIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Missing tools or a daemon that does not start say nothing about the tap, so they go
        // through the skip macro and not through a plain assertion.
        if (!test::PrivatePulseDaemon::toolsInstalled({"pulseaudio", "pactl", "paplay", "sox"}))
            SKIP_OR_FAIL_UNDER_CI("pulseaudio, pactl, paplay or sox is not installed");
        m_daemon = std::make_unique<test::PrivatePulseDaemon>(
            QStringList{"module-null-sink sink_name=speakers rate=48000 channels=2",
                        "module-null-sink sink_name=headphones rate=48000 channels=2",
                        // The server's own rate, switched when a program starts on it while idle.
                        "module-null-sink sink_name=plain rate=44100 channels=2"});
        if (!m_daemon->isReady())
            SKIP_OR_FAIL_UNDER_CI("pulseaudio did not come up: " << m_daemon->output());
        // Several sinks are loaded, so the default is set by hand. The check is for null, because
        // this command prints nothing when it succeeds and empty output is no failure.
        ASSERT_FALSE(pactl({"set-default-sink", "speakers"}).isNull());
        for (const auto& [name, frequency, seconds] :
             {std::tuple{"a1000.wav", "1000", "30"}, {"b1500.wav", "1500", "30"}}) {
            QProcess sox;
            // With -n sox reads no input and synth makes the sine. At half volume, this tone and
            // our own one of amplitude 0.5 add up to at most 1 and do not clip when mixed.
            sox.start(QStringLiteral("sox"),
                      {"-n", "-r", "48000", "-c", "2", m_daemon->filePath(QString::fromLatin1(name)), "synth", seconds,
                       "sine", frequency, "vol", "0.5"});
            ASSERT_TRUE(sox.waitForFinished(10000) && sox.exitCode() == 0);
        }
    }

    void TearDown() override
    {
        // The hub goes first, while the daemon it captures from still runs. Leaving it to the
        // destructor would also be too late: m_mutex and m_heard are declared after it and would
        // be gone before it stopped calling back.
        m_hub.reset();
        for (QProcess* player : {&m_player, &m_secondPlayer}) {
            if (player->state() != QProcess::NotRunning) {
                // Killed and waited for, so that no player is still running when its QProcess is
                // destroyed or when the daemon ends.
                player->kill();
                player->waitForFinished(3000);
            }
        }
        m_daemon.reset();
    }

    /// A hub whose sources are the tap over `makeTap` and, should the tap
    /// not start, the output's monitor; restarts are kept, not run.
    void subscribe(std::function<std::unique_ptr<PlaybackStreamTap>()> makeTap = [] {
        return std::make_unique<PulsePlaybackStreamTap>(kSystemAudioPace);
    })
    {
        ScreenAudioHub::Dependencies deps;
        deps.makeSource = [this, makeTap](SystemAudioSourceKind kind) -> std::unique_ptr<SystemAudioSource> {
            // Kept in the order of the requests, which lets a test see that the tap was tried
            // before the monitor.
            m_kindsMade.push_back(kind);
            if (kind == SystemAudioSourceKind::outputMonitor)
                return std::make_unique<OutputMonitorSource>(
                    std::make_unique<PulseAudioCapture>(PulseAudioCapture::Role::outputMonitor, kSystemAudioPace));
            // PulseAudioPlayback runs inside the test process, so its streams count as our own,
            // while each paplay is a separate process and counts as another program.
            const int64_t ownProcessID = QCoreApplication::applicationPid();
            return std::make_unique<SystemAudioTapSource>(makeTap(), [ownProcessID](const AudioClientStream& stream) {
                return SystemAudioHardware::isOwnStream(stream, ownProcessID);
            });
        };
        // The delay is ignored and the job stored, so a restart cannot happen behind a test's back
        // and the number of scheduled ones can be counted.
        deps.schedule = [this](double, std::function<void()> job) { m_pendingRestarts.push_back(std::move(job)); };
        m_hub = std::make_unique<ScreenAudioHub>(deps);
        m_id = test::waitForValue(m_hub->subscribe(
            [this](const std::vector<float>& buffer) {
                // Buffers can arrive on another thread while the test reads m_heard.
                std::lock_guard lock(m_mutex);
                m_heard.insert(m_heard.end(), buffer.begin(), buffer.end());
            },
            [this](bool running, std::optional<QString> reason) {
                // No lock is taken here, as these reports come through the event loop and not with
                // the audio.
                m_states.push_back(running);
                if (reason)
                    m_reasons.push_back(*reason);
            }));
        // The source's report reaches the hub through the event loop.
        EXPECT_TRUE(test::waitUntil([this] { return !m_states.empty(); })) << "the source never said whether it runs";
    }

    /// The last second heard carries mostly that frequency.
    bool hears(double frequency)
    {
        std::lock_guard lock(m_mutex);
        constexpr size_t kSecond = 16000;
        // Less than one second heard counts as not heard yet, which suits the waits that poll
        // this.
        if (m_heard.size() < kSecond)
            return false;
        const std::vector<float> last(m_heard.end() - kSecond, m_heard.end());
        // Two tones of equal strength would split the share and neither would reach 0.8, so this
        // passes only when one tone clearly dominates.
        return test::toneShare(last, frequency, 16000) > 0.8;
    }

    double lastSecondShare(double frequency)
    {
        std::lock_guard lock(m_mutex);
        // Takes what there is when less than a second was heard; min() keeps the start of the
        // range inside the vector. This and hears() lock m_mutex themselves, so a caller must not
        // already hold it.
        const std::vector<float> last(m_heard.end() - std::min<size_t>(m_heard.size(), 16000), m_heard.end());
        return test::toneShare(last, frequency, 16000);
    }

    void play(QProcess& player, const char* file, const QString& output = QStringLiteral("speakers"))
    {
        player.start(QStringLiteral("paplay"), {"--device=" + output, m_daemon->filePath(QString::fromLatin1(file))});
        // This confirms that the process exists, not that its sound has reached the server; the
        // tests wait for that separately.
        ASSERT_TRUE(player.waitForStarted(5000));
    }

    std::unique_ptr<test::PrivatePulseDaemon> m_daemon;
    QProcess m_player;
    QProcess m_secondPlayer;
    std::unique_ptr<ScreenAudioHub> m_hub;
    QUuid m_id;
    std::mutex m_mutex;
    // Mono samples at 16 kHz, guarded by m_mutex. They pile up over a whole subscription, so the
    // checks look only at the newest 16000.
    std::vector<float> m_heard;
    std::vector<bool> m_states;
    std::vector<QString> m_reasons;
    std::vector<std::function<void()>> m_pendingRestarts;
    std::vector<SystemAudioSourceKind> m_kindsMade;
};

TEST_F(SystemAudioTapIntegrationTest, AnotherProgramJoiningMidCaptureIsHeardAndOurOwnPlaybackIsNot)
{
    // Our own sound plays on the same output all along.
    PulseAudioPlayback ownPlayback;
    ASSERT_TRUE(playOwnTone(ownPlayback, 600));

    subscribe();
    ASSERT_EQ(m_states, std::vector<bool>{true});
    EXPECT_EQ(m_hub->sourceKind(), SystemAudioSourceKind::tap);
    EXPECT_EQ(m_kindsMade, std::vector<SystemAudioSourceKind>{SystemAudioSourceKind::tap});

    // The capture was running before this program existed, so the tap has to take up a stream that
    // appears later.
    play(m_player, "a1000.wav");
    EXPECT_TRUE(test::waitUntil([&] { return hears(1000); }, 15000)) << "heard " << m_heard.size() << " samples";
    // Checked after the 1000 Hz tone has filled a second, so a low share cannot come from having
    // heard nothing.
    EXPECT_LT(lastSecondShare(600), 0.02) << "our own playback is left out";
    EXPECT_EQ(m_states, std::vector<bool>{true});
}

TEST_F(SystemAudioTapIntegrationTest, ServerRefusingTheTapLeavesTheMonitorWithOurOwnSoundAndTheOthers)
{
    PulseAudioPlayback ownPlayback;
    ASSERT_TRUE(playOwnTone(ownPlayback, 600));

    subscribe([] { return std::make_unique<RefusingPlaybackStreamTap>(); });
    ASSERT_EQ(m_states, std::vector<bool>{true});
    EXPECT_EQ(m_hub->sourceKind(), SystemAudioSourceKind::outputMonitor);
    EXPECT_EQ(m_kindsMade,
              (std::vector<SystemAudioSourceKind>{SystemAudioSourceKind::tap, SystemAudioSourceKind::outputMonitor}));
    // Only our own tone is playing at this point, so it can pass the 0.8 limit of hears().
    EXPECT_TRUE(test::waitUntil([&] { return hears(600); }, 15000))
        << "our own sound is part of the monitor; heard " << m_heard.size() << " samples";

    play(m_player, "a1000.wav");
    // With both tones mixed neither dominates, so each needs just 0.3 of the last second.
    EXPECT_TRUE(test::waitUntil([&] { return lastSecondShare(1000) > 0.3 && lastSecondShare(600) > 0.3; }, 15000))
        << "both sounds at once: 1000 Hz " << lastSecondShare(1000) << ", 600 Hz " << lastSecondShare(600);
    EXPECT_EQ(m_states, std::vector<bool>{true});
    // Going over to the monitor happens within the subscription and is not a restart.
    EXPECT_TRUE(m_pendingRestarts.empty());
}

TEST_F(SystemAudioTapIntegrationTest, ProgramLeavingDoesNotStopTheCaptureOfTheNextOne)
{
    play(m_player, "a1000.wav"); // already playing when the capture starts
    // A started paplay may not have opened its stream yet. Waiting for the server to list it makes
    // sure the capture begins with a program already playing.
    ASSERT_TRUE(test::waitUntil([&] { return !pactl({"list", "short", "sink-inputs"}).isEmpty(); }));
    subscribe();
    ASSERT_EQ(m_states, std::vector<bool>{true});
    EXPECT_TRUE(test::waitUntil([&] { return hears(1000); }, 10000)) << "heard " << m_heard.size() << " samples";
    m_player.terminate(); // the program quits mid-stream
    ASSERT_TRUE(m_player.waitForFinished(5000));

    play(m_secondPlayer, "b1500.wav");
    // hears() looks at the last second alone, so what is left in m_heard of the first program
    // cannot satisfy this.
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
    // The short listing separates its fields with tabs; matching them too finds the sink by its
    // whole name.
    const auto plain = std::find_if(outputs.begin(), outputs.end(),
                                    [](const QString& line) { return line.contains(QLatin1String("\tplain\t")); });
    ASSERT_NE(plain, outputs.end());
    // Proves that the switch from 44.1 to 48 kHz took place. Without it the test could pass on an
    // output that never changed.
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
    // The unloading case has to come last: given a name and not an index, pactl unloads every
    // module of that name, and with them the sinks a later case would need.
    const std::vector<Case> cases{
        {"another default output", {"set-default-sink", "headphones"}, QStringLiteral("default output changed")},
        {"the output unloaded", {"unload-module", "module-null-sink"}, QStringLiteral("output device went away")},
    };
    for (const Case& change : cases) {
        SCOPED_TRACE(change.name);
        // Undoes the previous case's change of the default, so each capture starts on the output
        // the player uses.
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
        // Exactly one reason in all: the report of the start gave none, and the end gave the
        // expected one.
        EXPECT_EQ(m_reasons, std::vector<QString>{change.reason});
        EXPECT_EQ(m_pendingRestarts.size(), 1u) << "the hub builds a new source later";
        // With the hub gone no more buffers are added, so the samples cleared below cannot come
        // back into the next case.
        m_hub.reset();
        m_player.kill();
        // m_player is started again in the next round, which needs the old process to have ended.
        m_player.waitForFinished(3000);
        std::lock_guard lock(m_mutex);
        m_heard.clear();
    }
}

TEST_F(SystemAudioTapIntegrationTest, OutputUnloadedAndLoadedAgainIsHeardAfterTheRestart)
{
    const auto loadSpare = [] {
        // pactl prints the index of the new module. Unloading by that index removes this sink
        // alone and leaves the other null sinks loaded.
        return pactl({"load-module", "module-null-sink", "sink_name=spare", "rate=48000", "channels=2"});
    };
    const QString module = loadSpare();
    ASSERT_FALSE(module.isEmpty());
    ASSERT_FALSE(pactl({"set-default-sink", "spare"}).isNull());
    subscribe();
    ASSERT_EQ(m_states, std::vector<bool>{true});
    play(m_player, "a1000.wav", QStringLiteral("spare"));
    ASSERT_TRUE(test::waitUntil([&] { return hears(1000); }, 15000));

    ASSERT_FALSE(pactl({"unload-module", module}).isNull());
    ASSERT_TRUE(test::waitUntil([&] { return m_states.size() == 2; }, 10000));
    ASSERT_EQ(m_pendingRestarts.size(), 1u);
    EXPECT_FALSE(m_hub->sourceKind()) << "a dead source is let go until the restart";

    // The server moves the first program elsewhere; it ends here, so only the next one plays.
    m_player.kill();
    m_player.waitForFinished(3000);
    ASSERT_FALSE(loadSpare().isEmpty());
    ASSERT_FALSE(pactl({"set-default-sink", "spare"}).isNull());
    play(m_secondPlayer, "b1500.wav", QStringLiteral("spare"));
    // The list is emptied before the job runs, because the job may schedule another restart. That
    // would append to the vector holding the function being run, and could move it in memory.
    const auto restart = std::exchange(m_pendingRestarts, {});
    restart.front()();
    // The third report is the new source saying it runs; the first two were the start and the loss
    // of the output.
    EXPECT_TRUE(test::waitUntil([&] { return m_states.size() == 3; }, 10000));
    EXPECT_EQ(m_states, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(m_hub->sourceKind(), SystemAudioSourceKind::tap);
    // Only the second program plays 1500 Hz, and it started after the old source had ended, so
    // this sound can only have come through the restarted capture.
    EXPECT_TRUE(test::waitUntil([&] { return hears(1500); }, 15000))
        << "heard " << m_heard.size() << " samples, 1500 Hz share " << lastSecondShare(1500);
}

} // namespace
} // namespace velm
