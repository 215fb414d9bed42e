// The real application's resident memory during a streaming dictation (a
// mode with realtime output, the words revealed in the recording window as
// they stream in) and 30 s after it, over its idle figure; and its share of a
// core while the words stream. On the same private desktop as the end-to-end
// tests, with a loopback Deepgram-style stream.
// Run by hand: velm_realtime_dictation_bench [seconds spoken]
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
#include <unistd.h>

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
    const double spokenSeconds = argc > 1 ? std::max(5.0, QByteArray(argv[1]).toDouble()) : 20.0;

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
    const long idle = run.app->residentKilobytes();
    std::printf("idle: RSS %.1f MB\n", idle / 1024.0);
    velm::bench::benchFigure("realtime-dictation-idle-rss", idle / 1024.0, "MB");

    if (!run.keys->press(DictationRun::kToggleKeys) || !run.waitForCapture(true))
        return fail(QStringLiteral("the shortcut did not start a recording"), run);
    if (!waitUntil([&] { return stream->sessions() > 0; }, 15000))
        return fail(QStringLiteral("the realtime stream was never opened"), run);
    // The sentence again and again for the whole time, the largest resident
    // size sampled on the way.
    const int repeats = std::max(1, int(spokenSeconds * 16000 / double(run.speech.size()) + 0.5));
    std::vector<int16_t> speech;
    for (int i = 0; i < repeats; ++i)
        speech.insert(speech.end(), run.speech.begin(), run.speech.end());
    PipeSourceFeeder& microphone = run.desktop.microphone();
    long during = 0;
    const double cpuBefore = cpuMs(pid);
    QElapsedTimer wall;
    wall.start();
    microphone.play(speech);
    waitUntil(
        [&] {
            during = std::max(during, run.app->residentKilobytes());
            return !microphone.isPlaying();
        },
        int(spokenSeconds * 1000) + 30000);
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
    const long after = run.app->residentKilobytes();
    std::printf("during the dictation: RSS at most %.1f MB (%+.1f MB over idle, budget 15 MB)\n", during / 1024.0,
                (during - idle) / 1024.0);
    std::printf("30 s after it: RSS %.1f MB (%+.1f MB over idle, budget 15 MB)\n", after / 1024.0,
                (after - idle) / 1024.0);
    std::printf("the application while words stream: %.2f %% of a core\n", share);
    velm::bench::benchAtMost("realtime-dictation-rss-during-over-idle", (during - idle) / 1024.0, "MB", 15);
    velm::bench::benchAtMost("realtime-dictation-rss-30s-after-over-idle", (after - idle) / 1024.0, "MB", 15);
    velm::bench::benchFigure("realtime-dictation-application-cpu", share, "%");
    if (run.app->stop() != 0)
        return fail(QStringLiteral("the application did not end cleanly"), run);
    return 0;
}
