// The real application's memory during a streaming dictation (a mode with
// realtime output, the words revealed in the recording window as they
// stream in) and 30 s after it, over its idle figure; how much it grows per
// minute of speech after the first minute; and its share of a core while
// the words stream. On the same private desktop as the end-to-end tests,
// with a loopback Deepgram-style stream. Memory is private memory (PSS and
// RSS beside), from /proc/PID/smaps_rollup.
// Run by hand: velm_realtime_dictation_bench [seconds spoken, 290 by default:
// some five minutes of recording, just under the length past which a
// dictation is transcribed again in pieces by the batch engine, which the
// loopback stream does not answer]
#include "DictationRun.h"
#include "DictationStreamServer.h"
#include "ModeFixture.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include "../../support/BenchFigure.h"
#include <algorithm>
#include <cstdio>
#include <optional>
#include <unistd.h>

using namespace velm;
using namespace velm::test;

namespace {

/// User and system time of a process in milliseconds, from /proc; -1 when unknown.
double cpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

int fail(const QString& why, DictationRun& run)
{
    std::fprintf(stderr, "%s\n%s\n", qPrintable(why), run.diagnosis().c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const double spokenSeconds = argc > 1 ? std::max(5.0, QByteArray(argv[1]).toDouble()) : 290.0;

    DictationRun run;
    std::unique_ptr<DictationStreamServer> stream;
    run.writeMode = [&stream](const DictationDesktop& desktop, quint16) {
        stream = std::make_unique<DictationStreamServer>(QString::fromLatin1(DictationRun::kSentence));
        if (!stream->listen())
            return QStringLiteral("the stream server could not listen");
        return writeLoopbackRealtimeDictationMode(desktop, stream->streamPort(), stream->keyPort());
    };
    if (const QString error = run.start(); !error.isEmpty())
        return fail(QStringLiteral("set-up failed: ") + error, run);
    stream->setSpeechSeconds(double(run.speech.size()) / 16000.0);
    const qint64 pid = run.app->processId();
    // Idle: after what the launch puts off for a few seconds has run too.
    spinFor(5000);
    const bench::ProcessMemory idle = run.app->memory();
    std::printf("idle: %s\n", bench::describeMemory(idle).c_str());
    bench::benchMemory("realtime-dictation-idle", idle);

    if (!run.keys->press(DictationRun::kToggleKeys) || !run.waitForCapture(true))
        return fail(QStringLiteral("the shortcut did not start a recording"), run);
    if (!waitUntil([&] { return stream->sessions() > 0; }, 15000))
        return fail(QStringLiteral("the realtime stream was never opened"), run);
    // The sentence again and again for the whole time, the largest figures
    // sampled on the way and the memory after the first minute.
    const int repeats = std::max(1, int(spokenSeconds * 16000 / double(run.speech.size()) + 0.5));
    std::vector<int16_t> speech;
    for (int i = 0; i < repeats; ++i)
        speech.insert(speech.end(), run.speech.begin(), run.speech.end());
    PipeSourceFeeder& microphone = run.desktop.microphone();
    bench::ProcessMemory during;
    std::optional<bench::ProcessMemory> afterFirstMinute;
    qint64 firstMinuteMs = 0;
    qint64 lastReportMs = 0;
    const double cpuBefore = cpuMs(pid);
    QElapsedTimer wall;
    wall.start();
    microphone.play(speech);
    waitUntil(
        [&] {
            const bench::ProcessMemory now = run.app->memory();
            during = during.atLeast(now);
            if (!afterFirstMinute && wall.elapsed() >= 60'000) {
                afterFirstMinute = now;
                firstMinuteMs = wall.elapsed();
            }
            if (wall.elapsed() - lastReportMs >= 30'000) {
                lastReportMs = wall.elapsed();
                std::printf("  %3.0f s: %s\n", double(lastReportMs) / 1000.0, bench::describeMemory(now).c_str());
                std::fflush(stdout);
            }
            return !microphone.isPlaying();
        },
        int(spokenSeconds * 1000) + 30000);
    const bench::ProcessMemory atEnd = run.app->memory();
    const qint64 endMs = wall.elapsed();
    const double share = (cpuMs(pid) - cpuBefore) / double(wall.elapsed()) * 100;
    if (!run.keys->press(DictationRun::kToggleKeys) || !run.waitForCapture(false))
        return fail(QStringLiteral("the second press did not stop the recording"), run);
    const QString sentence = QString::fromLatin1(DictationRun::kSentence);
    if (!waitUntil([&] { return run.field->text().count(sentence) >= 1; }, 30000))
        return fail(QStringLiteral("the text never reached the field"), run);
    std::printf("%d interim results in %.0f s of speech; the field holds the sentence %lld times\n",
                stream->interimsSent(), double(wall.elapsed()) / 1000.0,
                static_cast<long long>(run.field->text().count(sentence)));
    spinFor(30000);
    const bench::ProcessMemory after = run.app->memory();
    std::printf("during the dictation at most: %s\n  over idle: %s (budget 15 MB private)\n",
                bench::describeMemory(during).c_str(), bench::describeMemory(during.over(idle)).c_str());
    std::printf("30 s after it: %s\n  over idle: %s (budget 15 MB private)\n", bench::describeMemory(after).c_str(),
                bench::describeMemory(after.over(idle)).c_str());
    std::printf("the application while words stream: %.2f %% of a core\n", share);
    bench::benchMemory("realtime-dictation-during-over-idle", during.over(idle), 15);
    bench::benchMemory("realtime-dictation-30s-after-over-idle", after.over(idle), 15);
    // Growth after the first minute, per minute: what stays for each minute
    // more of speech. Needs some minutes after the first to say anything.
    if (afterFirstMinute && endMs - firstMinuteMs >= 30'000) {
        const double minutes = double(endMs - firstMinuteMs) / 60'000.0;
        const bench::ProcessMemory grown = atEnd.over(*afterFirstMinute);
        const bench::ProcessMemory perMinute{grown.rssKb / minutes, grown.pssKb / minutes, grown.privateKb / minutes,
                                             grown.privateDirtyKb / minutes};
        std::printf("after the first minute: %s; at the end (%.0f s): %s; per minute: %s (budget 1 MB private)\n",
                    bench::describeMemory(*afterFirstMinute).c_str(), double(endMs) / 1000.0,
                    bench::describeMemory(atEnd).c_str(), bench::describeMemory(perMinute).c_str());
        bench::benchMemory("realtime-dictation-growth-per-minute", perMinute, 1, "MB/min");
    }
    bench::benchFigure("realtime-dictation-application-cpu", share, "%");
    if (run.app->stop() != 0)
        return fail(QStringLiteral("the application did not end cleanly"), run);
    return 0;
}
