// Prints what the voice-model stage itself costs per run: the whisper route
// (runner lease, context, segments) on an engine that answers at once. Run by
// hand: build/tests/transcription/velm_voice_model_stage_bench [runs]
#include "ScriptedWhisperSource.h"
#include "processing/RunnerLeaseManager.h"
#include "support/TaskOutcome.h"
#include "transcription/VoiceModelStage.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include "../../support/BenchFigure.h"

using namespace velm;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A missing argument gives 200 runs. atoi yields 0 for text that is not a number, and the
    // lower bound of 1 keeps the division by runs below defined.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    test::ScriptedWhisperSource whisper;
    RunnerLeaseManager leases;
    // The stage receives the addresses of whisper and leases, so both are declared before it and
    // destroyed after it.
    VoiceModelStage stage{{nullptr, nullptr, &whisper, &leases, nullptr}};

    VoiceModelStageRequest request;
    request.samples.assign(16000, 0.1f);
    request.mode.voiceModelID = QStringLiteral("tiny.en");
    request.mode.language = QStringLiteral("en");
    Model model;
    model.id = QStringLiteral("tiny.en");
    model.engine = EngineType::ggml;
    request.model = model;
    request.leaseLabel = QStringLiteral("batch-transcribe");

    // Waits for the task to finish before returning its text, so runs follow one another and never
    // overlap.
    const auto once = [&] { return test::waitForValue(stage.transcribe(request)).text; };
    if (once() != QStringLiteral(" whisper text")) { // also warms up
        std::fprintf(stderr, "the stage did not give the engine's text\n");
        return 1;
    }
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        once();
    // A floating-point duration keeps fractions of a millisecond: 50 ms over 200 runs prints as
    // 0.250 ms per run.
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - started;
    std::printf("voice-model stage, whisper route on an instant engine: %.3f ms per run over %d runs\n",
                elapsed.count() / runs, runs);
    velm::bench::benchFigure("voice-model-stage-per-run", elapsed.count() / runs, "ms");
    return 0;
}
