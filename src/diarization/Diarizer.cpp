/*
 * Runs one diarization session: loads the model, feeds it audio live or as a batch, and hands out
 * snapshots of the result. Session and flags are touched only in jobs on m_executor, so they need
 * no lock; the slow loading runs on m_loader and hands its parts back through a job. A load or a
 * batch spans several jobs, and m_isLoading or m_isProcessingBatch stays set between them to turn
 * other callers away as busy. A session that has finished or failed takes no more audio.
 */
#include "diarization/Diarizer.h"

#include "diarization/DiarizationAudioReader.h"
#include "diarization/DiarizationError.h"
#include "diarization/StreamingDiarizer.h"
#include "util/CancellationError.h"
#include "util/FileUtilities.h"
#include "util/MainThread.h"
#include "util/SerialExecutor.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <cmath>
#include <cstring>
#include <limits>

namespace velm {

namespace diarizer_engine {
constexpr auto kLoadingMessage = "Loading Nemotron diarization model\u2026";

void throwIfStopped(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw CancellationError();
}

// An empty span counts as finite.
bool allFinite(std::span<const float> samples)
{
    for (float sample : samples)
        if (!std::isfinite(sample))
            return false;
    return true;
}

QString localPath(const QUrl& url, const QString& child = {})
{
    const QString path = url.toLocalFile();
    return child.isEmpty() ? path : QDir(path).filePath(child);
}
} // namespace diarizer_engine

// Members are destroyed in reverse order, so the pipeline, whose channel was built on a stream
// from the model, goes before the model. Keep model declared first, here and in LoadedParts.
struct Diarizer::Session {
    std::unique_ptr<StreamingDiarizationModel> model;
    std::unique_ptr<StreamingDiarizer> pipeline;
    QUuid id = QUuid::createUuid();
    qint64 sampleCount = 0;
    bool finished = false;
    bool failed = false;
};

struct Diarizer::LoadedParts {
    std::unique_ptr<StreamingDiarizationModel> model;
    std::unique_ptr<StreamingDiarizer> pipeline;
};

Diarizer::Diarizer(Config config, StreamingDiarizationModelFactory& models)
    : m_config(std::move(config)), m_models(models),
      m_executor(std::make_unique<SerialExecutor>(QStringLiteral("diarizer"))),
      m_loader(std::make_unique<SerialExecutor>(QStringLiteral("diarizer-load")))
{
}

Diarizer::~Diarizer()
{
    // Both executors run out their queued jobs before the session goes.
    m_executor.reset();
    m_loader.reset();
}

// First job of a load. m_isLoading is set only when loading will really follow, so a call on a
// loaded diarizer returns without a later job having to clear it.
void Diarizer::beginLoad(const std::stop_token& stop, bool& alreadyLoaded)
{
    diarizer_engine::throwIfStopped(stop);
    if (m_isLoading || m_isProcessingBatch)
        throw DiarizationError::of(DiarizationError::Kind::busy);
    alreadyLoaded = m_session != nullptr;
    if (!alreadyLoaded)
        m_isLoading = true;
}

// Runs on m_loader and therefore leaves the session and the flags alone: it works from m_config
// and m_models and returns the parts for storeSession to install. The progress callback is called
// on this executor too.
Diarizer::LoadedParts Diarizer::loadParts(const LoadProgress& progress, const std::stop_token& stop)
{
    const QUrl bundleURL = QUrl::fromLocalFile(diarizer_engine::localPath(m_config.folder, "model.mlmodelc"));
    const bool local = m_config.folder.isLocalFile() && bundleURL.isLocalFile() &&
                       (!m_config.microphoneVADModelURL || m_config.microphoneVADModelURL->isLocalFile());
    // Refused before a file is touched, since toLocalFile() would turn a remote URL into an empty
    // path.
    if (!local)
        throw StreamingDiarizationError::incompatibleModel(
            QStringLiteral("Model assets must be local file URLs. Download and verify them in the host app first."));
    diarizer_engine::throwIfStopped(stop);
    std::unique_ptr<MicrophoneSpeechGate> gate;
    // Without a VAD URL the gate stays null and the channel is built without one.
    if (m_config.microphoneVADModelURL) {
        gate = MicrophoneSpeechGate::fromModel(m_config.microphoneVADModelURL->toLocalFile());
        if (!gate)
            throw StreamingDiarizationError::incompatibleModel(QStringLiteral("Unable to load microphone VAD"));
    }
    const StreamingDiarizationConfiguration configuration;
    if (progress)
        progress(QString::fromUtf8(diarizer_engine::kLoadingMessage));
    const QString embeddingPath = diarizer_engine::localPath(m_config.folder, QStringLiteral("learnable_sil_emb.bin"));
    const QFileInfo embeddingInfo(embeddingPath);
    // A file of another size is told as such, not as a read error.
    const QByteArray embeddingBytes = embeddingInfo.isFile() && embeddingInfo.size() != kSilenceEmbeddingBytes
                                          ? QByteArray()
                                          : readFileContents(embeddingPath, kSilenceEmbeddingBytes);
    // Catches both the empty array put in for a file of the wrong size and a read that came up
    // short; the memcpy below relies on the exact length.
    if (embeddingBytes.size() != kSilenceEmbeddingBytes)
        throw StreamingDiarizationError::incompatibleModel(
            QStringLiteral("Nemotron silence embedding must be exactly 2048 bytes"));
    StreamingDiarizationModel::SilenceEmbedding embedding{};
    std::memcpy(embedding.data(), embeddingBytes.constData(), std::size_t(kSilenceEmbeddingBytes));
    // A NaN or infinity is refused here, before the model set is built from the embedding.
    for (float value : embedding)
        if (!std::isfinite(value))
            throw StreamingDiarizationError::incompatibleModel(
                QStringLiteral("Nemotron silence embedding contains non-finite values"));
    LoadedParts parts;
    // The order matters: the model is loaded, then its model set is built from configuration and
    // embedding, and only then is a stream made from it.
    parts.model = m_models.makeModel();
    parts.model->loadModel(bundleURL.toLocalFile(), m_config.computeUnits);
    parts.model->buildModelSet(configuration, embedding);
    // Neither loadModel nor buildModelSet is given the stop token, so a stop requested while they
    // run takes effect here.
    diarizer_engine::throwIfStopped(stop);
    auto channel =
        std::make_unique<NemotronStreamingChannel>(parts.model->makeStream(), std::move(gate), m_config.debug,
                                                   m_config.computeUnits, m_config.onSpeakerProbabilities);
    parts.pipeline = std::make_unique<StreamingDiarizer>(std::move(channel), m_config.debug);
    return parts;
}

void Diarizer::storeSession(LoadedParts parts, const std::stop_token& stop)
{
    // Cleared before the stop check: load() does not call endLoad when this job throws, so the
    // other order would leave the diarizer busy for good after a late stop. The loaded parts are
    // then simply dropped.
    m_isLoading = false;
    diarizer_engine::throwIfStopped(stop);
    auto session = std::make_unique<Session>();
    session->model = std::move(parts.model);
    session->pipeline = std::move(parts.pipeline);
    m_session = std::move(session);
}

void Diarizer::endLoad()
{
    m_isLoading = false;
}

// Three hops: beginLoad on m_executor, loadParts on m_loader, storeSession on m_executor again.
// Because the slow part runs elsewhere, m_executor stays free and can answer other calls with busy
// at once. The jobs capture this and the coroutine's own variables by reference, so the Diarizer
// must outlive the task.
QCoro::Task<void> Diarizer::load(LoadProgress progress, std::stop_token stop)
{
    bool alreadyLoaded = false;
    auto beginning = m_executor->run([this, &stop, &alreadyLoaded] { beginLoad(stop, alreadyLoaded); });
    co_await beginning;
    if (alreadyLoaded)
        co_return;
    std::exception_ptr failure;
    std::optional<LoadedParts> parts;
    try {
        auto loading = m_loader->run([this, &progress, &stop] { return loadParts(progress, stop); });
        parts.emplace(co_await std::move(loading));
    } catch (...) {
        // C++ forbids co_await inside a catch handler, so the exception is kept and rethrown once
        // endLoad has cleared the flag. The batch methods follow the same pattern.
        failure = std::current_exception();
    }
    if (failure) {
        auto ending = m_executor->run([this] { endLoad(); });
        co_await ending;
        std::rethrow_exception(failure);
    }
    auto storing = m_executor->run([this, &parts, &stop] { storeSession(std::move(*parts), stop); });
    co_await storing;
}

// Gate for calls from outside. Busy is tested before the missing session, so a call during the
// first load reports busy, not notLoaded.
void Diarizer::checkReady(const std::stop_token& stop)
{
    diarizer_engine::throwIfStopped(stop);
    if (m_isLoading || m_isProcessingBatch)
        throw DiarizationError::of(DiarizationError::Kind::busy);
    if (!m_session)
        throw DiarizationError::of(DiarizationError::Kind::notLoaded);
}

// Needs a session, so callers check for one first. The duration comes from the samples accepted:
// 24000 samples give 1.5 s.
DiarizationResult Diarizer::snapshot() const
{
    DiarizationResult result;
    result.sessionID = m_session->id;
    result.segments = m_session->pipeline->sourceTimeline();
    result.audioDuration = double(m_session->sampleCount) / 16000.0;
    result.isFinal = m_session->finished;
    result.confirmedSpeakerIDs = m_session->pipeline->confirmedSpeakerIDs();
    result.speakerConfidence = m_session->pipeline->speakerConfidence();
    return result;
}

// Feeds one piece to the pipeline, for live calls and batch chunks alike. It leaves out checkReady
// because a batch chunk runs while m_isProcessingBatch is set and would be refused as busy.
void Diarizer::feedPiece(std::span<const float> samples)
{
    if (m_session->finished)
        throw DiarizationError::of(DiarizationError::Kind::streamFinished);
    if (m_session->failed)
        throw DiarizationError::of(DiarizationError::Kind::streamFailed);
    // Tested before the pipeline sees the samples, so bad input to a live call throws without
    // spoiling the session. The subtraction cannot overflow, whereas adding the size to
    // sampleCount could.
    if (!diarizer_engine::allFinite(samples) ||
        qint64(samples.size()) > std::numeric_limits<qint64>::max() - m_session->sampleCount)
        throw DiarizationError::of(DiarizationError::Kind::invalidAudio);
    // Comes after the state checks, so even an empty piece throws on a finished or failed session.
    if (samples.empty())
        return;
    try {
        m_session->pipeline->process(samples);
    } catch (...) {
        // The pipeline may have taken in part of the piece, so its state no longer matches
        // sampleCount; the session is closed to further audio.
        m_session->failed = true;
        throw;
    }
    m_session->sampleCount += qint64(samples.size());
}

DiarizationResult Diarizer::processNow(const std::vector<float>& samples, const std::stop_token& stop)
{
    checkReady(stop);
    feedPiece(samples);
    return snapshot();
}

// Finishing twice is allowed: the second call returns a snapshot without running the pipeline
// again. The finished flag is set only after the pipeline succeeded; an error marks the session
// failed instead. Like feedPiece, it skips checkReady so that a batch can call it.
DiarizationResult Diarizer::finishSession()
{
    if (m_session->finished)
        return snapshot();
    if (m_session->failed)
        throw DiarizationError::of(DiarizationError::Kind::streamFailed);
    try {
        m_session->pipeline->finish();
    } catch (...) {
        m_session->failed = true;
        throw;
    }
    m_session->finished = true;
    return snapshot();
}

DiarizationResult Diarizer::finishNow(const std::stop_token& stop)
{
    checkReady(stop);
    return finishSession();
}

QCoro::Task<DiarizationResult> Diarizer::process(std::vector<float> samples, std::stop_token stop)
{
    // The samples live in the coroutine frame, which stays alive until the job is done, so
    // capturing them by reference avoids a copy.
    auto processing = m_executor->run([this, &samples, &stop] { return processNow(samples, stop); });
    co_return co_await processing;
}

QCoro::Task<DiarizationResult> Diarizer::finish(std::stop_token stop)
{
    auto finishing = m_executor->run([this, &stop] { return finishNow(stop); });
    co_return co_await finishing;
}

// Future-based counterpart of process(). The job owns the samples and a shared reference to the
// Diarizer, so the caller may let go of both at once. The object must be held by a shared_ptr, or
// shared_from_this throws.
std::future<DiarizationResult> Diarizer::submitProcess(std::vector<float> samples)
{
    auto promise = std::make_shared<std::promise<DiarizationResult>>();
    std::future<DiarizationResult> future = promise->get_future();
    m_executor->post([self = shared_from_this(), promise, samples = std::move(samples)]() mutable {
        try {
            // The empty stop token never reports a stop, so this job cannot be cancelled.
            promise->set_value(self->processNow(samples, {}));
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
        // The last owner may be this job: the executor cannot end itself.
        postToMain([keep = std::move(self)] {});
    });
    return future;
}

std::future<DiarizationResult> Diarizer::submitFinish()
{
    auto promise = std::make_shared<std::promise<DiarizationResult>>();
    std::future<DiarizationResult> future = promise->get_future();
    m_executor->post([self = shared_from_this(), promise]() mutable {
        try {
            promise->set_value(self->finishNow({}));
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
        // Posted after the promise is settled, so a main thread blocked on the future wakes first
        // and can then run the release.
        postToMain([keep = std::move(self)] {});
    });
    return future;
}

// Needs a loaded session, so it follows checkReady. A batch requires one that has taken no audio;
// a session finished after some audio reports streamFinished, not sessionAlreadyStarted.
void Diarizer::checkUnusedSession()
{
    if (m_session->failed)
        throw DiarizationError::of(DiarizationError::Kind::streamFailed);
    if (m_session->finished)
        throw DiarizationError::of(DiarizationError::Kind::streamFinished);
    if (m_session->sampleCount != 0)
        throw DiarizationError::of(DiarizationError::Kind::sessionAlreadyStarted);
}

// Scans all samples up front, so a NaN in the last chunk is refused while the session is still
// unused. The flag is set last: a throw before it leaves nothing to undo. A null pointer skips the
// scan.
void Diarizer::beginBatch(const std::stop_token& stop, const std::vector<float>* samples)
{
    checkReady(stop);
    checkUnusedSession();
    if (samples && !diarizer_engine::allFinite(*samples))
        throw DiarizationError::of(DiarizationError::Kind::invalidAudio);
    m_isProcessingBatch = true;
}

// Also runs when a batch is cancelled: the pipeline may have heard part of the recording, so the
// session is given up. Clearing the flag lets later calls report streamFailed instead of busy.
void Diarizer::failBatch()
{
    if (m_session)
        m_session->failed = true;
    m_isProcessingBatch = false;
}

// Takes the samples through the session in chunks, then finishes it. Between chunks, process() and
// finish() are refused as busy, while currentResult() can already read a partial timeline. An
// empty vector skips the loop and finishes a session without audio.
QCoro::Task<DiarizationResult> Diarizer::diarize(std::vector<float> samples, BatchProgress progress,
                                                 std::stop_token stop)
{
    auto beginning = m_executor->run([this, &stop, &samples] { beginBatch(stop, &samples); });
    co_await beginning;
    const double totalSeconds = double(samples.size()) / 16000.0;
    std::exception_ptr failure;
    std::optional<DiarizationResult> result;
    try {
        std::size_t offset = 0;
        auto first = m_executor->run([&stop] { diarizer_engine::throwIfStopped(stop); });
        co_await first;
        while (offset < samples.size()) {
            // The last chunk takes what is left and may be shorter.
            const std::size_t count = std::min<std::size_t>(std::size_t(kBatchChunkSamples), samples.size() - offset);
            // One job per chunk: other queued work runs between chunks.
            auto chunk = m_executor->run([this, &samples, offset, count, &progress, totalSeconds, &stop] {
                feedPiece(std::span<const float>(samples).subspan(offset, count));
                if (progress)
                    progress(double(m_session->sampleCount) / 16000.0, totalSeconds);
                // Checked after the progress call, so a stop requested from inside the callback
                // ends the batch at this chunk.
                diarizer_engine::throwIfStopped(stop);
            });
            co_await chunk;
            offset += count;
        }
        auto finishing = m_executor->run([this, &progress, totalSeconds, &stop] {
            diarizer_engine::throwIfStopped(stop);
            DiarizationResult final = finishSession();
            if (progress)
                progress(final.audioDuration, totalSeconds);
            // Cleared in the job that finishes the session, so no other job finds it finished but
            // still busy.
            m_isProcessingBatch = false;
            return final;
        });
        result.emplace(co_await finishing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        auto failing = m_executor->run([this] { failBatch(); });
        co_await failing;
        std::rethrow_exception(failure);
    }
    co_return std::move(*result);
}

QCoro::Task<DiarizationResult> Diarizer::diarizeFile(QUrl fileURL, BatchProgress progress, std::stop_token stop)
{
    std::unique_ptr<DiarizationAudioReader> reader;
    auto beginning = m_executor->run([this, &stop, &reader, &fileURL] {
        checkReady(stop);
        checkUnusedSession();
        // Opened before the flag is set, so a file that cannot be opened leaves the session unused
        // and ready for another one.
        reader = std::make_unique<DiarizationAudioReader>(fileURL);
        m_isProcessingBatch = true;
    });
    co_await beginning;
    // Comes from the announced length and is 0 when that is unknown, so progress callbacks must
    // not divide by it unchecked. The processed time counts real samples and may end up different.
    const double totalSeconds = reader->duration();
    std::exception_ptr failure;
    std::optional<DiarizationResult> result;
    try {
        auto first = m_executor->run([&stop] { diarizer_engine::throwIfStopped(stop); });
        co_await first;
        for (bool more = true; more;) {
            auto chunk = m_executor->run([this, &reader, &progress, totalSeconds, &stop] {
                std::optional<std::vector<float>> samples = reader->read();
                // No more audio: the loop ends without feeding anything, and the finishing job
                // does the next stop check.
                if (!samples)
                    return false;
                feedPiece(*samples);
                if (progress)
                    progress(double(m_session->sampleCount) / 16000.0, totalSeconds);
                diarizer_engine::throwIfStopped(stop);
                return true;
            });
            more = co_await chunk;
        }
        auto finishing = m_executor->run([this, &progress, totalSeconds, &stop] {
            diarizer_engine::throwIfStopped(stop);
            DiarizationResult final = finishSession();
            if (progress)
                progress(final.audioDuration, totalSeconds);
            m_isProcessingBatch = false;
            return final;
        });
        result.emplace(co_await finishing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        auto failing = m_executor->run([this] { failBatch(); });
        co_await failing;
        std::rethrow_exception(failure);
    }
    co_return std::move(*result);
}

// Skips the busy check on purpose of access during a batch, and returns nullopt until a load has
// stored a session.
QCoro::Task<std::optional<DiarizationResult>> Diarizer::currentResult()
{
    auto reading = m_executor->run([this]() -> std::optional<DiarizationResult> {
        if (!m_session)
            return std::nullopt;
        return snapshot();
    });
    co_return co_await reading;
}

// Like currentResult() it answers during a batch, but without a session it throws notLoaded, as
// there is no pipeline to ask.
QCoro::Task<QByteArray> Diarizer::diagnosticsJSON()
{
    auto reading = m_executor->run([this] {
        if (!m_session)
            throw DiarizationError::of(DiarizationError::Kind::notLoaded);
        // QJsonObject keeps its keys sorted.
        return QJsonDocument(QJsonObject::fromVariantMap(m_session->pipeline->diagnostics()))
            .toJson(QJsonDocument::Compact);
    });
    co_return co_await reading;
}

} // namespace velm
