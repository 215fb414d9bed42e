/*
 * Keeps one recogniser loaded and runs transcription, language identification and live long forms
 * on it. Each operation first loads or reuses the model and takes its own shared reference, then
 * hands the blocking work to one serial queue and converts the output after the await. That queue
 * also runs the advances of live long forms, so recogniser work does not overlap. The mutex guards
 * only the loaded model and its id and is never held across an await.
 */
#include "transcription/CohereTranscribeManager.h"

#include "transcription/CohereLiveLongForm.h"

#include "util/Logger.h"
#include "util/SerialExecutor.h"

#include <algorithm>
#include <cmath>

namespace velm {
namespace {

// The live long form has its own constant of the same value; change both together if live and
// plain decoding are to keep the same limit.
constexpr int kMaxTokens = 256;

DomainError managerError(int code, const QString& description)
{
    return DomainError(QStringLiteral("CohereTranscribeManager"), code, description);
}

// Stands in where no recogniser exists: each load throws, so no operation gets as far as decoding.
class UnavailableConformerLoader final : public ConformerLoader {
public:
    std::shared_ptr<ConformerRecogniser> load(const QString&) override
    {
        throw managerError(6, QStringLiteral("Cohere Transcribe is not available on Linux"));
    }
};

} // namespace

std::shared_ptr<ConformerLoader> defaultConformerLoader()
{
    return std::make_shared<UnavailableConformerLoader>();
}

// The queue is shared because live long forms keep a weak pointer to it and stop scheduling
// advances once it is gone.
CohereTranscribeManager::CohereTranscribeManager(std::shared_ptr<ConformerLoader> loader)
    : m_loader(std::move(loader)),
      m_queue(std::make_shared<SerialExecutor>(QStringLiteral("com.brasquelin.velmorandine.cohere-generate")))
{
}

CohereTranscribeManager::~CohereTranscribeManager() = default;

const QStringList& CohereTranscribeManager::languageIds()
{
    static const QStringList ids{"auto", "en", "en-UK", "fr", "de", "it", "es", "pt",
                                 "el",   "nl", "pl",    "zh", "ja", "ko", "vi", "ar"};
    return ids;
}

const QSet<QString>& CohereTranscribeManager::supportedCodes()
{
    // Derived from the ids once, on first use; ids with the same provider code collapse into one
    // entry.
    static const QSet<QString> codes = [] {
        QSet<QString> set;
        for (const QString& id : languageIds())
            set.insert(providerLanguageCode(id));
        // Automatic choice is not a language to decode in, so it must not pass the checks made
        // against this set.
        set.remove(QStringLiteral("auto"));
        return set;
    }();
    return codes;
}

// Converts the candidates to provider codes and drops unsupported ones. The result may be empty
// and is passed on as such.
QStringList CohereTranscribeManager::prepareCandidates(const QSet<QString>& candidates)
{
    QSet<QString> codes;
    for (const QString& candidate : candidates) {
        const QString code = providerLanguageCode(candidate);
        if (supportedCodes().contains(code))
            codes.insert(code);
    }
    QStringList ordered(codes.begin(), codes.end());
    // A QSet has no stable order; sorting gives the recogniser the same candidate order on each
    // run.
    std::sort(ordered.begin(), ordered.end());
    return ordered;
}

// When two keys convert to the same code, the later one in key order replaces the earlier value.
QMap<QString, float> CohereTranscribeManager::preparePrior(const QMap<QString, float>& prior)
{
    QMap<QString, float> prepared;
    for (auto it = prior.cbegin(); it != prior.cend(); ++it) {
        const QString code = providerLanguageCode(it.key());
        if (supportedCodes().contains(code))
            prepared.insert(code, it.value());
    }
    return prepared;
}

// Combines the scores with the log prior and normalises them to log posteriors. Scores of 0.6 and
// 0.2 without a prior give 0.75 and 0.25.
std::optional<CohereTranscribeManager::Identification>
CohereTranscribeManager::posterior(const QList<ConformerRecogniser::LanguageScore>& scores,
                                   const QMap<QString, float>& prior)
{
    if (scores.isEmpty())
        return std::nullopt;
    QList<std::pair<QString, float>> scored;
    float best = -INFINITY;
    for (const auto& score : scores) {
        // The floor keeps the logarithm finite for a probability of zero, at about -13.8. A
        // language missing from the prior gets 0, which leaves its score unchanged.
        const float value = std::log(std::max(score.probability, 0.000001f)) + prior.value(score.language, 0.0f);
        scored.append({score.language, value});
        best = std::max(best, value);
    }
    // Exponents are taken relative to the best value, so the largest term is exp(0) = 1. The sum
    // is then at least 1 and cannot underflow to zero, however low the scores are.
    float sum = 0;
    for (const auto& [language, value] : scored)
        sum += std::exp(value - best);
    const float logZ = std::log(sum);
    Identification result;
    float bestPosterior = -INFINITY;
    for (const auto& [language, value] : scored) {
        const float logPosterior = value - best - logZ;
        result.logPosteriors.insert(language, logPosterior);
        // Strictly greater, so on a tie the language that comes first in the scores wins.
        if (logPosterior > bestPosterior) {
            bestPosterior = logPosterior;
            result.language = language;
        }
    }
    result.probability = std::exp(bestPosterior);
    return result;
}

QCoro::Task<> CohereTranscribeManager::loadModel(QString modelId)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_loadedModel && m_loadedModelId == modelId)
            co_return;
    }
    // The job gets its own reference to the loader and does not touch the manager from the queue's
    // thread.
    std::shared_ptr<ConformerLoader> loader = m_loader;
    auto loading = m_queue->run([loader, modelId] { return loader->load(modelId); });
    std::shared_ptr<ConformerRecogniser> model = co_await loading;
    // Model and id change under one lock, so a reader never sees the id of one with the other. If
    // the load throws, both keep their earlier values.
    std::lock_guard lock(m_mutex);
    m_loadedModel = std::move(model);
    m_loadedModelId = modelId;
}

