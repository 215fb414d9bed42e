// The sound effects and the music through a real PulseAudio daemon started by
// the test, with a null sink as the only output; what reaches the sink is
// read back from its monitor.
#include "audio/MusicManager.h"
#include "audio/SoundEffectManager.h"

#include "platform/linux/PulseAudioPlayback.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "support/TempDir.h"
#include "util/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <pulse/volume.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace velm {
namespace {

class SoundOutputIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"pulseaudio", "pactl", "parec"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                SKIP_OR_FAIL_UNDER_CI(tool << " is not installed");
        }
        QDir().mkpath(m_dir.filePath("runtime"));
        QDir().mkpath(m_dir.filePath("xdg"));
        QFile::setPermissions(m_dir.filePath("xdg"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString socket = m_dir.filePath("native");
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qputenv("PULSE_RUNTIME_PATH", m_dir.filePath("runtime").toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", m_dir.filePath("xdg").toLocal8Bit());
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        startDaemon();
    }
    void startDaemon()
    {
        const QString socket = m_dir.filePath("native");
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        // No rewinds: the monitor passes on at once what the sink renders
        // ahead, so a stretch rendered again for a starting stream never reached it.
        m_daemon.start(QStringLiteral("pulseaudio"),
                       {"--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no", "--disable-shm=yes",
                        "--load=module-null-sink sink_name=speakers rate=48000 channels=1 norewinds=1",
                        QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket)});
        if (!m_daemon.waitForStarted(5000))
            SKIP_OR_FAIL_UNDER_CI("pulseaudio could not be started");
        const bool ready =
            test::waitUntil([&] { return pactl({"info"}) == 0 || m_daemon.state() == QProcess::NotRunning; }, 10000);
        if (!ready || m_daemon.state() == QProcess::NotRunning)
            SKIP_OR_FAIL_UNDER_CI("pulseaudio did not come up: " << m_daemon.readAll().toStdString());
    }
    /// The sound server ends and a new one takes its socket, as a restart does.
    void restartDaemon()
    {
        stopMonitor();
        m_daemon.terminate();
        ASSERT_TRUE(m_daemon.waitForFinished(5000));
        ASSERT_NO_FATAL_FAILURE(startDaemon());
    }
    void stopMonitor()
    {
        if (m_monitor.state() != QProcess::NotRunning) {
            m_monitor.kill();
            m_monitor.waitForFinished(3000);
        }
    }
    void TearDown() override
    {
        m_sounds.reset();
        m_music.reset();
        stopMonitor();
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(5000))
                m_daemon.kill();
        }
    }
    int pactl(const QStringList& arguments, QByteArray* output = nullptr)
    {
        QProcess process;
        process.start(QStringLiteral("pactl"), arguments);
        if (!process.waitForFinished(5000))
            return -1;
        if (output)
            *output = process.readAllStandardOutput();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    /// As the application makes the sounds' players: all on one connection.
    static AudioPlayerEngine::PlayerFactory pulsePlayers()
    {
        return PulseAudioPlayback::onOneConnection(QStringLiteral("Velmorandine sounds"));
    }
    /// Plays a click on each of `rounds` players and ends each: a third at
    /// once, a third stopped first, as the quit does (a pause flushes what the
    /// server holds while the drain is under way), and a third once the click
    /// was heard to its end, when the server's answer is due.
    static void endPlayersAsTheirClicksDrain(const AudioPlayerEngine::PlayerFactory& makePlayer, int rounds)
    {
        const AudioPlayback::Format format{48000, 1};
        const std::vector<float> click(480, 0.5f); // 10 ms
        for (int round = 0; round < rounds; ++round) {
            std::unique_ptr<AudioPlayback> player = makePlayer();
            ASSERT_TRUE(player->load(click, format)) << "round " << round;
            ASSERT_TRUE(player->play()) << "round " << round;
            if (round % 3 == 1) {
                player->pause();
            } else if (round % 3 == 2) {
                ASSERT_TRUE(test::waitUntil([&] { return player->currentTime() >= player->duration(); }, 5000))
                    << "round " << round;
            }
            player.reset();
        }
    }
    /// How many clients of the server go by `name`.
    int clientsNamed(const QString& name)
    {
        QByteArray output;
        EXPECT_EQ(pactl({"--format=json", "list", "clients"}, &output), 0);
        int count = 0;
        for (const QJsonValue client : QJsonDocument::fromJson(output).array())
            if (client.toObject().value("properties").toObject().value("application.name").toString() == name)
                ++count;
        return count;
    }

    /// Starts reading what the sink plays, as 16-bit mono at 48 kHz.
    void startMonitor()
    {
        m_monitor.start(QStringLiteral("parec"), {"--device=speakers.monitor", "--raw", "--format=s16le",
                                                  "--channels=1", "--rate=48000", "--latency-msec=20"});
        ASSERT_TRUE(m_monitor.waitForStarted(5000));
        // The stream is connected once the first silence arrives.
        ASSERT_TRUE(test::waitUntil([&] { return m_monitor.bytesAvailable() > 0; }, 5000));
        m_monitor.readAllStandardOutput();
    }
    /// The loudest sample heard in the next `milliseconds`, from 0 to 1.
    double loudestFor(int milliseconds)
    {
        test::spinFor(milliseconds);
        const QByteArray bytes = m_monitor.readAllStandardOutput();
        const auto* samples = reinterpret_cast<const int16_t*>(bytes.constData());
        int peak = 0;
        for (qsizetype i = 0; i < bytes.size() / 2; ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        return double(peak) / 32768.0;
    }
    /// Whether a sample of at least `level` (0 to 1) reaches the sink within `milliseconds`.
    bool heardWithin(double level, int milliseconds)
    {
        int peak = 0;
        return test::waitUntil(
            [&] {
                const QByteArray bytes = m_monitor.readAllStandardOutput();
                const auto* samples = reinterpret_cast<const int16_t*>(bytes.constData());
                for (qsizetype i = 0; i < bytes.size() / 2; ++i)
                    peak = std::max(peak, std::abs(int(samples[i])));
                return double(peak) / 32768.0 >= level;
            },
            milliseconds);
    }
    /// Plays `player` and collects what the sink plays other than silence
    /// into `sound`, until the player ended and the monitor went on past it
    /// (a tenth of a second) with at least `samples` heard. False if that
    /// never came.
    bool heardPlaying(AudioPlayback& player, std::size_t samples, std::vector<int16_t>& sound)
    {
        sound.clear();
        m_monitor.readAllStandardOutput(); // the silence before
        if (!player.play())
            return false;
        QByteArray pending;
        bool ended = false;
        std::size_t readSinceEnd = 0;
        return test::waitUntil(
            [&] {
                // Asked before reading: what is read after it was played after the end.
                const bool endedNow = !player.isPlaying();
                pending += m_monitor.readAllStandardOutput();
                const qsizetype whole = pending.size() / 2;
                for (qsizetype i = 0; i < whole; ++i) {
                    int16_t sample = 0;
                    std::memcpy(&sample, pending.constData() + 2 * i, 2);
                    if (sample != 0)
                        sound.push_back(sample);
                }
                pending.remove(0, 2 * whole);
                if (ended)
                    readSinceEnd += std::size_t(whole);
                ended = ended || endedNow;
                return ended && readSinceEnd >= 4800 && sound.size() >= samples;
            },
            10000);
    }
    /// The volume of each of our playback streams, keyed by whether it is corked.
    std::vector<std::pair<bool, uint32_t>> streamVolumes()
    {
        QByteArray output;
        EXPECT_EQ(pactl({"--format=json", "list", "sink-inputs"}, &output), 0);
        std::vector<std::pair<bool, uint32_t>> volumes;
        for (const QJsonValue input : QJsonDocument::fromJson(output).array()) {
            const QJsonObject object = input.toObject();
            const QJsonObject channels = object.value("volume").toObject();
            if (channels.isEmpty())
                continue;
            const QJsonObject first = channels.begin().value().toObject();
            volumes.emplace_back(object.value("corked").toBool(), uint32_t(first.value("value").toInt()));
        }
        return volumes;
    }

    test::TempDir m_dir;
    QProcess m_daemon;
    QProcess m_monitor;
    UserDefaults m_defaults{std::make_unique<InMemoryDefaultsBackend>()};
    std::unique_ptr<SoundEffectManager> m_sounds;
    std::unique_ptr<MusicManager> m_music;
};

TEST_F(SoundOutputIntegrationTest, StartSoundIsHeardAndASwitchedOffOneIsNot)
{
    m_sounds = std::make_unique<SoundEffectManager>(m_defaults, QStringLiteral(VELM_SOUNDS_DIR), pulsePlayers());
    ASSERT_TRUE(test::waitUntil([&] { return m_sounds->isPreloaded(); }, 20000));
    ASSERT_NO_FATAL_FAILURE(startMonitor());
    EXPECT_LT(loudestFor(300), 0.01) << "nothing plays before a cue";

    m_sounds->playStart();
    EXPECT_GT(loudestFor(800), 0.2) << "the start sound reached the sink";

    m_defaults.setValue(SoundEffectManager::kEnableSoundEffects, false);
    m_sounds->playStop();
    EXPECT_LT(loudestFor(600), 0.01);
}

TEST_F(SoundOutputIntegrationTest, SoundsAreHeardAgainAfterTheSoundServerRestarts)
{
    m_sounds = std::make_unique<SoundEffectManager>(m_defaults, QStringLiteral(VELM_SOUNDS_DIR), pulsePlayers());
    ASSERT_TRUE(test::waitUntil([&] { return m_sounds->isPreloaded(); }, 20000));
    ASSERT_NO_FATAL_FAILURE(startMonitor());
    m_sounds->playStart();
    ASSERT_TRUE(heardWithin(0.2, 5000)) << "the start sound reached the sink before the restart";

    ASSERT_NO_FATAL_FAILURE(restartDaemon());
    ASSERT_NO_FATAL_FAILURE(startMonitor());
    // Each sound once: every preloaded player lost its stream with the server.
    m_sounds->playStop();
    EXPECT_TRUE(heardWithin(0.2, 5000)) << "the stop sound after the restart";
    m_sounds->playStart();
    EXPECT_TRUE(heardWithin(0.2, 5000)) << "the start sound after the restart";
}

TEST_F(SoundOutputIntegrationTest, MusicVolumeChangesWhilePlayingAndStopAllSilencesIt)
{
    m_music = std::make_unique<MusicManager>(QStringLiteral(VELM_SOUNDS_DIR), pulsePlayers());
    ASSERT_TRUE(test::waitUntil([&] { return m_music->isPreloaded(); }, 20000));
    ASSERT_NO_FATAL_FAILURE(startMonitor());
    m_music->audioEngine().play(QString::fromLatin1(MusicManager::kLoopIdentifier));
    EXPECT_GT(loudestFor(1000), 0.05);

    const auto playingAt = [&](double linear) {
        const uint32_t wanted = pa_sw_volume_from_linear(linear);
        for (const auto& [corked, volume] : streamVolumes()) {
            if (!corked && volume == wanted)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(test::waitUntil([&] { return playingAt(0.5); }, 3000)) << "the music's volume is 0.5";
    m_music->audioEngine().setVolume(0.1f);
    EXPECT_TRUE(test::waitUntil([&] { return playingAt(0.1); }, 3000)) << "changed while it plays";

    m_music->audioEngine().stopAll();
    loudestFor(300); // what was heard before the stop
    EXPECT_LT(loudestFor(500), 0.01) << "silent after stopAll";
}

// The sound effects are held as the 16-bit samples of their files. The same
// samples loaded as 16-bit and as float must be heard alike: each frame from
// where playing starts, none added or lost, at the volume asked for, with the
// same duration and position at the end. No sample of the sound is silent,
// so what the sink plays other than silence is the sound even when a busy
// machine lets the stream run dry for a moment.
TEST_F(SoundOutputIntegrationTest, SixteenBitSamplesAreHeardAsTheSameSamplesLoadedAsFloat)
{
    struct Case {
        const char* name;
        uint32_t channels;
        double startSeconds;
        float volume;
        double tolerance; ///< the rounding of the server's mix and volume
    };
    const Case cases[] = {
        {"mono from the start", 1, 0, 1, 0},
        {"mono from a seek", 1, 0.125, 1, 0},
        {"mono at a low volume", 1, 0, 0.3f, 2},
        {"stereo from a seek at half volume", 2, 0.05, 0.5f, 2},
    };
    constexpr double kRate = 48000; // the sink's: nothing is resampled
    constexpr std::size_t kFrames = 12000;
    ASSERT_NO_FATAL_FAILURE(startMonitor());
    for (const Case& c : cases) {
        // Every frame different from its neighbours, none near silence; the
        // right channel half the left, so that the sink's mono mix is neither.
        std::vector<int16_t> pcm;
        for (std::size_t frame = 0; frame < kFrames; ++frame) {
            const int magnitude = 1000 + int(frame * 7919 % 20000);
            const int left = (frame / 50) % 2 ? -magnitude : magnitude;
            pcm.push_back(int16_t(left));
            if (c.channels == 2)
                pcm.push_back(int16_t(left / 2));
        }
        std::vector<float> floats;
        for (const int16_t sample : pcm)
            floats.push_back(float(sample) / 32768.0f);

        const auto startFrame = std::size_t(c.startSeconds * kRate);
        const double gain = pa_sw_volume_to_linear(pa_sw_volume_from_linear(double(c.volume)));
        std::vector<double> expected;
        for (std::size_t frame = startFrame; frame < kFrames; ++frame) {
            double mixed = 0;
            for (uint32_t channel = 0; channel < c.channels; ++channel)
                mixed += pcm[frame * c.channels + channel];
            expected.push_back(mixed / c.channels * gain);
        }

        const AudioPlayback::Format format{kRate, c.channels};
        std::vector<int16_t> heard[2];
        double endTime[2] = {};
        for (const bool sixteenBit : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (sixteenBit ? ", 16-bit" : ", float"));
            PulseAudioPlayback player;
            player.setVolume(c.volume);
            ASSERT_TRUE(sixteenBit ? player.load(std::vector<int16_t>(pcm), format)
                                   : player.load(std::vector<float>(floats), format));
            EXPECT_DOUBLE_EQ(player.duration(), double(kFrames) / kRate);
            player.setCurrentTime(c.startSeconds);
            EXPECT_DOUBLE_EQ(player.currentTime(), double(startFrame) / kRate);
            std::vector<int16_t>& sound = heard[sixteenBit];
            ASSERT_TRUE(heardPlaying(player, expected.size(), sound))
                << "heard " << sound.size() << " of " << expected.size() << " samples";
            ASSERT_EQ(sound.size(), expected.size());
            std::size_t worst = 0;
            for (std::size_t i = 1; i < sound.size(); ++i) {
                if (std::abs(sound[i] - expected[i]) > std::abs(sound[worst] - expected[worst]))
                    worst = i;
            }
            EXPECT_LE(std::abs(sound[worst] - expected[worst]), c.tolerance)
                << "sample " << worst << ": heard " << sound[worst] << ", played " << expected[worst];
            endTime[sixteenBit] = player.currentTime();
            EXPECT_DOUBLE_EQ(endTime[sixteenBit], player.duration());
        }
        ASSERT_EQ(heard[0].size(), heard[1].size()) << c.name;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < heard[0].size(); ++i)
            differing += std::abs(heard[0][i] - heard[1][i]) > c.tolerance;
        EXPECT_EQ(differing, 0u) << c.name;
        EXPECT_EQ(endTime[0], endTime[1]) << c.name;
    }
}

// A short sound is handed to the server whole, so its drain is asked for at
// once; a player that goes while that drain is still answered (a quit right
// after the stop sound) must not be reached by the answer.
TEST_F(SoundOutputIntegrationTest, PlayersEndedWhileTheirSoundDrainsAreNotCalledBack)
{
    endPlayersAsTheirClicksDrain([] { return std::make_unique<PulseAudioPlayback>(); }, 150);
}

// The sounds share one connection: players that go on it (at once, paused,
// or while their sound still drains) leave the others on it playing, and the
// server sees one client for them all.
TEST_F(SoundOutputIntegrationTest, PlayersOnOneConnectionOutliveEachOther)
{
    AudioPlayerEngine::PlayerFactory makePlayer = pulsePlayers();
    std::unique_ptr<AudioPlayback> kept = makePlayer();
    ASSERT_TRUE(kept->load(std::vector<float>(24000, 0.5f), {48000, 1})); // half a second
    ASSERT_NO_FATAL_FAILURE(endPlayersAsTheirClicksDrain(makePlayer, 60));
    EXPECT_EQ(clientsNamed(QStringLiteral("Velmorandine sounds")), 1);
    EXPECT_EQ(streamVolumes().size(), 1u) << "the kept player's stream is still on the server";
    ASSERT_NO_FATAL_FAILURE(startMonitor());
    std::vector<int16_t> sound;
    ASSERT_TRUE(heardPlaying(*kept, 20000, sound)) << "the player kept on the connection plays on";
    kept.reset();
    // The connection ends with its last player and the factory.
    makePlayer = nullptr;
    EXPECT_TRUE(test::waitUntil([&] { return clientsNamed(QStringLiteral("Velmorandine sounds")) == 0; }, 5000));
}

} // namespace
} // namespace velm
