// The muffle processor on a PulseAudio daemon of the test's own: other
// programs' sound is moved through our null sink and comes out dull and
// quieter, our own stream is left alone, and everything goes back at the
// end, even after a killed run.
#include "PrivatePulseDaemon.h"
#include "audio/SoundServerMuffleTap.h"
#include "audio/SoundServerReplayCheck.h"
#include "audio/SystemAudioHardware.h"
#include "audio/SystemAudioProcessor.h"
#include "audio/ThreadControlQueue.h"
#include "platform/linux/PulseAudioClients.h"
#include "platform/linux/PulseAudioPlayback.h"
#include "platform/linux/PulseMonitorReplay.h"
#include "platform/linux/PulseOutputVolume.h"
#include "platform/linux/PulsePlaybackStreamTap.h"
#include "platform/linux/PulseSoundServerSinks.h"
#include "support/SkipOrFail.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <thread>

namespace velm {
namespace {

// Shared by the speakers sink, the tones, our own stream and the recording, so the sample counts
// and the frequency arithmetic all agree.
constexpr double kRate = 48000;

/// The whole muffle stack on the server the environment names.
struct MuffleStack {
    explicit MuffleStack(const QString& recordPath)
        : hardware(clients, QCoreApplication::applicationPid()),
          tap({&outputs, &sinks, &clients, &hardware, &replay, &queue, [] { return false; }, recordPath}),
          processor({&tap, &queue, nullptr, [] { return PermissionStatus::granted; }, nullptr, nullptr})
    {
    }
    // Queued jobs may still use the tap and the processor, which are destroyed before the queue,
    // so the queue has to run dry first. The checks that follow a stack's scope also count on the
    // release being finished by then.
    ~MuffleStack() { queue.waitUntilIdle(); }

    bool engage()
    {
        // Engaging goes on after this call returns, hence the wait for the running state. An error
        // lands in failure, which the callers print when their assertion fails.
        processor.engage(SystemAudioProcessor::kEngageCutoffHz, SystemAudioProcessor::kEngageGain,
                         SystemAudioProcessor::kEngageRampSeconds,
                         [this](const ProcessorError& error) { failure = error.description().toStdString(); });
        return test::waitUntil([this] { return processor.state() == SystemAudioProcessor::State::running; }, 10000);
    }

