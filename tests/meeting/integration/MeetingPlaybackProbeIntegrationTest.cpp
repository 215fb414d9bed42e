// The watchdog's playback probe against a PulseAudio daemon of the test's
// own: another program playing through paplay is seen, and seen to stop.
#include "audio/PrivatePulseDaemon.h"
#include "audio/SystemAudioHardware.h"
#include "meeting/MeetingCaptureWatchdog.h"
#include "platform/linux/PulseAudioClients.h"
#include "platform/linux/PulseAudioPlayback.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace velm::test {
namespace {

/// A 16-bit mono WAV of a quiet tone, `seconds` long.
bool writeTone(const QString& path, int seconds)
{
    constexpr int rate = 16000;
    // Two bytes a sample: the 60 seconds the test asks for make 16000 * 60 * 2 = 1,920,000 bytes,
    // which both length fields of the header are built from.
    const qint32 dataBytes = rate * seconds * 2;
    QByteArray wav;
    // WAV fields are little-endian whatever the host's byte order, so the helpers convert before
    // appending.
    const auto put32 = [&](qint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        wav.append(bytes, 4);
    };
    const auto put16 = [&](qint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        wav.append(bytes, 2);
    };
    wav += "RIFF";
    // The RIFF length counts what follows it: 4 bytes of "WAVE", 24 of the format chunk and 8 of
    // the data chunk's header, 36 in all, then the samples.
    put32(36 + dataBytes);
    wav += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    wav += "data";
    put32(dataBytes);
    for (int i = 0; i < rate * seconds; ++i)
        put16(qint16(3000 * std::sin(2 * M_PI * 440 * i / rate)));
    QFile file(path);
    // A short write counts as failure too. The file closes as it goes out of scope, so the player
    // started later reads it whole.
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

TEST(MeetingPlaybackProbe, SeesAnotherProgramPlayAndStop)
{
    if (!PrivatePulseDaemon::toolsInstalled({"pulseaudio", "pactl", "paplay"}))
        SKIP_OR_FAIL_UNDER_CI("pulseaudio, pactl or paplay is not installed");
    PrivatePulseDaemon daemon({"module-null-sink sink_name=speakers"});
    if (!daemon.isReady())
        SKIP_OR_FAIL_UNDER_CI("pulseaudio did not come up: " << daemon.output());
    const QString tone = daemon.filePath("tone.wav");
    // Far longer than the 15 seconds any observation may take, so the tone can't run out by itself
    // and pass for a stop.
    ASSERT_TRUE(writeTone(tone, 60));

    PulseAudioClients clients;
    SystemAudioHardware hardware(clients, QCoreApplication::applicationPid());
    MeetingCaptureWatchdog::Conditions conditions;
    conditions.recording = true;
    conditions.capturesSystemAudio = true;
    MeetingCaptureWatchdog::Dependencies deps;
    // Both callbacks hold references to locals declared above the watchdog, which are therefore
    // destroyed after it.
    deps.conditions = [&] { return conditions; };
    deps.isOtherAudioPlaying = [&] { return hardware.otherProcessIsPlaying(); };
    MeetingCaptureWatchdog watchdog(std::move(deps));
    watchdog.begin(1); // the real one-second tick and the thread pool's probe

    // Before the first probe there is no observation at all; the test for one keeps that from
    // passing as "not playing".
    const auto observed = [&](bool playing) {
        return waitUntil(
            [&] { return watchdog.playbackObservation() && watchdog.playbackObservation()->playing == playing; },
            15000);
    };
    EXPECT_TRUE(observed(false)) << "nothing plays yet";

    // Our own sound is no other program's playback.
    {
        PulseAudioPlayback own;
        ASSERT_TRUE(own.load(std::vector<float>(48000 * 8, 0.0F), {48000, 1}));
        ASSERT_TRUE(own.play());
        // The server must list our stream before the time is taken, or a probe from before the
        // sound could satisfy the check.
        ASSERT_TRUE(waitUntil([&] { return hardware.ownInstancePIDs().size() == 1; }, 10000));
        // The last observation already says "not playing", so only one stamped later on the same
        // steady clock proves that our own sound was heard and left out.
        const double since = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        ASSERT_TRUE(waitUntil([&] { return watchdog.playbackObservation()->at > since; }, 15000));
        EXPECT_FALSE(watchdog.playbackObservation()->playing);
    }

    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=speakers"), tone});
    ASSERT_TRUE(player.waitForStarted(5000));
    EXPECT_TRUE(observed(true)) << "paplay is another program playing";

    player.kill();
    player.waitForFinished(5000);
    EXPECT_TRUE(observed(false)) << "its stream is gone";
    watchdog.end();
}

} // namespace
} // namespace velm::test
