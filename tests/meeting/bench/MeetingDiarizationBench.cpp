// Speaker labelling costs on the scripted streaming model (no model time):
// feeding and reconciling one 0.5 s flush of both channels, replaying ten
// minutes of spilled audio, and the spill files' write and read speed.
// Run by hand; prints figures only.
#include "diarization/Diarizer.h"
#include "diarization/ScriptedStreamingDiarizationModel.h"
#include "meeting/MeetingDiarizationAudioBacklog.h"
#include "meeting/MeetingStreamingDiarizer.h"
#include "meeting/SpeakerIdentityTracker.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

using Clock = std::chrono::steady_clock;

// Relies on the steady clock, so a change of the system time during a run cannot distort a figure.
double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Loading is a coroutine, so this function runs a local event loop until it ends and callers get a
// diarizer whose load has finished. It needs the application object to exist already.
std::shared_ptr<Diarizer> loadedDiarizer(const QString& folder, StreamingDiarizationModelFactory& models)
{
    Diarizer::Config config;
    config.folder = QUrl::fromLocalFile(folder);
    auto diarizer = std::make_shared<Diarizer>(config, models);
    QEventLoop loop;
    // Diarizer and loop are parameters and not captures, because a coroutine keeps its parameters
    // in its own frame while captures would vanish with the temporary lambda at the end of this
    // statement.
    [](std::shared_ptr<Diarizer> d, QEventLoop& loop) -> QCoro::Task<void> {
        auto loading = d->load();
        co_await std::move(loading);
        loop.quit();
    }(diarizer, loop);
    loop.exec();
    return diarizer;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The models come from the scripted factory, so the model folder stays empty and the embedding
    // file holds only zero bytes. Both must be in place before loadedDiarizer is first called.
    QDir(dir.path()).mkpath(QStringLiteral("model.mlmodelc"));
    QFile embedding(dir.filePath(QStringLiteral("learnable_sil_emb.bin")));
    if (!embedding.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(embedding.fileName()));
    embedding.write(QByteArray(2048, '\0'));
    embedding.close();

    ScriptedStreamingDiarizationModelFactory models;
    models.script().chunkSamples = 40960;
    // One of three speakers talks at a time, in turns of 300 frames: frame 299 belongs to speaker
    // 0, frame 300 to speaker 1, and frame 900 to speaker 0 again.
    models.script().probability = [](std::int64_t frame, int speaker) {
        return speaker == int((frame / 300) % 3) ? 0.9f : 0.05f;
    };
    const std::vector<float> flush(8000, 0.01f);

    // One flush of both channels, fed and reconciled, after 20 minutes of meeting.
    {
        // Each channel has a diarizer of its own, as each keeps the state of its own stream; only
        // the model factory is shared.
        MeetingStreamingDiarizer system(loadedDiarizer(dir.path(), models));
        MeetingStreamingDiarizer microphone(loadedDiarizer(dir.path(), models));
        SpeakerIdentityTracker tracker;
        const int flushes = 2400;
        double worst = 0;
        double total = 0;
        double feeding = 0;
        for (int i = 0; i < flushes; ++i) {
            const auto start = Clock::now();
            const DiarizationResult a = system.process(flush);
            const DiarizationResult b = microphone.process(flush);
            // Read from the same start as the full time below, so the difference between the two
            // is the cost of reconciling.
            feeding += millisecondsSince(start);
            tracker.reconcile(a.segments, b.segments, false, true);
            const double ms = millisecondsSince(start);
            total += ms;
            worst = std::max(worst, ms);
        }
        std::printf("feed+reconcile one 0.5 s flush: mean %.3f ms (feeding %.3f ms), worst %.3f ms over %d "
                    "flushes (20 min)\n",
                    total / flushes, feeding / flushes, worst, flushes);
        velm::bench::benchFigure("feed-reconcile-flush-mean", total / flushes, "ms");
        velm::bench::benchFigure("feed-reconcile-flush-worst", worst, "ms");
    }

    // Ten minutes spilled, then replayed through both diarizers in 0.5 s steps.
    {
        MeetingDiarizationAudioBacklog backlog(MeetingDiarizationAudioBacklog::kDefaultQuotaBytes, dir.path());
        // 1200 flushes of 0.5 s make the ten minutes.
        const int flushes = 1200;
        auto start = Clock::now();
        for (int i = 0; i < flushes; ++i)
            backlog.append(flush, flush);
        const double writeMs = millisecondsSince(start);
        // The diarizers are loaded after the write time is taken and before the clock starts
        // again, so loading counts in neither the write nor the replay figure.
        MeetingStreamingDiarizer system(loadedDiarizer(dir.path(), models));
        MeetingStreamingDiarizer microphone(loadedDiarizer(dir.path(), models));
        SpeakerIdentityTracker tracker;
        start = Clock::now();
        double readMs = 0;
        DiarizationResult last;
        for (;;) {
            const auto readStart = Clock::now();
            auto frames = backlog.readNext(8000);
            // Added before the check for the end, so the last read, which finds nothing, is
            // counted too.
            readMs += millisecondsSince(readStart);
            if (!frames)
                break;
            last = system.process(frames->first);
            microphone.process(frames->second);
        }
        // Reconciling happens once, after the whole backlog has been fed, and not per step as in
        // the first part. It takes the last system result and an empty microphone list.
        tracker.reconcile(last.segments, {}, false, true);
        // Includes the reading, which readMs also reports separately.
        const double replayMs = millisecondsSince(start);
        const double audioSeconds = flushes * 0.5;
        std::printf("replay 10 min of backlog: %.1f ms (limit 2000 ms plus model time)\n", replayMs);
        velm::bench::benchFigure("replay-10-min-backlog", replayMs, "ms");
        std::printf("spill write: %.1f ms for %.0f s of audio (%.0fx real time)\n", writeMs, audioSeconds,
                    audioSeconds * 1000 / writeMs);
        // Seconds of audio per second of work: 600 s written in 50 ms is 12,000 times real time.
        velm::bench::benchFigure("spill-write-speed", audioSeconds * 1000 / writeMs, "x-real-time");
        std::printf("spill read: %.1f ms for %.0f s of audio (%.0fx real time)\n", readMs, audioSeconds,
                    audioSeconds * 1000 / readMs);
        velm::bench::benchFigure("spill-read-speed", audioSeconds * 1000 / readMs, "x-real-time");
    }
    return 0;
}
