// Soak benchmark, run by hand: simulated capture through the engine and the
// dictation recorder into a WAV file, then memory growth and CPU use.
//   velm_capture_soak [--minutes 60] [--speed 20]
// CPU use is reported per second of audio, so a sped-up run gives the share
// of one core that real-time capture would take.
#include "RecorderFakes.h"

#include "audio/Recorder.h"
#include "audio/SafeAudioManager.h"
#include "platform/fake/ScriptedAudioCapture.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <QCoroTask>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include "../support/BenchFigure.h"
#include "../support/ProcessMemory.h"

using namespace velm;
using namespace velm::test;

namespace {

/// Private memory (USS) in MB, as the budget counts it.
double privateMegabytes()
{
    return velm::bench::processMemory().privateMb();
}

// User and system time of the whole process, all threads together. 2.5 s of user and 1.25 s of
// system time give 3.75.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double argument(const QStringList& arguments, const QString& name, double fallback)
{
    const int at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1].toDouble() : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double minutes = argument(app.arguments(), QStringLiteral("--minutes"), 60);
    // Never slower than real time; this also keeps a speed of 0 out of the divisions below.
    const double speed = std::max(1.0, argument(app.arguments(), QStringLiteral("--speed"), 20));
    Logger::shared().setSinks({});

    QTemporaryDir folder;
    auto capture = std::make_unique<ScriptedAudioCapture>();
    // The engine takes ownership, but the feeder thread still needs the device to deliver blocks.
    ScriptedAudioCapture* device = capture.get();
    device->setDeviceFormat(1, {48000, 2}); // a typical headset: converted on the way
    SafeAudioManager engine(std::move(capture));
    auto session = std::make_shared<FileRecordingSession>(folder.path(), RecordingAudioFormat::wav);
    FakeSessionRegistry sessions;
    sessions.set(session);
    FakeModes modes;
    FakeDevices devices;
    FakeDisplaySleep displaySleep;
    FakeAppState appState;
    FakeWaveForm waveForm;
    waveForm.shown = true;
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    NotificationCenter notifications;
    Recorder::Config config;
    // The flush timer runs on the wall clock. At speed 20 it fires every 0.75 s, in which 15 s of
    // audio arrive, so the chunks are as large as at real-time speed.
    config.flushInterval = 15.0 / speed;
    Recorder recorder({&engine, &sessions, &modes, &devices, &displaySleep, &appState, &waveForm, nullptr, &defaults,
                       &notifications},
                      config);

    runToEnd(recorder.startRecording());
    const double cpuAtStart = cpuSeconds();
    // 50 blocks make a second: 60 minutes are 180000 blocks.
    const qint64 totalBlocks = qint64(minutes * 60 * 50); // 20 ms blocks
    // Written by the feeder thread and read by the main thread, hence atomic.
    std::atomic<qint64> delivered{0};
    std::atomic<double> privateAfterMinute{0};
    std::atomic<double> cpuAfterMinute{0};
    QThread* feeder = QThread::create([&] {
        // 960 frames of two interleaved channels, which is 20 ms at 48 kHz.
        std::vector<float> block(960 * 2);
        const auto period = std::chrono::duration<double>(0.02 / speed);
        auto next = std::chrono::steady_clock::now();
        for (qint64 n = 0; n < totalBlocks; ++n) {
            for (size_t i = 0; i < 960; ++i) {
                const float v = 0.3f * float(std::sin(double(n * 960 + qint64(i)) * 0.05));
                block[2 * i] = v;
                block[2 * i + 1] = v;
            }
            device->deliver(block);
            delivered = n + 1;
            // 3000 blocks are one minute of audio. Taking the baseline here leaves the allocations
            // of the start-up out of the growth.
            if (n + 1 == 50 * 60) {
                privateAfterMinute = privateMegabytes();
                cpuAfterMinute = cpuSeconds();
            }
            // The deadline advances by a fixed step and not from the current time, so a late block
            // is caught up and the delays don't add up.
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
    });
    // Connected before the thread starts, so that even a very short run can't end unnoticed and
    // leave `exec` waiting.
    QObject::connect(feeder, &QThread::finished, &app, &QCoreApplication::quit);
    QTimer progress;
    QObject::connect(&progress, &QTimer::timeout, [&] {
        std::printf("\r%.1f of %.0f minutes of audio, %.1f MB private", double(delivered) / 3000.0, minutes,
                    privateMegabytes());
        std::fflush(stdout);
    });
    progress.start(2000);
    feeder->start();
    app.exec();
    // `finished` is emitted just before the thread really ends, and a QThread must not be deleted
    // while it runs.
    feeder->wait();
    delete feeder;
    runToEnd(recorder.stopRecording());

    const double audioSeconds = double(totalBlocks) * 0.02;
    const double privateEnd = privateMegabytes();
    // A run shorter than a minute never set the baselines. Growth then comes out as 0, and CPU
    // time counts from the start of the recording.
    const double firstMinute = privateAfterMinute > 0 ? privateAfterMinute.load() : privateEnd;
    const double cpuAfter = cpuAfterMinute > 0 ? cpuAfterMinute.load() : cpuAtStart;
    // The first minute is left out of both sides. After 3600 s of audio, 70.8 s of CPU time over
    // the remaining 3540 s make 2%. The lower bound of 1 keeps the divisor positive for runs of a
    // minute or less.
    const double cpuShare = 100.0 * (cpuSeconds() - cpuAfter) / std::max(audioSeconds - 60.0, 1.0);
    std::printf("\naudio: %.0f s, dropped samples: %lld, file chunks: %d\n", audioSeconds,
                static_cast<long long>(engine.backpressure().droppedSamples()), session->writes());
    std::printf("private memory growth after the first minute: %.2f MB (limit 5 MB)\n", privateEnd - firstMinute);
    velm::bench::benchAtMost("soak-memory-growth-after-first-minute-private", privateEnd - firstMinute, "MB", 5);
    std::printf("CPU: %.2f%% of one core per second of audio (limit 3%%)\n", cpuShare);
    velm::bench::benchAtMost("soak-cpu-per-second-of-audio", cpuShare, "%-core", 3);
    // The exit status repeats both limits, so a script can tell the outcome without reading the
    // output.
    return (privateEnd - firstMinute < 5.0 && cpuShare < 3.0) ? 0 : 1;
}