    // The order of these members matters: the tap and the processor hold pointers to the ones
    // above them, so they are built after those and destroyed before them.
    PulseOutputVolume outputs;
    PulseSoundServerSinks sinks;
    PulseAudioClients clients;
    SystemAudioHardware hardware;
    PulseMonitorReplay replay;
    ThreadControlQueue queue{QStringLiteral("muffle test")};
    SoundServerMuffleTap tap;
    SystemAudioProcessor processor;
    std::string failure;
};

/// Amplitude of one frequency (Goertzel), the largest over 100 ms windows:
/// a stream that skips on a loaded machine still shows its level.
double amplitudeAt(const std::vector<float>& samples, double frequency)
{
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / kRate);
    // A window of 4800 samples holds whole cycles of all the test tones: 30 at 300 Hz, 100 at 1000
    // Hz and 400 at 4000 Hz. So one tone does not leak into the reading of another. A frequency
    // that is not a multiple of 10 Hz would lose this.
    const auto window = std::size_t(kRate / 10);
    double loudest = 0;
    // Only full windows count; a recording shorter than 4800 samples gives 0.
    for (std::size_t start = 0; start + window <= samples.size(); start += window) {
        double previous = 0, beforePrevious = 0;
        for (std::size_t i = start; i < start + window; ++i) {
            const double current = samples[i] + coefficient * previous - beforePrevious;
            beforePrevious = previous;
            previous = current;
        }
        const double power =
            previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
        // A sine of amplitude A reaches magnitude A * window / 2, so the factor 2 / window gives A
        // back: 0.3 makes 720, and 2 * 720 / 4800 is 0.3. Rounding can push the power of a silent
        // window just below zero, which the inner max keeps away from the square root.
        loudest = std::max(loudest, 2 * std::sqrt(std::max(power, 0.0)) / double(window));
    }
    return loudest;
}

class MuffleIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::PrivatePulseDaemon::toolsInstalled({"pulseaudio", "pactl", "paplay", "parec", "sox"}))
            SKIP_OR_FAIL_UNDER_CI("pulseaudio, pactl, paplay, parec or sox is not installed");
        // The null sink plays to nowhere; its monitor is what listen() records.
        m_daemon = std::make_unique<test::PrivatePulseDaemon>(
            QStringList{"module-null-sink sink_name=speakers rate=48000 channels=2"});
        if (!m_daemon->isReady())
            SKIP_OR_FAIL_UNDER_CI("pulseaudio did not come up: " << m_daemon->output());
        // One tone for the bass and one for the treble, so each can be measured separately in the
        // mix.
        for (int hz : {300, 4000})
            startPlayer(hz);
        // A started paplay has not necessarily opened its stream yet, so the server is asked until
        // both show up.
        ASSERT_TRUE(test::waitUntil([this] { return playerInputs().size() == 2; }, 10000));
    }

    void TearDown() override
    {
        // The players go before the server they are connected to. After a skipped SetUp there are
        // no players, and resetting an empty m_daemon does nothing.
        for (auto& player : m_players) {
            player->kill();
            player->waitForFinished(3000);
        }
        m_daemon.reset();
    }

    void startPlayer(int hz)
    {
        const QString file = m_daemon->filePath(QStringLiteral("tone%1.wav").arg(hz));
        QProcess sox;
        // The tone lasts 60 seconds and has to outlast the test: paplay exits at the end of the
        // file, and playersOn() would then no longer find two streams.
        sox.start(QStringLiteral("sox"),
                  {"-n", "-r", "48000", "-c", "2", file, "synth", "60", "sine", QString::number(hz), "vol", "0.3"});
        ASSERT_TRUE(sox.waitForFinished(10000) && sox.exitCode() == 0);
        auto player = std::make_unique<QProcess>();
        player->start(QStringLiteral("paplay"), {"--device=speakers", file});
        ASSERT_TRUE(player->waitForStarted(5000));
        m_players.push_back(std::move(player));
    }

    /// "index sink" of every stream paplay plays (its client calls itself "pacat").
    static QStringList playerInputs()
    {
        // Two listings are joined on the client index. A client line "7, driver, pacat" makes 7 a
        // player, and a sink input line "12, 0, 7, ..." then yields "12 0": stream 12 on sink 0.
        QStringList players;
        for (const QString& line : test::PrivatePulseDaemon::pactl({"list", "short", "clients"}).split('\n'))
            if (line.section('\t', 2, 2) == QLatin1String("pacat"))
                players << line.section('\t', 0, 0);
        QStringList found;
        for (const QString& line : test::PrivatePulseDaemon::pactl({"list", "short", "sink-inputs"}).split('\n')) {
            const QStringList fields = line.split('\t');
            // The size check also skips the empty piece after the last newline.
            if (fields.size() > 2 && players.contains(fields[2]))
                found << fields[0] + ' ' + fields[1];
        }
        return found;
    }
    static QString sinkIndex(const QString& name)
    {
        for (const QString& line : test::PrivatePulseDaemon::pactl({"list", "short", "sinks"}).split('\n'))
            if (line.section('\t', 1, 1) == name)
                return line.section('\t', 0, 0);
        return {};
    }
    static bool playersOn(const QString& sink)
    {
        const QString index = sinkIndex(sink);
        const QStringList inputs = playerInputs();
        // The count is checked first because all_of is true for an empty list. A false result can
        // therefore also mean that a player is gone or that only one of them has moved.
        return inputs.size() == 2 && std::all_of(inputs.begin(), inputs.end(), [&](const QString& entry) {
                   return entry.section(' ', 1, 1) == index;
               });
    }
    static QStringList ourSinks()
    {
        QStringList names;
        for (const QString& line : test::PrivatePulseDaemon::pactl({"list", "short", "sinks"}).split('\n'))
            if (line.section('\t', 1, 1).startsWith(QLatin1String(SystemAudioHardware::kNullSinkPrefix)))
                names << line.section('\t', 1, 1);
        return names;
    }

    /// One second of what the speakers play, mono.
    std::vector<float> listen()
    {
        QProcess recorder;
        recorder.start(QStringLiteral("parec"), {"--device=speakers.monitor", "--rate=48000", "--channels=1",
                                                 "--format=float32le", "--raw", "--latency-msec=20"});
        EXPECT_TRUE(recorder.waitForStarted(5000));
        QByteArray bytes;
        test::waitUntil(
            [&] {
                bytes += recorder.readAllStandardOutput();
                // 1.5 seconds of mono floats are 288000 bytes: half a second to drop and one
                // second to keep.
                return bytes.size() >= int(sizeof(float) * kRate * 1.5);
            },
            10000);
        recorder.kill();
        recorder.waitForFinished(3000);
        // The first half second settles.
        const auto* samples = reinterpret_cast<const float*>(bytes.constData());
        const std::size_t count = std::size_t(bytes.size()) / sizeof(float);
        // Both limits are clamped to what arrived. A full recording of 72000 samples loses 24000
        // and returns 48000; one under half a second returns an empty vector instead of reading
        // past the buffer.
        const std::size_t skip = std::min(count, std::size_t(kRate / 2));
        return std::vector<float>(samples + skip, samples + std::min(count, skip + std::size_t(kRate)));
    }

    QString recordPath() const { return m_daemon->filePath(QStringLiteral("muffle.json")); }

    std::unique_ptr<test::PrivatePulseDaemon> m_daemon;
    std::vector<std::unique_ptr<QProcess>> m_players;
};

