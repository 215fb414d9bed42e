// A meeting transcribed live against an engine fake of fixed speed (0.1 s of
// compute per second of audio, on the fake clock): how far the transcript
// trails the recording, what the transcriber's own work costs in real time,
// how often the speech scan reads each sample, how much audio it holds, and
// how long the final pass's stitching and attribution take. Run by hand:
//   velm_meeting_transcriber_bench [minutes]
#include "../MeetingTranscriberFixture.h"

#include "audio/OpusOggStreamEncoder.h"
#include "audio/WavIO.h"
#include "meeting/SpeakerAttribution.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include "../../support/BenchFigure.h"
#include "../../support/ProcessMemory.h"

using namespace velm;
using namespace velm::test;

namespace {

// Speaks three sentences, repeats them to the requested length, and feeds them in half-second
// steps through a real encoder to a transcriber whose engine is scripted. Each step flushes the
// encoder, nudges the transcriber, runs the event loop until the nudge is done and then advances
// the fake clock, so engine time passes on that clock while a real timer measures the transcriber.
// Lag and held audio are sampled after the steps. Once encoder and transcriber have finished,
// stitching and attribution are run again on the results and timed alone.
std::vector<float> speechClip(const QString& folder)
{
    const QStringList sentences{"good morning everyone and thanks for coming to the review",
                                "the quarterly numbers show that revenue grew steadily across every region",
                                "we should meet again on tuesday at noon to decide the budget"};
    std::vector<float> clip;
    int n = 0;
    for (const QString& sentence : sentences) {
        const QString raw = QDir(folder).filePath(QStringLiteral("r%1.wav").arg(n));
        const QString wav = QDir(folder).filePath(QStringLiteral("s%1.wav").arg(n++));
        runTool("espeak-ng", {"-v", "en", "-s", "170", "-w", raw, sentence});
        runTool("sox", {raw, "-r", "16000", "-c", "1", "-b", "16", wav});
        // A file that cannot be read contributes no samples, only the pause below. The clip is
        // therefore not empty even then, which the loop in `run` that repeats it needs in order to
        // end.
        const auto samples = WavIO::readSamples(wav).value_or(std::vector<float>());
        clip.insert(clip.end(), samples.begin(), samples.end());
        // `n` was already raised when the second file name was made, so 2 means the second
        // sentence. The pauses are 0.9 s, 2.5 s and 0.9 s, or 14400, 40000 and 14400 zero samples.
        clip.insert(clip.end(), std::size_t(16000 * (n == 2 ? 2.5 : 0.9)), 0.0f);
    }
    return clip;
}

/// Private memory (USS) in kB, as the budgets count it.
long privateKilobytes()
{
    return long(velm::bench::processMemory().privateKb);
}

class Bench : public MeetingTranscriberTestBase {
public:
    // GoogleTest leaves this pure virtual. The empty body lets `main` construct the fixture itself
    // and call `run` without the test runner, so `run` can rely only on what construction has set
    // up.
    void TestBody() override {}
    void run(int minutes)
    {
        const std::vector<float> clip = speechClip(dir.path());
        std::vector<float> audio;
        // Whole clips are appended until the length is reached, then the surplus is cut off. 60
        // minutes make 57,600,000 samples, all held in memory for the whole run.
        while (audio.size() < std::size_t(minutes) * 60 * 16000)
            audio.insert(audio.end(), clip.begin(), clip.end());
        audio.resize(std::size_t(minutes) * 60 * 16000);

        int words = 0;
        // The counter runs on across requests, so audio that is sent twice comes back with
        // different words, and the total counts words answered, not words in the recording.
        ScriptedMeetingVoiceModel engine(clock, [&words](const MeetingTranscriptionRequest& request, int) {
            ScriptedAnswer answer;
            const double seconds = double(request.samples.size()) / 16000.0;
            QStringList texts;
            // A 0.3 s word starts every 0.4 s and must end before the audio does. A request of 2 s
            // gets four words, at 0.2, 0.6, 1.0 and 1.4; one at 1.8 would end at 2.1 and is left
            // out.
            for (double t = 0.2; t + 0.3 < seconds; t += 0.4) {
                const QString text = QStringLiteral("w%1").arg(words++);
                RecordingSegment segment;
                segment.text = text;
                segment.start = float(t);
                segment.end = float(t + 0.3);
                segment.words = std::vector<RecordingWordTiming>{{text, segment.start, segment.end}};
                answer.output.segments.append(segment);
                texts << text;
            }
            answer.output.text = texts.join(u' ');
            answer.delaySeconds = 0.1 * seconds;
            return answer;
        });
        auto transcriber = makeTranscriber(config(), engine);
        std::vector<double> lags;
        qint64 mostBuffered = 0;
        // The negative value marks the sample as not yet taken. It is taken once, at the step that
        // ends at or after sample 960000.
        long privateAfterFirstMinuteKb = -1;
        double ownSeconds = 0;
        QElapsedTimer timer;
        // The recording written as capture writes it: the encoder keeps up
        // with each 0.5 s flush (the bench runs faster than real time).
        auto encoder = std::make_unique<OpusOggStreamEncoder>(16000, oggPath());
        // 8000 samples are 0.5 s, the same amount the clock advances below; the two must change
        // together or the lag loses its meaning. A minute is 120 such steps, so the last step is a
        // full one too.
        for (std::size_t at = 0; at < audio.size(); at += 8000) {
            const std::size_t end = std::min(audio.size(), at + 8000);
            encoder->append(std::vector<float>(audio.begin() + long(at), audio.begin() + long(end)));
            // The flush is awaited before the timer starts. The half second is thus written when
            // the nudge comes, and the encoder's work stays out of the transcriber's own time.
            QCoro::waitFor(encoder->flush());
            timer.start();
            bool done = false;
            // The lambda captures nothing on purpose: its closure is a temporary that is gone
            // after this statement, while parameters live in the coroutine's frame. `done` is
            // passed by reference and stays valid because the loop below does not leave this step
            // before it is set.
            [](std::shared_ptr<MeetingTranscriber> t, bool& done) -> QCoro::Task<> {
                auto nudging = t->nudge();
                co_await nudging;
                done = true;
            }(transcriber, done);
            while (!done)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // The clock moves only after the nudge is done. Events raised by the advance are then
            // processed before the results are read, so engine answers that came due in this half
            // second can count towards the lag.
            clock.advance(0.5);
            QCoreApplication::processEvents();
            ownSeconds += double(timer.nsecsElapsed()) / 1e9;
            // Takes the furthest end among all results, so their order does not matter, and stays
            // 0 until there is one. The timer has been read by now, so this scan is not charged to
            // the transcriber.
            qint64 transcribed = 0;
            for (const auto& r : transcriber->results())
                transcribed = std::max(transcribed, r.nominalRange.upper);
            if (privateAfterFirstMinuteKb < 0 && end >= 60 * 16000)
                privateAfterFirstMinuteKb = privateKilobytes();
            if (at > 60 * 16000)
                lags.push_back(double(qint64(end) - transcribed) / 16000.0);
            mostBuffered = std::max(mostBuffered, transcriber->bufferedSamples());
            // Prints one line for every 20 s of audio, that is every 320000 samples, starting with
            // the first step.
            if (qgetenv("BENCH_TRACE") == "1" && at % (16000 * 20) == 0)
                std::printf("t=%.0f head=%.1f cursor=%.1f transcribed=%.1f inflight=%d running=%d requests=%zu\n",
                            double(end) / 16000, double(transcriber->head()) / 16000,
                            double(transcriber->transcribedCursor()) / 16000, double(transcribed) / 16000,
                            transcriber->inFlightChunks(), transcriber->runningChunks(), engine.requests.size());
        }
        // The encoder is finished first, so the recording is complete when the transcriber makes
        // its final pass.
        encoder->finish();
        timer.start();
        const auto final = finishWithClock(clock, transcriber->finish(std::nullopt, false, std::nullopt), 3600);
        ownSeconds += double(timer.nsecsElapsed()) / 1e9;

        std::sort(lags.begin(), lags.end());
        // Uses the same 0.1 s per second as the scripted delay. For 60 minutes this is 360 s, so
        // the limit of 2 % below allows the transcriber 7.2 s of real time.
        const double engineSeconds = 0.1 * double(audio.size()) / 16000.0;
        std::printf("meeting: %d min, %zu chunks, %d words\n", minutes, engine.requests.size(), words);
        std::printf("transcript lag: median %.2f s, 90th percentile %.2f s (cap 6 s + two chunk runs = %.1f s)\n",
                    lags[lags.size() / 2], lags[lags.size() * 9 / 10], 6.0 + 2 * 0.1 * 8.0);
        // The limit works out to 6.0 + 2 × 0.1 × 8.0 = 7.6 s. The 0.1 is again the engine's
        // scripted cost, so a change of that cost has to be made here as well.
        velm::bench::benchAtMost("transcript-lag-median", lags[lags.size() / 2], "s", 6.0 + 2 * 0.1 * 8.0);
        velm::bench::benchAtMost("transcript-lag-p90", lags[lags.size() * 9 / 10], "s", 6.0 + 2 * 0.1 * 8.0);
        std::printf("transcriber's own real time (decode, speech scan, planning, stitching): %.2f s = %.2f %% of "
                    "the engine's %.0f s\n",
                    ownSeconds, 100.0 * ownSeconds / engineSeconds, engineSeconds);
        velm::bench::benchAtMost("transcriber-own-share-of-engine", 100.0 * ownSeconds / engineSeconds, "%", 2.0);
        // A value of 1.0 would mean one read for each sample up to the head; the limit leaves room
        // for 30 % read again.
        const double readsPerSample = double(transcriber->vadScannedSamples()) / double(transcriber->head());
        std::printf("speech scan read %.2f x each sample\n", readsPerSample);
        velm::bench::benchAtMost("speech-scan-reads-per-sample", readsPerSample, "x", 1.3);
        std::printf("most audio held: %.1f s\n", double(mostBuffered) / 16000.0);
        velm::bench::benchFigure("most-audio-held", double(mostBuffered) / 16000.0, "s");
        const long privateAtEndKb = privateKilobytes();
        std::printf("private memory: %.1f MB after the first minute, %.1f MB at the end (grew %.1f MB; the "
                    "whole meeting's audio is held by the bench from the start)\n",
                    double(privateAfterFirstMinuteKb) / 1024.0, double(privateAtEndKb) / 1024.0,
                    double(privateAtEndKb - privateAfterFirstMinuteKb) / 1024.0);

        // The final pass without engine and aligner: stitching and attribution.
        std::vector<LabeledSegment> turns;
        // Turns of 7 s pass through four speakers in a fixed cycle, so speaker 0 returns at 28 s.
        // 60 minutes give 515 turns, the last one reaching past the end of the audio.
        for (double t = 0; t < minutes * 60.0; t += 7.0)
            turns.push_back({float(t), float(t + 7.0), QString::number(int(t / 7.0) % 4)});
        timer.start();
        const auto stitched = MeetingChunkStitching::stitchedTranscript(transcriber->results(), tagger);
        const auto attributed = attributeSpeakers(stitched.segments, turns, false);
        const auto native = attributeSpeakers(stitched.segments, turns, true);
        std::printf("final pass (stitching %zu results, word and native attribution): %.3f s, %zu / %zu segments, "
                    "%lld characters\n",
                    transcriber->results().size(), double(timer.nsecsElapsed()) / 1e9, attributed.size(), native.size(),
                    (long long) final.text.size());
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    // `atoi` gives 0 for text that is no number, and the lower bound also catches negative values,
    // which would turn into huge sizes when `run` converts them to `std::size_t`.
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    if (sileroWeights().isEmpty())
        std::printf("Silero weights absent: every sample counts as speech\n");
    Bench bench;
    bench.run(minutes);
    return 0;
}
