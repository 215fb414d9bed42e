#pragma once

#include "audio/ComputeUnits.h"
#include "diarization/DiarizationResult.h"
#include "diarization/NemotronStreamingChannel.h"
#include "diarization/StreamingDiarizationModel.h"

#include <QByteArray>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace velm {

class SerialExecutor;
class StreamingDiarizer;

/// One streaming speaker model and at most one session over it: streamed
/// piece by piece, or one batch pass over a whole recording. An engine: its
/// state lives on its own serial executor; loading runs off it, so calls that
/// arrive meanwhile are answered `busy` at once. After a finish, a failure or
/// a batch pass the caller makes a new diarizer. Awaiting callers need an
/// event loop on their thread. Make it with `std::make_shared`.
class Diarizer : public std::enable_shared_from_this<Diarizer> {
public:
    struct Config {
        QUrl folder; ///< holds "model.mlmodelc" and "learnable_sil_emb.bin"
        ComputeUnits computeUnits = ComputeUnits::all;
        bool debug = false;
        /// Given: the microphone channel, gated by this voice-activity model.
        std::optional<QUrl> microphoneVADModelURL;
        NemotronStreamingChannel::ProbabilityListener onSpeakerProbabilities;
    };
    using LoadProgress = std::function<void(const QString& message)>;
    /// Seconds processed and the total; called on the diarizer's executor.
    using BatchProgress = std::function<void(double processedSeconds, double totalSeconds)>;

    static constexpr qint64 kSampleRate = 16000;
    static constexpr qint64 kBatchChunkSamples = 16000;
    static constexpr qint64 kSilenceEmbeddingBytes = 2048;

    Diarizer(Config config, StreamingDiarizationModelFactory& models);
    ~Diarizer();
    Diarizer(const Diarizer&) = delete;
    Diarizer& operator=(const Diarizer&) = delete;

    /// Loads the model and opens an unused session; returns at once when one
    /// exists. Throws `busy`, the incompatible-model errors, the runtime's
    /// errors, or CancellationError.
    QCoro::Task<void> load(LoadProgress progress = {}, std::stop_token stop = {});
    QCoro::Task<DiarizationResult> process(std::vector<float> samples, std::stop_token stop = {});
    QCoro::Task<DiarizationResult> finish(std::stop_token stop = {});
    /// One batch pass over all samples of a recording, one second at a time.
    QCoro::Task<DiarizationResult> diarize(std::vector<float> samples, BatchProgress progress = {},
                                           std::stop_token stop = {});
    /// One batch pass over an audio file, read chunk by chunk.
    QCoro::Task<DiarizationResult> diarizeFile(QUrl fileURL, BatchProgress progress = {}, std::stop_token stop = {});
    QCoro::Task<std::optional<DiarizationResult>> currentResult();
    /// Sorted keys, compact; throws `notLoaded` without a session.
    QCoro::Task<QByteArray> diagnosticsJSON();

    /// Queues `process` on the executor for a caller that waits on its own
    /// thread. Any thread; non-blocking. The diarizer stays alive until the
    /// job has run.
    std::future<DiarizationResult> submitProcess(std::vector<float> samples);
    std::future<DiarizationResult> submitFinish();

    const Config& config() const { return m_config; }

private:
    struct Session;
    struct LoadedParts;
    using StopCheck = std::function<void()>;

    void beginLoad(const std::stop_token& stop, bool& alreadyLoaded);
    LoadedParts loadParts(const LoadProgress& progress, const std::stop_token& stop);
    void storeSession(LoadedParts parts, const std::stop_token& stop);
    void endLoad();
    void checkReady(const std::stop_token& stop);
    DiarizationResult processNow(const std::vector<float>& samples, const std::stop_token& stop);
    void feedPiece(std::span<const float> samples);
    DiarizationResult finishNow(const std::stop_token& stop);
    DiarizationResult finishSession();
    void checkUnusedSession();
    void beginBatch(const std::stop_token& stop, const std::vector<float>* samples);
    void failBatch();
    DiarizationResult snapshot() const;

    Config m_config;
    StreamingDiarizationModelFactory& m_models;
    std::unique_ptr<SerialExecutor> m_executor;
    std::unique_ptr<SerialExecutor> m_loader;
    // Executor only.
    std::unique_ptr<Session> m_session;
    bool m_isLoading = false;
    bool m_isProcessingBatch = false;
};

} // namespace velm