TEST_F(MuffleIntegrationTest, OtherProgramsAreMuffledOurOwnStreamIsNotAndAllGoesBack)
{
    PulseAudioPlayback own;
    // Sixty seconds of interleaved stereo, 5760000 samples. At 1000 Hz the tone differs from both
    // players' tones, so its level can be read from the same recording.
    std::vector<float> ownTone(std::size_t(kRate * 60) * 2);
    for (std::size_t frame = 0; frame < ownTone.size() / 2; ++frame)
        ownTone[2 * frame] = ownTone[2 * frame + 1] =
            0.2f * float(std::sin(2 * std::numbers::pi * 1000 * double(frame) / kRate));
    ASSERT_TRUE(own.load(ownTone, {kRate, 2}));
    ASSERT_TRUE(own.play());

    // The later checks compare with this recording, so they do not depend on the server's absolute
    // level.
    const std::vector<float> before = listen();
    ASSERT_GT(amplitudeAt(before, 4000), 0.1) << "the players are heard";
    {
        MuffleStack stack(recordPath());
        ASSERT_TRUE(stack.engage()) << stack.failure;
        EXPECT_TRUE(stack.failure.empty()) << stack.failure;
        EXPECT_EQ(ourSinks().size(), 1);
        EXPECT_FALSE(playersOn(QStringLiteral("speakers")));
        EXPECT_TRUE(QFile::exists(recordPath()));

        const std::vector<float> during = listen();
        // With 0.3 before, at most 0.009 may be left.
        EXPECT_LT(amplitudeAt(during, 4000), amplitudeAt(before, 4000) * 0.03) << "the treble is gone";
        const double bass = amplitudeAt(during, 300) / amplitudeAt(before, 300);
        // The lower bound matters as much as the upper one: silence would also be "quieter", but
        // the programs have to stay audible.
        EXPECT_GT(bass, 0.1);
        EXPECT_LT(bass, 0.6) << "the bass is quieter";
        EXPECT_NEAR(amplitudeAt(during, 1000) / amplitudeAt(before, 1000), 1, 0.12) << "our own stream untouched";

        // Only starts the release. The end of this block destroys the stack, whose destructor
        // waits for the queue, and the checks below need that to have happened.
        stack.processor.release(SystemAudioProcessor::kReleaseRampSeconds);
    }
    EXPECT_TRUE(playersOn(QStringLiteral("speakers")));
    EXPECT_TRUE(ourSinks().isEmpty());
    EXPECT_FALSE(QFile::exists(recordPath()));
}

// Run only as the child of the next test: engages, then waits to be killed.
TEST(MuffleChild, DISABLED_EngagesAndWaitsToBeKilled)
{
    // A plain TEST without the fixture, so the child starts no daemon of its own. It works on the
    // server and the record path its parent passes in the environment.
    MuffleStack stack(qEnvironmentVariable("VELM_TEST_MUFFLE_RECORD"));
    ASSERT_TRUE(stack.engage()) << stack.failure;
    std::printf("engaged\n");
    // Standard output is a pipe here and therefore buffered; without the flush the parent would
    // wait in vain for the word.
    std::fflush(stdout);
    // Never returns, so the stack's destructor does not run and the streams stay moved until the
    // parent kills the process.
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST_F(MuffleIntegrationTest, StreamsAKilledRunLeftMuffledGoBackAtTheNextLaunch)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VELM_TEST_MUFFLE_RECORD", recordPath());
    child.setProcessEnvironment(environment);
    // Starts this same test program again, limited to the one disabled test above.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=MuffleChild.*"});
    ASSERT_TRUE(child.waitForStarted(5000));
    // A child that exits early also ends the wait, so the assertions below fail at once instead of
    // after 20 seconds.
    ASSERT_TRUE(test::waitUntil(
        [&] { return child.readAllStandardOutput().contains("engaged") || child.state() == QProcess::NotRunning; },
        20000));
    // The kill signal cannot be caught, so nothing in the child gets to clean up.
    child.kill();
    child.waitForFinished(5000);
    ASSERT_EQ(ourSinks().size(), 1) << "the server keeps the sink after the client died";
    ASSERT_FALSE(playersOn(QStringLiteral("speakers")));
    ASSERT_TRUE(QFile::exists(recordPath()));

    PulseSoundServerSinks sinks;
    PulseAudioClients clients;
    // Both paplay streams are moved back, which makes the count 2. The record written by the dead
    // child is all that this process has to go by besides the server itself.
    EXPECT_EQ(SoundServerMuffleTap::recoverAfterCrash(recordPath(), sinks, clients), 2);
    EXPECT_TRUE(test::waitUntil([] { return playersOn(QStringLiteral("speakers")); }, 5000));
    EXPECT_TRUE(ourSinks().isEmpty());
    EXPECT_FALSE(QFile::exists(recordPath()));
}

