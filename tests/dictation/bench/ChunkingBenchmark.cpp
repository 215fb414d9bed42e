// Prints how much the long-recording path adds to the engines' own time for
// a 20-minute recording: voice-activity chunking, the chunk loop and the
// mapping of segment times back onto the recording.
#include "../TranscriptionRunFakes.h"

#include "support/TaskOutcome.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

/// Takes a set time per second of audio, like an engine at a fixed real-time factor.
class TimedTranscriber final : public VoiceModelTranscriber {
public:
    explicit TimedTranscriber(double msPerAudioSecond) : m_msPerSecond(msPerAudioSecond) {}
    QCoro::Task<VoiceModelResult> transcribe(VoiceModelRequest request) override
    {
        // Samples count at 16000 per second: 320000 samples are 20 seconds, which at 20 ms per
        // second make a wait of 400 ms.
        const int ms = int(double(request.samples.size()) / 16000.0 * m_msPerSecond);
        // Adds the wait that was asked for, not the one measured, so a timer that fires late
        // counts as time added by the run.
        engineMs += ms;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setSingleShot(true);
        timer.start(ms);
        co_await timer;
        std::vector<RecordingSegment> segments;
        // One segment for each full ten seconds: 25 seconds of audio give segments at 0 and 10,
        // and less than ten seconds give none. Times start at zero in every request, so the run
        // has to map them back onto the recording.
        for (int second = 0; second + 10 <= int(request.samples.size() / 16000); second += 10)
            segments.push_back(
                {QStringLiteral("words"), float(second), float(second + 9), std::nullopt, std::nullopt,
                 std::vector<RecordingWordTiming>{{QStringLiteral("words"), float(second), float(second + 1)}},
                 std::nullopt});
        co_return VoiceModelResult{QStringLiteral("words"), std::move(segments), nullptr};
    }
    qint64 engineMs = 0;

private:
    double m_msPerSecond;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    test::FakeRunHost host;
    host.mode.voiceModelID = QStringLiteral("nova");
    host.models.emplace(QStringLiteral("nova"), test::makeModel(QStringLiteral("nova"), EngineType::cloud));
    SpeechSegments speech;
    // Each stretch of speech lasts 10 seconds and a new one starts every 12, leaving pauses of 2
    // seconds. The last ends at sample 19168000, inside the recording's 19200000.
    for (int i = 0; i < 100; ++i)
        speech.push_back({double(i) * 192000, double(i) * 192000 + 160000});
    host.speech = speech;
    // The default of 20 ms per second of audio is an engine 50 times faster than real time.
    const double msPerSecond = argc > 1 ? std::atof(argv[1]) : 20.0;
    TimedTranscriber transcriber(msPerSecond);
    RecordingRunState state;
    TranscriptionRun run(host, transcriber, state);

    std::vector<float> samples(20 * 60 * 16000, 0.1f);
    QElapsedTimer clock;
    clock.start();
    // The run and the samples are passed as parameters because a coroutine keeps its parameters in
    // its own frame, while captures would stay in the lambda object.
    test::waitForValue([](TranscriptionRun& run, std::vector<float> samples) -> QCoro::Task<int> {
        co_await run.run(std::move(samples), std::nullopt, false, {});
        co_return 0;
    }(run, std::move(samples)));
    const qint64 total = clock.elapsed();
    // With 20000 ms of engine time and a run of 20100 ms this gives 0.5 percent.
    const double overhead = double(total - transcriber.engineMs) / double(transcriber.engineMs) * 100.0;
    std::printf("20-minute recording, %zu chunks: engine %lld ms, run %lld ms, added %.2f %%\n", host.progress.size(),
                static_cast<long long>(transcriber.engineMs), static_cast<long long>(total), overhead);
    velm::bench::benchFigure("20-minute-recording-added-over-engine", overhead, "%");
    return 0;
}