void CohereTranscribeManager::unloadModel()
{
    std::lock_guard lock(m_mutex);
    m_loadedModel.reset();
    m_loadedModelId.clear();
}

QCoro::Task<std::shared_ptr<ConformerRecogniser>> CohereTranscribeManager::loaded(QString modelId)
{
    co_await loadModel(modelId);
    // A snapshot under the lock: a concurrent unload drops the manager's
    // reference, never the one this operation works with.
    std::shared_ptr<ConformerRecogniser> snapshot;
    {
        std::lock_guard lock(m_mutex);
        // Another load or an unload may have come in since the await. Comparing the id again
        // yields null instead of a different model, and callers must handle that.
        if (m_loadedModelId == modelId)
            snapshot = m_loadedModel;
    }
    // Returned as a local: this task library moves what co_return names.
    co_return snapshot;
}

QCoro::Task<std::optional<CohereTranscribeManager::Identification>>
CohereTranscribeManager::identifyLanguage(QString modelId, std::vector<float> samples, QSet<QString> candidates,
                                          QMap<QString, float> languageLogPrior)
{
    std::shared_ptr<ConformerRecogniser> model = co_await loaded(modelId);
    if (!model)
        throw managerError(1, QStringLiteral("Model not loaded"));
    const QStringList ordered = prepareCandidates(candidates);
    const QMap<QString, float> prior = preparePrior(languageLogPrior);
    // The reference stays valid because samples is a by-value parameter that lives in this
    // coroutine's frame until the await is over.
    auto scoring = m_queue->run([model, &samples, ordered] { return model->languageScores(samples, ordered); });
    const QList<ConformerRecogniser::LanguageScore> scores = co_await scoring;
    co_return posterior(scores, prior);
}

