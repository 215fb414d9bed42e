// Prints, for the whisper test model with the real whisper.cpp: the model's
// load time, one run on jfk.wav, and what the dictation's whisper path adds to
// the engine's own time (the executor hops, reading the results out, the
// vocabulary pass). Run by hand or by scripts/tree-check:
//   velm_local_whisper_bench <folder with for-tests-ggml-tiny.en.bin and jfk.wav> [runs]
// The test model has no trained weights: its real-time factor says nothing
// about a trained model of the same size.
#include "audio/WavFile.h"
#include "dictation/WhisperCppPath.h"
#include "support/TaskOutcome.h"
#include "transcription/VelmovocabCache.h"
#include "transcription/WhisperContext.h"
#include "transcription/whisper/WhisperEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

// Global because the context owns the engine and `main` has no handle on it; atomic so that a run
// on another thread can add to it.
std::atomic<qint64> g_engineNs = 0;

/// The library's engine, its runs timed.
class TimedEngine final : public WhisperEngine {
public:
    explicit TimedEngine(std::unique_ptr<WhisperEngine> engine) : m_engine(std::move(engine)) {}
    int run(const WhisperRunParams& params, const float* samples, int count) override
    {
        QElapsedTimer clock;
        clock.start();
        // Only the library's run is inside the clock. The readers below are forwarded untimed, so
        // reading results out counts as time added by the dictation path. Several runs within one
        // transcription add up.
        const int status = m_engine->run(params, samples, count);
        g_engineNs += clock.nsecsElapsed();
        return status;
    }
    int segmentCount() const override { return m_engine->segmentCount(); }
    QByteArray segmentText(int segment) const override { return m_engine->segmentText(segment); }
    qint64 segmentStart(int segment) const override { return m_engine->segmentStart(segment); }
    qint64 segmentEnd(int segment) const override { return m_engine->segmentEnd(segment); }
    int tokenCount(int segment) const override { return m_engine->tokenCount(segment); }
    WhisperToken token(int segment, int index) const override { return m_engine->token(segment, index); }
    int endOfTextToken() const override { return m_engine->endOfTextToken(); }

private:
    std::unique_ptr<WhisperEngine> m_engine;
};

// Puts the timing wrapper around whatever engine the default loader delivers, because the context
// is given a loader and not an engine. The other calls pass straight through.
class TimedLoader final : public WhisperLoader {
public:
    bool defaultFlashAttention() const override { return m_loader->defaultFlashAttention(); }
    void installAbortHandler(void (*handler)(const char*)) override { m_loader->installAbortHandler(handler); }
    std::unique_ptr<WhisperEngine> load(const QString& path, bool flashAttention) override
    {
        auto engine = m_loader->load(path, flashAttention);
        // A failed load stays null, so the caller can still recognise it; a wrapper around a null
        // engine would look like a success and crash on its first call.
        return engine ? std::make_unique<TimedEngine>(std::move(engine)) : nullptr;
    }

private:
    std::shared_ptr<WhisperLoader> m_loader = defaultWhisperLoader();
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A build without the library prints a note and ends with status 0, so it does not count as a
    // failed run.
    if (!isWhisperLibraryBuilt()) {
        std::printf("local whisper benchmark: this build has no whisper.cpp\n");
        return 0;
    }
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // At least one run is made, since the means below divide by this number: "0" or a word that is
    // no number both give 1.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // Read before the clock starts, so that reading the sound file is not part of the load time.
    const std::vector<float> speech = readWavFile(folder + QStringLiteral("/jfk.wav"));

    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<WhisperContext> context = test::waitForValue(WhisperContext::createContext(
        folder + QStringLiteral("/for-tests-ggml-tiny.en.bin"), std::make_shared<TimedLoader>()));
    const double loadMs = double(clock.nsecsElapsed()) / 1e6;

    // The callback returns a null vocabulary, so building one adds nothing to the measured runs.
    VelmovocabCache vocabulary([](const QStringList&) { return std::shared_ptr<const TextVocabulary>(); });
    double totalMs = 0;
    double engineMs = 0;
    double firstMs = 0;
    for (int run = 0; run < runs; ++run) {
        // Cleared before each run, because the sum is added to `engineMs` once per iteration and
        // would otherwise count earlier runs again.
        g_engineNs = 0;
        WhisperRunOptions options;
        options.language = QStringLiteral("en");
        clock.restart();
        // Blocks until the transcription is finished, so both the clock and the engine's sum are
        // complete when they are read. The lambda lends the context; `main` keeps owning it.
        const TranscriptPiece piece =
            test::waitForValue(transcribeWithWhisperCpp([&] { return context.get(); }, vocabulary, speech, options));
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        // The first run is also shown on its own, yet it stays part of the mean.
        if (run == 0)
            firstMs = ms;
        totalMs += ms;
        engineMs += double(g_engineNs) / 1e6;
        (void)piece;
    }
    const double audioSeconds = double(speech.size()) / 16000.0;
    std::printf("local whisper benchmark (test model, untrained weights)\n");
    std::printf("  model load:                  %8.1f ms\n", loadMs);
    velm::bench::benchFigure("whisper-model-load", loadMs, "ms");
    std::printf("  first run on jfk.wav (%.1f s): %8.1f ms\n", audioSeconds, firstMs);
    // The factor is processing time divided by audio time: a mean of 550 ms for 11 seconds of
    // audio gives 0.05, and values below 1 are faster than real time.
    std::printf("  mean run over %d:             %8.1f ms (real-time factor %.3f)\n", runs, totalMs / runs,
                totalMs / runs / 1000.0 / audioSeconds);
    velm::bench::benchFigure("whisper-mean-run", totalMs / runs, "ms");
    std::printf("  engine's own time, mean:     %8.1f ms\n", engineMs / runs);
    // For example, 1000 ms in total with 900 ms in the engine over 5 runs leave 20 ms added per
    // run.
    std::printf("  added by the dictation path: %8.1f ms (goal: under 50 ms)\n", (totalMs - engineMs) / runs);
    // The limit applies to the difference and not to the whole run, so a slow engine alone does
    // not exceed it.
    velm::bench::benchBelow("added-by-the-dictation-path", (totalMs - engineMs) / runs, "ms", 50);
    return 0;
}
