/*
 * Loads a diarizer in the background, hands it to a single speaker pass and merges the resulting
 * turns into the recording's segments. The loading coroutine and the pass that takes its result
 * meet in a shared slot, which m_pending points to until it is taken. A pass that finds no slot
 * starts the load itself, so prewarming only shortens the wait.
 */
#include "meeting/BatchDiarizer.h"

#include "diarization/Diarizer.h"
#include "meeting/DiarizationModelSource.h"
#include "meeting/SpeakerAttribution.h"
#include "util/Logger.h"
#include "util/OneShotEvent.h"

#include <set>

namespace velm {

// Filled by the loader with either a diarizer or an error before `done` is set, so a waiter reads
// both only after `done`.
struct BatchDiarizer::Pending {
    OneShotEvent done;
    std::shared_ptr<Diarizer> diarizer;
    std::exception_ptr error;
};

BatchDiarizer::BatchDiarizer(DiarizationModelSource& source) : m_source(source) {}

BatchDiarizer::~BatchDiarizer() = default;

QCoro::Task<std::shared_ptr<Diarizer>> BatchDiarizer::loadDiarizer()
{
    auto locating = m_source.ensureModelFolder();
    const QUrl folder = co_await std::move(locating);
    Diarizer::Config config;
    config.folder = folder;
    config.computeUnits = ComputeUnits::all;
    auto diarizer = std::make_shared<Diarizer>(config, m_source.models());
    auto loading = diarizer->load();
    co_await std::move(loading);
    co_return diarizer;
}

void BatchDiarizer::prewarm()
{
    // A finished load nobody has taken still counts as pending, even a failed one; only taking it
    // makes room for another.
    if (m_pending)
        return;
    auto pending = std::make_shared<Pending>();
    m_pending = pending;
    // The lambda captures nothing: its arguments live in the coroutine frame, which outlasts the
    // temporary lambda. Its own slot pointer stays valid after m_pending is emptied.
    [](BatchDiarizer* self, std::shared_ptr<Pending> pending) -> QCoro::Task<void> {
        try {
            auto loading = self->loadDiarizer();
            pending->diarizer = co_await std::move(loading);
        } catch (...) {
            // Nobody awaits this task, so the error is stored for the taker to rethrow.
            pending->error = std::current_exception();
        }
        // Reached after success and failure alike; otherwise a failed load would leave its taker
        // waiting forever.
        pending->done.set();
    }(this, pending);
}

QCoro::Task<std::shared_ptr<Diarizer>> BatchDiarizer::takePreparedDiarizer()
{
    if (!m_pending)
        prewarm();
    // Every pass consumes its own diarizer; the next one loads anew.
    const std::shared_ptr<Pending> pending = std::exchange(m_pending, nullptr);
    // The slot is already detached here, so a prewarm during this wait starts a separate load, and
    // a failed one is not met again.
    auto waiting = pending->done.wait();
    co_await waiting;
    if (pending->error)
        std::rethrow_exception(pending->error);
    co_return pending->diarizer;
}

QCoro::Task<std::vector<RecordingSegment>> BatchDiarizer::diarize(std::vector<float> samples,
                                                                  std::vector<RecordingSegment> segments)
{
    // Returns before taking, so a prewarmed diarizer stays ready for the next pass.
    if (samples.empty() || segments.empty())
        co_return segments;
    DiarizationResult result;
    try {
        auto taking = takePreparedDiarizer();
        const std::shared_ptr<Diarizer> diarizer = co_await std::move(taking);
        auto diarizing = diarizer->diarize(std::move(samples));
        result = co_await std::move(diarizing);
    } catch (const std::exception& error) {
        logErrorMessage(QStringLiteral("[DIAR] batch Nemotron failed, keeping undiarized segments: ") +
                        localizedDescriptionOf(error));
        co_return segments;
    }
    if (result.segments.empty())
        co_return segments;
    // Counts distinct speakers for the log only: turns by A, B, A give 2 speakers, 3 turns.
    std::set<QString> speakers;
    for (const LabeledSegment& turn : result.segments)
        speakers.insert(turn.speaker);
    logDebug(QStringLiteral("[DIAR] batch Nemotron: %1 speakers, %2 turns")
                 .arg(speakers.size())
                 .arg(result.segments.size()));
    co_return attributeSpeakers(segments, result.segments, false);
}

} // namespace velm
