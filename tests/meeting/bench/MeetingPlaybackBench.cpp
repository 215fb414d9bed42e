// A finished meeting's playback costs, run by hand:
//   build/tests/meeting/velm_meeting_playback_bench [minutes]
// Preparing a meeting against opusdec decoding the same file to WAV, side by
// side, with the extra memory it takes; a live rebuild of a 2,000-block
// transcript; the CPU of feeding playback at 2x.
#include "audio/OpusOggStreamEncoder.h"
#include "meeting/session/MeetingLiveTranscriptRows.h"
#include "meeting/session/MeetingPlaybackEngine.h"
#include "meeting/session/MeetingPreparedAudio.h"
#include "platform/fake/ScriptedStreamingPlayback.h"
#include "support/BenchFigure.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

using namespace velm;

namespace {

// Covers all threads of this process, so decoding or feeding done off the main thread is not
// missed.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Linux reports the highest resident size so far, in KiB. It never goes down, so memory is
// measured as the rise between two calls.
long maxResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Writes a steady tone with a little noise, one second at a time. The phase follows the sample
// number over the whole meeting, so the tone has no jump between blocks, and the fixed seed
// repeats the same noise on each run.
void writeMeeting(const QString& path, int minutes)
{
    OpusOggStreamEncoder encoder(16000, path);
    QRandomGenerator random(7);
    std::vector<float> second(16000);
    for (int s = 0; s < minutes * 60; ++s) {
        for (std::size_t i = 0; i < second.size(); ++i)
            second[i] = 0.2f * float(std::sin(double(s * 16000 + int(i)) * 0.07)) +
                        0.02f * float(random.generateDouble() - 0.5);
        encoder.append(second);
        // Waits after each minute of audio, so that a long meeting does not pile up unfinished
        // appends in memory.
        if (s % 60 == 59)
            encoder.waitForAppends();
    }
    encoder.finish();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("output.ogg"));
    std::printf("Writing a %d-minute meeting...\n", minutes);
    writeMeeting(source, minutes);

    // opusdec first, then the preparation, each from a warm page cache.
    QElapsedTimer clock;
    clock.start();
    QProcess opusdec;
    opusdec.start(QStringLiteral("opusdec"),
                  {QStringLiteral("--quiet"), QStringLiteral("--float"), QStringLiteral("--rate"),
                   QStringLiteral("16000"), source, dir.filePath(QStringLiteral("opusdec.wav"))});
    // Covers a missing opusdec as well as one that fails or needs more than ten minutes. There is
    // nothing to compare with then, so the run ends.
    if (!opusdec.waitForFinished(600000) || opusdec.exitCode() != 0) {
        std::fprintf(stderr, "opusdec failed: %s\n", opusdec.readAllStandardError().constData());
        return 1;
    }
    const double opusdecSeconds = double(clock.elapsed()) / 1000.0;
    QDir().mkpath(dir.filePath(QStringLiteral("files")));
    // Taken after the meeting is written, so the peak from encoding is already included and only
    // what decoding adds above it counts. opusdec is a process of its own and does not enter this
    // figure.
    const long before = maxResidentKiB();
    clock.restart();
    const MeetingPreparedAudio prepared = MeetingPreparedAudio::decode(source, dir.filePath(QStringLiteral("files")));
    const double prepareSeconds = double(clock.elapsed()) / 1000.0;
    const double extraMiB = double(std::max(0L, maxResidentKiB() - before)) / 1024.0;
    std::printf("opusdec %.2f s, preparation %.2f s (%.2fx), %.1f MB more resident\n", opusdecSeconds, prepareSeconds,
                prepareSeconds / opusdecSeconds, extraMiB);
    bench::benchFigure("opusdec-decode", opusdecSeconds, "s");
    // A ratio and not a time, so the limit holds on slow and fast machines alike: 6 s against 4 s
    // for opusdec is just within it.
    bench::benchAtMost("prepare-vs-opusdec", prepareSeconds / opusdecSeconds, "x", 1.5);
    bench::benchAtMost("prepare-extra-memory", extraMiB, "MB", 16);

