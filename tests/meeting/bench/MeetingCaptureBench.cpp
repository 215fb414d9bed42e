// The capture side of a meeting on fakes, as fast as the machine goes:
// microphone buffers of 10 ms and system-audio buffers of 20 ms admitted
// with their capture times, the echo removed as they arrive, a flush every
// 0.5 s of audio (alignment, mix, hand-off), and the mix encoded to Ogg Opus
// as the session's writer encodes it. Prints the time of one flush and of one
// buffer's work, the capture side's CPU as a share of one core with and
// without system audio, and the private memory of a long meeting after its
// first minute and at its end. Run by hand:
//   velm_meeting_capture_bench [minutes]
#include "audio/OpusOggStreamEncoder.h"
#include "meeting/MeetingCapturePipeline.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sys/resource.h>
#include "../../support/BenchFigure.h"
#include "../../support/ProcessMemory.h"

using namespace velm;

namespace {

const RecordingSession* const kSession = reinterpret_cast<const RecordingSession*>(0x1000);
constexpr int kRate = MeetingCapturePipeline::kSampleRate;

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

/// Private memory (USS) in kB, as the budgets count it.
long privateKilobytes()
{
    return long(velm::bench::processMemory().privateKb);
}

/// Speech-like sound: noise in bursts of a few hundred milliseconds.
class Talker {
public:
    explicit Talker(uint32_t seed, double level) : m_random(seed), m_level(level) {}
    float next()
    {
        if (m_left-- <= 0) {
            m_left = int(kRate * (0.15 + 0.3 * m_unit(m_random)));
            m_on = !m_on;
        }
        return m_on ? float(m_level * (2 * m_unit(m_random) - 1)) : 0.0f;
    }

private:
    std::mt19937 m_random;
    std::uniform_real_distribution<double> m_unit{0.0, 1.0};
    double m_level;
    int m_left = 0;
    bool m_on = false;
};

struct Run {
    std::vector<double> flushMs;
    std::vector<double> bufferMs; ///< one 10 ms step's buffers, admitted until the executor is idle
    /// Only the first two minutes' buffers are kept, so that the memory of a
    /// long meeting is the capture side's own.
    static constexpr std::size_t kTimedBuffers = 120 * 100;
    double cpuSeconds = 0;
    double audioSeconds = 0;
    long privateAfterFirstMinuteKb = 0;
    long privateAtEndKb = 0;
};

/// `seconds` of a meeting through the pipeline and the encoder.
Run capture(double seconds, bool systemAudio, const QString& oggPath)
{
    Run run;
    run.bufferMs.reserve(Run::kTimedBuffers);
    MeetingCapturePipeline pipeline;
    OpusOggStreamEncoder encoder(kRate, oggPath);
    const QDateTime start = QDateTime::currentDateTimeUtc();
    pipeline.begin(kSession, start, {systemAudio, false},
                   [&encoder](const std::vector<float>& mix, qint64, qint64) { encoder.append(mix); });
    Talker near(1, 0.3), far(2, 0.4);
    std::vector<float> echo(800, 0.0f); // 50 ms of delay line
    size_t echoAt = 0;
    const qint64 total = qint64(seconds * kRate);
    constexpr qint64 micBuffer = kRate / 100;
    constexpr qint64 flushEvery = kRate / 2;
    const double cpuBefore = processCpuSeconds();
    std::vector<float> system;
    for (qint64 at = 0; at < total; at += micBuffer) {
        std::vector<float> microphone(micBuffer);
        for (float& sample : microphone) {
            const float played = systemAudio ? far.next() : 0.0f;
            system.push_back(played);
            const float heard = echo[echoAt];
            echo[echoAt] = played;
            echoAt = (echoAt + 1) % echo.size();
            sample = near.next() + 0.3f * heard;
        }
        const QDateTime heardAt = start.addMSecs(at * 1000 / kRate);
        // In a meeting the buffers come 10 ms apart and the executor is done
        // with each before the next; here they come as fast as they are made,
        // so each step waits for its work, which is timed on its own.
        QElapsedTimer bufferTimer;
        bufferTimer.start();
        pipeline.admitMicrophone(kSession, std::move(microphone), heardAt);
        if (systemAudio && system.size() >= size_t(2 * micBuffer)) {
            pipeline.admitSystem(kSession, pipeline.systemSubscription(), std::exchange(system, {}),
                                 start.addMSecs((at - micBuffer) * 1000 / kRate));
        } else if (!systemAudio) {
            system.clear();
        }
        pipeline.waitUntilIdle();
        if (run.bufferMs.size() < Run::kTimedBuffers)
            run.bufferMs.push_back(double(bufferTimer.nsecsElapsed()) / 1e6);
        if ((at + micBuffer) % flushEvery == 0) {
            QElapsedTimer timer;
            timer.start();
            pipeline.flushSoon();
            pipeline.waitUntilIdle();
            run.flushMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            encoder.waitForAppends();
        }
        if (at + micBuffer == 60 * kRate)
            run.privateAfterFirstMinuteKb = privateKilobytes();
    }
    pipeline.stopAccepting();
    pipeline.drain(false);
    encoder.waitForAppends();
    encoder.finish();
    run.cpuSeconds = processCpuSeconds() - cpuBefore;
    run.audioSeconds = seconds;
    run.privateAtEndKb = privateKilobytes();
    return run;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int minutes = argc > 1 ? std::max(2, std::atoi(argv[1])) : 60;
    QTemporaryDir folder;
    const QString ogg = folder.filePath(QStringLiteral("output.ogg"));

    for (const bool systemAudio : {true, false}) {
        const Run run = capture(120, systemAudio, ogg);
        const char* with = systemAudio ? "with" : "without";
        std::printf("%s system audio: flush per 0.5 s median %.3f ms, 95th percentile %.3f ms, most %.3f ms; "
                    "one buffer's work median %.3f ms, most %.3f ms; "
                    "capture side %.2f %% of one core (%.2f s CPU for %.0f s of audio)\n",
                    with, percentile(run.flushMs, 0.5), percentile(run.flushMs, 0.95), percentile(run.flushMs, 1.0),
                    percentile(run.bufferMs, 0.5), percentile(run.bufferMs, 1.0),
                    100.0 * run.cpuSeconds / run.audioSeconds, run.cpuSeconds, run.audioSeconds);
        velm::bench::benchAtMost((std::string(with) + " system audio flush median").c_str(), percentile(run.flushMs, 0.5), "ms", 2.0);
        velm::bench::benchFigure((std::string(with) + " system audio buffer median").c_str(), percentile(run.bufferMs, 0.5), "ms");
        velm::bench::benchBelow((std::string(with) + " system audio capture cpu").c_str(), 100.0 * run.cpuSeconds / run.audioSeconds, "%-core", 5.0);
    }

    const Run longRun = capture(minutes * 60.0, true, ogg);
    std::printf("%d-minute meeting with system audio: private %.1f MB after the first minute, %.1f MB at the end "
                "(grew %.1f MB); output.ogg %.1f MB\n",
                minutes, double(longRun.privateAfterFirstMinuteKb) / 1024.0, double(longRun.privateAtEndKb) / 1024.0,
                double(longRun.privateAtEndKb - longRun.privateAfterFirstMinuteKb) / 1024.0,
                double(QFile(ogg).size()) / 1048576.0);
    velm::bench::benchBelow("long-meeting-growth-private", double(longRun.privateAtEndKb - longRun.privateAfterFirstMinuteKb) / 1024.0, "MB", 20.0);
    return 0;
}
