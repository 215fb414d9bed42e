// Records through a real PulseAudio daemon started by the test: a null sink,
// pipe sources as microphones fed with synthesised speech.
#include "RecorderDependencies.h"

#include "audio/OutputMonitorSource.h"
#include "audio/Recorder.h"
#include "audio/SafeAudioManager.h"
#include "audio/ScreenAudioHub.h"
#include "audio/SystemAudioHardware.h"
#include "audio/SystemAudioTapSource.h"
#include "audio/WavIO.h"
#include "platform/linux/PulseAudioCapture.h"
#include "platform/linux/PulseAudioDeviceList.h"
#include "platform/linux/PulseInputVolume.h"
#include "platform/linux/PulsePacedLoop.h"
#include "platform/linux/PulsePlaybackStreamTap.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"
#include "support/SkipOrFail.h"
#include "support/TempDir.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cmath>

using namespace velm;
using namespace velm::test;

namespace {

// Takes the half-open range [from, to). `to` is clamped to the size, so the default SIZE_MAX means
// up to the end, and an empty range gives 0 instead of a division by zero. For {0.3, -0.4} the sum
// of squares is 0.25, the mean 0.125 and the result about 0.354.
double rms(const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min(to, samples.size());
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

/// Best normalised correlation of `reference` against `recording` over all lags.
double bestCorrelation(const std::vector<float>& recording, const std::vector<int16_t>& reference, size_t* bestLag)
{
    std::vector<float> ref(reference.size());
    // Brings the 16-bit samples to the -1 to 1 range of the recording: -16384 becomes -0.5.
    for (size_t i = 0; i < ref.size(); ++i)
        ref[i] = float(reference[i]) / 32768.0f;
    double refEnergy = 0;
    for (float v : ref)
        refEnergy += double(v) * v;
    double best = 0;
    // Stops at the last lag where the whole reference still fits. With a recording shorter than
    // the reference the loop never runs: the result is 0 and `*bestLag` keeps the caller's value,
    // which is why callers set it first.
    for (size_t lag = 0; lag + ref.size() <= recording.size(); lag += 1) {
        double dot = 0, energy = 0;
        // Every second sample is enough to find speech and halves the work of a search that is
        // quadratic in length.
        for (size_t i = 0; i < ref.size(); i += 2) {
            dot += double(ref[i]) * recording[lag + i];
            energy += double(recording[lag + i]) * recording[lag + i];
        }
        // `refEnergy` covers all reference samples but `dot` and `energy` only half of them, hence
        // the division by 2; it is an estimate, so a perfect match gives about 1, not exactly 1.
        // Loudness cancels out: a copy at half level has dot 0.5E and energy 0.25E against a
        // halved reference energy E, and 0.5E / sqrt(0.25E * E) = 1. Digital silence has no energy
        // and counts as 0.
        const double value = energy > 0 ? dot / std::sqrt(energy * refEnergy / 2) : 0;
        // The strict comparison keeps the earliest of equal lags. As `best` starts at 0, an
        // inverted copy, whose correlation is negative, never counts as a match.
        if (value > best) {
            best = value;
            *bestLag = lag;
        }
    }
    return best;
}

// Gives each test its own daemon in its own temporary folder. The daemon, the command line tools
// and the capture code in this process find each other through environment variables only, so
// those are set before anything connects.
class PulseDaemonTest : public ::testing::Test, protected RecorderDependencies {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
            SKIP_OR_FAIL_UNDER_CI("pulseaudio is not installed");
        for (const char* tool : {"espeak-ng", "sox", "pactl"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                SKIP_OR_FAIL_UNDER_CI(tool << " is not installed");
        QDir().mkpath(dir.filePath(QStringLiteral("runtime")));
        QDir().mkpath(dir.filePath(QStringLiteral("xdg")));
        // Owner-only access, as the XDG base directory specification demands of a runtime
        // directory.
        QFile::setPermissions(dir.filePath(QStringLiteral("xdg")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        socket = dir.filePath(QStringLiteral("native"));
        // Child processes copy the environment when they start, so these four must be set before
        // the daemon and before the first `pactl`.
        qputenv("HOME", dir.path().toLocal8Bit());
        qputenv("PULSE_RUNTIME_PATH", dir.filePath(QStringLiteral("runtime")).toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", dir.filePath(QStringLiteral("xdg")).toLocal8Bit());
        // Sends clients to the socket the daemon opens below, not to a sound server the user may
        // already be running.
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        // Error output joins standard output, so that the message for a failed start can show both
        // through `readAll`.
        daemon.setProcessChannelMode(QProcess::MergedChannels);
        // Runs as root in CI too: without --system it only warns.
        daemon.start(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-n"),
             QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
             QStringLiteral("--load=module-null-sink sink_name=speakers"),
             QStringLiteral("--load=module-pipe-source source_name=mic file=%1 format=s16le rate=16000 channels=1")
                 .arg(dir.filePath(QStringLiteral("mic.fifo"))),
             QStringLiteral("--load=module-pipe-source source_name=mic2 file=%1 format=s16le rate=16000 channels=1")
                 .arg(dir.filePath(QStringLiteral("mic2.fifo"))),
             QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket)});
        if (!daemon.waitForStarted(5000))
            SKIP_OR_FAIL_UNDER_CI("pulseaudio could not be started");
        // A daemon that has died ends the wait too, rather than using up the 10 seconds. The wait
        // can therefore succeed with no server there, and the state has to be looked at again
        // afterwards.
        const bool ready = waitUntil(
            [&] { return pactl({QStringLiteral("info")}) == 0 || daemon.state() == QProcess::NotRunning; }, 10000);
        if (!ready || daemon.state() == QProcess::NotRunning)
            SKIP_OR_FAIL_UNDER_CI("pulseaudio did not come up: " << daemon.readAll().toStdString());
        // There are several sources to choose from: the two pipes and the null sink's monitor. The
        // tests rely on `mic` being the default at the start.
        ASSERT_EQ(pactl({QStringLiteral("set-default-source"), QStringLiteral("mic")}), 0);
        speech = synthesiseSpeech(dir.path(), QStringLiteral("Seven wild horses jumped over the quiet river at dawn."));
        // More than one second at 16 kHz; a shorter result would leave the correlation little to
        // hold on to.
        ASSERT_GT(speech.size(), 16000u) << "speech synthesis failed";
    }
    // Also runs when `SetUp` skipped or failed, so the pointers may be null and the daemon may
    // never have started.
    void TearDown() override
    {
        // The recorder goes first because it was given plain pointers to the engine, the system
        // audio hub and `defaults`. It can't be left to the destructor: `defaults` is declared
        // after `recorder` and would be destroyed before it. All three go before the daemon they
        // talk to.
        recorder.reset();
        engine.reset();
        systemAudio.reset();
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            if (!daemon.waitForFinished(5000))
                daemon.kill();
        }
    }
    // Returns the tool's exit code, or -1 when it could not start or took longer than 5 seconds,
    // so callers need only compare with 0.
    int pactl(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral("pactl"), arguments);
        if (!process.waitForFinished(5000))
            return -1;
        return process.exitCode();
    }
    // Looks the source up by its PulseAudio name, as given in `source_name`. 0 stands for not
    // found, and the tests assert against it before they use the id.
    uint32_t deviceIdOf(const QString& name)
    {
        PulseAudioDeviceList list;
        for (const auto& device : list.devices())
            if (device.uniqueID == name)
                return device.id;
        return 0;
    }
    // Needs `systemAudio` to be set already if the test wants it, because its pointer is taken
    // here. Any earlier recorder must be gone by now, as the assignment to `engine` destroys the
    // engine it points to.
    void makeRecorder(uint32_t activeDevice)
    {
        engine = std::make_unique<SafeAudioManager>(std::make_unique<PulseAudioCapture>());
        devices.active = VLAudioDevice{activeDevice, QStringLiteral("Test microphone"), QStringLiteral("mic")};
        session = std::make_shared<FileRecordingSession>(dir.path(), RecordingAudioFormat::wav);
        sessions.set(session);
        Recorder::Config config;
        // One second, so that a recording of a few seconds passes through timed flushes as well as
        // the final one.
        config.flushInterval = 1.0;
        recorder = std::make_unique<Recorder>(dependencies(engine.get(), systemAudio.get(), &defaults), config);
    }

    QString socket;
    QProcess daemon;
    std::vector<int16_t> speech;
    std::unique_ptr<SystemAudioHub> systemAudio;
    std::unique_ptr<SafeAudioManager> engine;
    std::unique_ptr<Recorder> recorder;
    std::shared_ptr<FileRecordingSession> session;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
};

} // namespace

TEST_F(PulseDaemonTest, RecordsTheSpokenDictationIntoTheFile)
{
    const uint32_t mic = deviceIdOf(QStringLiteral("mic"));
    ASSERT_NE(mic, 0u);
    makeRecorder(mic);
    PipeSourceFeeder feeder(dir.filePath(QStringLiteral("mic.fifo")));
    ASSERT_TRUE(feeder.isOpen());

    runToEnd(recorder->startRecording());
    spinFor(500);
    feeder.play(speech);
    ASSERT_TRUE(waitUntil([&] { return !feeder.isPlaying(); }, 20000));
    spinFor(500);
    runToEnd(recorder->stopRecording());
    session->settle();
    // The two pauses of 500 ms around the speech, plus the speech itself. For 48000 samples that
    // is 4.0 s, and the checks below accept more than 3.7 s and less than 5.5 s.
    const double seconds = 1.0 + double(speech.size()) / 16000.0;

    const auto written = WavIO::readSamples(session->wavPath());
    ASSERT_TRUE(written);
    const double duration = double(written->size()) / 16000.0;
    // Start-up and scheduling shift the ends a little; nothing is cut.
    EXPECT_GT(duration, seconds - 0.3) << "the recording is shorter than what was played";
    EXPECT_LT(duration, seconds + 1.5);
    EXPECT_GT(rms(*written), 0.01) << "no level in the recording";
    size_t lag = 0;
    // Length and level alone would also pass for noise; only the correlation shows that the words
    // themselves arrived.
    const double correlation = bestCorrelation(*written, speech, &lag);
    EXPECT_GT(correlation, 0.8) << "speech not found in the recording";
    EXPECT_GE(session->writes(), 2); // timed flushes and the final one
    EXPECT_EQ(session->writesAfterFinish(), 0);
    EXPECT_EQ(engine->backpressure().droppedSamples(), 0);
}

// "Automatically increase microphone volume": only for the system default
// device, and only while the setting is on (it is on when never stored).
TEST_F(PulseDaemonTest, RaisesTheDefaultMicrophoneToFullVolumeWhenAsked)
{
    const uint32_t mic = deviceIdOf(QStringLiteral("mic"));
    ASSERT_NE(mic, 0u);
    // Asks the server itself through `pactl` rather than the class under test, so the check
    // doesn't depend on the code that sets the volume.
    const auto volumeText = [this] {
        QProcess process;
        process.start(QStringLiteral("pactl"), {QStringLiteral("get-source-volume"), QStringLiteral("mic")});
        process.waitForFinished(5000);
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    struct Case {
        const char* name;
        QVariantMap stored;
        bool raised;
    };
    // The empty map leaves both settings unstored, which must act like switched on. Each of the
    // other two turns off one condition and leaves the other at its default.
    const Case cases[] = {
        {"never stored", {}, true},
        {"switched off", {{QStringLiteral("adjustInputVolume"), false}}, false},
        {"picked device", {{QStringLiteral("useDefaultAudioDevice"), false}}, false},
    };
    PipeSourceFeeder feeder(dir.filePath(QStringLiteral("mic.fifo")));
    ASSERT_TRUE(feeder.isOpen());
    for (const Case& c : cases) {
        // The first case leaves the source at 100%, so every case has to start again from 30%.
        ASSERT_EQ(pactl({QStringLiteral("set-source-volume"), QStringLiteral("mic"), QStringLiteral("30%")}), 0);
        // The leading space keeps " 30%" from matching inside a value such as 130%.
        ASSERT_TRUE(volumeText().contains(QStringLiteral(" 30%")));
        // `defaults` lives as long as the test, so what one case stored would otherwise carry over
        // to the next.
        defaults.remove(QStringLiteral("adjustInputVolume"));
        defaults.remove(QStringLiteral("useDefaultAudioDevice"));
        for (auto it = c.stored.cbegin(); it != c.stored.cend(); ++it)
            defaults.setValue(it.key(), it.value());
        PulseInputVolume inputVolume;
        // Called for the engine and the session. The recorder it makes is replaced below, because
        // the input volume has to be among the dependencies when the recorder is constructed.
        makeRecorder(mic);
        Recorder::Dependencies deps = dependencies(engine.get(), systemAudio.get(), &defaults);
        deps.inputVolume = &inputVolume;
        Recorder::Config config;
        config.flushInterval = 1.0;
        recorder = std::make_unique<Recorder>(deps, config);
        runToEnd(recorder->startRecording());
        if (c.raised) {
            // A raise may come some time after the start, so this polls. That nothing happens can
            // only be shown by waiting a fixed time, as the other branch does.
            EXPECT_TRUE(waitUntil([&] { return volumeText().contains(QStringLiteral(" 100%")); }, 5000))
                << c.name << ": " << volumeText().toStdString();
        } else {
            spinFor(700);
            EXPECT_TRUE(volumeText().contains(QStringLiteral(" 30%"))) << c.name << ": " << volumeText().toStdString();
        }
        runToEnd(recorder->stopRecording());
        // `inputVolume` ends with this round while `recorder` is a member, so the recorder must be
        // dropped here or it would keep a dangling pointer.
        recorder.reset();
    }
}

TEST_F(PulseDaemonTest, FollowsTheDefaultSourceMidRecording)
{
    const uint32_t mic = deviceIdOf(QStringLiteral("mic"));
    const uint32_t mic2 = deviceIdOf(QStringLiteral("mic2"));
    ASSERT_NE(mic, 0u);
    ASSERT_NE(mic2, 0u);
    makeRecorder(mic);
    PipeSourceFeeder first(dir.filePath(QStringLiteral("mic.fifo")));
    PipeSourceFeeder second(dir.filePath(QStringLiteral("mic2.fifo")));
    ASSERT_TRUE(first.isOpen() && second.isOpen());

    runToEnd(recorder->startRecording());
    spinFor(800);
    ASSERT_EQ(pactl({QStringLiteral("set-default-source"), QStringLiteral("mic2")}), 0);
    // Both conditions are needed: the state alone could still be that of the recording on the old
    // device.
    ASSERT_TRUE(waitUntil(
        [&] { return engine->currentDeviceID() == mic2 && engine->state() == SafeAudioManager::State::recording; },
        5000));
    EXPECT_EQ(engine->telemetry().deviceChanges(), 1);
    // The speech goes into the second pipe only, so finding it in the file proves that the new
    // source was recorded.
    second.play(speech);
    ASSERT_TRUE(waitUntil([&] { return !second.isPlaying(); }, 20000));
    spinFor(400);
    runToEnd(recorder->stopRecording());
    session->settle();

    const auto written = WavIO::readSamples(session->wavPath());
    ASSERT_TRUE(written);
    size_t lag = 0;
    EXPECT_GT(bestCorrelation(*written, speech, &lag), 0.8) << "the new default source was not recorded";
    // 8000 samples are half a second. The recording ran for about 800 ms, or 12800 samples, before
    // the switch; the difference leaves room for a slow start.
    EXPECT_GT(lag, 8000u) << "speech found before the switch";
}

TEST_F(PulseDaemonTest, MixesWhatTheOutputPlaysIntoTheDictation)
{
    const uint32_t mic = deviceIdOf(QStringLiteral("mic"));
    ASSERT_NE(mic, 0u);
    // As the application builds it: the other programs' streams first, the
    // output's monitor where those cannot be recorded.
    ScreenAudioHub::Dependencies hubDeps;
    hubDeps.makeSource = [](SystemAudioSourceKind kind) -> std::unique_ptr<SystemAudioSource> {
        if (kind == SystemAudioSourceKind::tap) {
            // Captured by value, because the predicate outlives this call. `pacat` runs as a
            // process of its own, so its stream has another process id than this test.
            const int64_t ownProcessID = QCoreApplication::applicationPid();
            return std::make_unique<SystemAudioTapSource>(std::make_unique<PulsePlaybackStreamTap>(kSystemAudioPace),
                                                          [ownProcessID](const AudioClientStream& stream) {
                                                              return SystemAudioHardware::isOwnStream(stream,
                                                                                                      ownProcessID);
                                                          });
        }
        return std::make_unique<OutputMonitorSource>(
            std::make_unique<PulseAudioCapture>(PulseAudioCapture::Role::outputMonitor, kSystemAudioPace));
    };
    auto hub = std::make_unique<ScreenAudioHub>(hubDeps);
    // Ownership moves to `systemAudio` in the next line; this plain pointer stays valid until
    // `TearDown` and is used to ask for the source kind.
    ScreenAudioHub* hubView = hub.get();
    systemAudio = std::move(hub);
    modes.systemAudio = true;
    // Only after `systemAudio` is set, since the recorder receives the pointer as it is now.
    makeRecorder(mic);
    PipeSourceFeeder feeder(dir.filePath(QStringLiteral("mic.fifo"))); // the microphone stays silent
    ASSERT_TRUE(feeder.isOpen());
    const QString raw = dir.filePath(QStringLiteral("speech.raw"));

    runToEnd(recorder->startRecording());
    EXPECT_EQ(hubView->sourceKind(), SystemAudioSourceKind::tap);
    spinFor(700);
    QProcess player;
    player.start(QStringLiteral("pacat"),
                 {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("--rate=16000"),
                  QStringLiteral("--channels=1"), QStringLiteral("--format=s16le"), QStringLiteral("--device=speakers"),
                  // A deep buffer: an underrun would cut gaps into what is played.
                  QStringLiteral("--latency-msec=400"), raw});
    ASSERT_TRUE(player.waitForStarted(5000));
    // `pacat` ends by itself after the last sample of the file, so its exit marks the end of the
    // playback.
    ASSERT_TRUE(waitUntil([&] { return player.state() == QProcess::NotRunning; }, 20000));
    spinFor(500);
    runToEnd(recorder->stopRecording());
    session->settle();

    const auto written = WavIO::readSamples(session->wavPath());
    ASSERT_TRUE(written);
    size_t lag = 0;
    EXPECT_GT(bestCorrelation(*written, speech, &lag), 0.8) << "the played speech is not in the dictation";
    // The player starts after a 700 ms pause, about 11200 samples in. Had the system audio been
    // placed at the start of the file, the lag would be near 0; 4000 samples, or 0.25 s, tells the
    // two apart.
    EXPECT_GT(lag, 4000u) << "system audio was not aligned to where it arrived";
}