/// Runs the replay experiment against the processes `ids`; its verdict.
TapMixerReplayCheck::Verdict replayVerdict(std::vector<int32_t> ids)
{
    PulseOutputVolume outputs;
    SoundServerReplayCheck check({[] { return std::make_unique<PulsePlaybackStreamTap>(); },
                                  [] { return std::make_unique<PulseAudioPlayback>(); }, &outputs});
    // Two layers of optional: the outer one tells whether the callback has come, the inner one is
    // empty for an undecided experiment. An undecided verdict thus still ends the wait.
    std::optional<TapMixerReplayCheck::Verdict> answer;
    check.listen(std::move(ids),
                 [&answer](TapMixerReplayCheck::Verdict verdict, std::vector<int32_t>) { answer = verdict; });
    EXPECT_TRUE(test::waitUntil([&] { return answer.has_value(); }, 20000));
    // After a timeout the expectation above has failed already, and the caller sees the result as
    // undecided.
    return answer.value_or(std::nullopt);
}

TEST_F(MuffleIntegrationTest, TheReplayExperimentTellsARouterThatReplaysUsFromOneThatDoesNot)
{
    EXPECT_EQ(replayVerdict({int32_t(m_players[0]->processId())}), false) << "a player of its own music";

    // A router: replays every stream of ours through a process of its own.
    const QString fifo = m_daemon->filePath(QStringLiteral("router.fifo"));
    // The named pipe keeps recording and playing in separate processes, so the router's process id
    // belongs to a program that only plays.
    ASSERT_EQ(QProcess::execute(QStringLiteral("mkfifo"), {fifo}), 0);
    const QString format = QStringLiteral("--raw --format=float32le --rate=48000 --channels=2 --latency-msec=10");
    QProcess feeder;
    // Every 20 ms the loop lists the sink inputs, picks the last one whose process id is ours and
    // starts a parec on it, unless it was the one picked before. LC_ALL=C is needed because awk
    // matches the English text of pactl. Descriptor 3 holds the pipe open between recorders, so
    // the router does not reach end of file when one of them stops.
    feeder.start(QStringLiteral("sh"),
                 {"-c", QStringLiteral(R"(exec 3>"%1"; last=""
while :; do
  idx=$(LC_ALL=C pactl list sink-inputs | awk -v pid=%3 '/^Sink Input #/ {idx=substr($3,2)} /application.process.id = / {gsub(/"/,"",$3); if ($3==pid) print idx}' | tail -1)
  if [ -n "$idx" ] && [ "$idx" != "$last" ]; then last=$idx; parec --monitor-stream=$idx %2 >&3 & fi
  sleep 0.02
done)")
                            .arg(fifo, format, QString::number(QCoreApplication::applicationPid()))});
    QProcess router;
    // Opening a named pipe for reading waits for a writer, so the feeder is started first.
    router.setStandardInputFile(fifo);
    router.start(QStringLiteral("pacat"), QStringList{"--device=speakers"} + format.split(' '));
    ASSERT_TRUE(router.waitForStarted(5000));
    // The router is a shell loop that finds each new stream of ours by
    // polling the server; on a busy machine it can come in after an
    // experiment has stopped listening, which leaves that experiment
    // undecided. An undecided experiment is asked again, a wrong answer never.
    TapMixerReplayCheck::Verdict routed;
    // !routed is true only for an undecided verdict. An answer of false ends the loop too and then
    // fails the expectation below.
    for (int attempt = 0; attempt < 3 && !routed; ++attempt)
        routed = replayVerdict({int32_t(router.processId())});
    EXPECT_EQ(routed, true);
    feeder.kill();
    router.kill();
    feeder.waitForFinished(3000);
    router.waitForFinished(3000);
    // The recorders are background children of the shell and outlive it, so they are found by
    // their command line.
    QProcess::execute(QStringLiteral("pkill"), {"-f", "parec --monitor-stream"});
}

} // namespace
} // namespace velm