    // A live rebuild of 2,000 blocks with a hypothesis on the last one.
    std::vector<WindowTranscriptSegment> blocks;
    // Blocks start every 4 s and last 3.5 s, and the speaker changes each time, so neighbours
    // never share one. The last block ends at 7999.5 s, just before the hypothesis at 8001 s.
    for (int i = 0; i < 2000; ++i) {
        WindowTranscriptSegment block;
        block.speakerRank = i % 4;
        block.speakerMint = i % 4 + 10;
        block.speakerName = QStringLiteral("Speaker %1").arg(i % 4 + 1);
        block.start = float(i) * 4.0f;
        block.end = block.start + 3.5f;
        QStringList words;
        for (int w = 0; w < 12; ++w) {
            words.append(QStringLiteral("word%1").arg(w));
            block.words.push_back(
                {words.back(), block.start + float(w) * 0.25f, block.start + float(w) * 0.25f + 0.2f});
        }
        block.text = words.join(u' ');
        blocks.push_back(std::move(block));
    }
    RecordingSegment hypothesis{QStringLiteral("and then"),
                                8001.0f,
                                8002.0f,
                                {},
                                {},
                                std::vector<RecordingWordTiming>{{"and", 8001.0f, 8001.4f}, {"then", 8001.5f, 8002.0f}},
                                {}};
    MeetingLiveTranscriptRows rows;
    std::vector<MeetingTranscriptSegment> shown;
    QStringList names;
    std::optional<qint64> draft;
    double worst = 0;
    for (int round = 0; round < 20; ++round) {
        // The text changes every round, so no rebuild meets the same hypothesis as the one before.
        hypothesis.text = round % 2 ? QStringLiteral("and then") : QStringLiteral("and then we");
        const MeetingLiveTranscriptRows::Source input{true, blocks, hypothesis, {}};
        const MeetingLiveTranscriptRows::Shown window{true, MeetingPhase::recording, false, true, false, shown, names,
                                                      draft};
        // Both inputs are put together before the clock restarts, so only the rebuild itself is
        // timed.
        clock.restart();
        auto result = rows.rebuild(input, window);
        worst = std::max(worst, double(clock.nsecsElapsed()) / 1e6);
        // Rows returned here become what the next round reports as shown. When none are returned,
        // the earlier ones stay.
        if (result.segments)
            shown = std::move(*result.segments);
        if (result.draftRowID)
            draft = *result.draftRowID;
    }
    std::printf("live rebuild of 2,000 blocks: %.2f ms at worst\n", worst);
    bench::benchBelow("live-rebuild-2000-blocks", worst, "ms", 5);

    // Feeding playback at 2x: the CPU of one minute of heard audio.
    auto output = std::make_unique<ScriptedStreamingPlayback>();
    // Keeps a plain pointer before ownership moves to the engine; the benchmark pulls audio
    // through it, so it must not be used once the engine is gone.
    ScriptedStreamingPlayback* sink = output.get();
    auto engine = MeetingPlaybackEngine::create(prepared, true, std::move(output));
    if (!engine)
        return 1;
    engine->setRate(2.0f);
    engine->play(0);
    const double cpuBefore = cpuSeconds();
    // 600 blocks of 1600 samples are 960,000, or 60 s at 16 kHz, which is the 60 that the CPU time
    // is divided by below.
    for (int block = 0; block < 600; ++block)
        sink->consume(1600);
    sink->heard.clear();
    const double cpu = cpuSeconds() - cpuBefore;
    // For example, 1.2 s of CPU for the minute heard is 2 % of one core.
    const double percent = cpu / 60.0 * 100.0;
    std::printf("playback at 2x: %.2f %% of one core\n", percent);
    bench::benchBelow("playback-2x-cpu", percent, "%", 5);
    return 0;
}