// The samples are taken by reference and read on the queue, so the caller must keep them alive and
// unchanged until the task has finished.
QCoro::Task<EngineTranscript> CohereTranscribeManager::transcribe(QString modelId, const std::vector<float>& samples,
                                                                  QString language,
                                                                  std::shared_ptr<CohereLiveLongForm> longForm)
{
    std::shared_ptr<ConformerRecogniser> model = co_await loaded(modelId);
    if (!model)
        throw managerError(1, QStringLiteral("Model not loaded"));
    QString used = language;
    // Compared without conversion, so a provider code is expected here; "auto" is not in the set
    // and is decoded as "en".
    if (!supportedCodes().contains(used)) {
        logErrorMessage("[Cohere] unsupported language '" + language + "', falling back to en");
        used = QStringLiteral("en");
    }
    // A live long form made for another model or language is left untouched.
    std::shared_ptr<CohereLiveLongForm> finishing;
    // Compared by object, not by id: after an unload and reload the same id has a new recogniser,
    // and the recording is then decoded from the start.
    if (longForm && longForm->model() == model.get() && longForm->language() == used)
        finishing = std::move(longForm);
    // Finishing has to run on this queue because the incremental decoder state belongs to it; an
    // advance in progress ends first.
    auto decoding = m_queue->run([model, finishing, &samples, used] {
        return finishing ? finishing->finish(samples) : model->generate(samples, used, true, kMaxTokens);
    });
    const ConformerOutput output = co_await decoding;
    // The lower bound on the time avoids a division by zero: 50 tokens in 0 s are logged as 50000
    // tok/s.
    logDebug(QString::asprintf("[Cohere] generate %.0fms, %d tokens (%.1f tok/s), audio %.1fs", output.totalTime * 1000,
                               output.generationTokens, output.generationTokens / std::max(output.totalTime, 0.001),
                               double(samples.size()) / 16000.0));
    co_return EngineTranscript{output.text, segmentsOf(output)};
}

QCoro::Task<ConformerTranscriber::Detection>
CohereTranscribeManager::transcribeDetectingLanguage(QString modelId, const std::vector<float>& samples,
                                                     QSet<QString> candidates, QMap<QString, float> languageLogPrior)
{
    std::shared_ptr<ConformerRecogniser> model = co_await loaded(modelId);
    if (!model)
        throw managerError(1, QStringLiteral("Model not loaded"));
    const QStringList ordered = prepareCandidates(candidates);
    const QMap<QString, float> prior = preparePrior(languageLogPrior);
    // The recogniser weighs the prior itself here and detects and decodes in one job, so posterior
    // is not involved.
    auto decoding = m_queue->run([model, &samples, ordered, prior] {
        return model->transcribeDetectingLanguage(samples, ordered, prior, true, kMaxTokens);
    });
    const ConformerOutput output = co_await decoding;
    Detection detection;
    // A missing language becomes an empty string and a missing probability 0, so the caller can
    // tell that nothing was detected.
    detection.language = output.language.value_or(QString());
    detection.probability = output.languageProbability.value_or(0.0f);
    detection.languageLogProbs = output.languageLogProbs;
    detection.text = output.text;
    detection.segments = segmentsOf(output);
    co_return detection;
}

// Returns null for an unsupported language or a model unloaded meanwhile; an error while loading
// is still thrown. Unlike transcribe, it converts the language first and does not fall back to
// English.
QCoro::Task<std::shared_ptr<CohereLiveLongForm>> CohereTranscribeManager::makeLiveLongForm(QString modelId,
                                                                                           QString language)
{
    std::shared_ptr<ConformerRecogniser> model = co_await loaded(modelId);
    std::shared_ptr<CohereLiveLongForm> longForm;
    const QString code = providerLanguageCode(language);
    if (model && supportedCodes().contains(code))
        longForm = std::make_shared<CohereLiveLongForm>(std::move(model), code, m_queue);
    co_return longForm;
}

QList<RecordingSegment> CohereTranscribeManager::segmentsOf(const ConformerOutput& output)
{
    QList<RecordingSegment> segments;
    for (const auto& segment : output.segments) {
        RecordingSegment converted;
        converted.text = segment.text;
        converted.start = float(segment.start);
        converted.end = float(segment.end);
        segments.append(converted);
    }
    return segments;
}

} // namespace velm
