#pragma once

#include "transcription/ConformerRecogniser.h"
#include "transcription/VoiceModelEngines.h"
#include "util/Error.h"

#include <QCoroTask>

#include <memory>
#include <mutex>

namespace velm {

class SerialExecutor;

/// The build's loader: the recogniser runs only on Apple's neural engine, so
/// every load fails with code 6 "Cohere Transcribe is not available on Linux".
std::shared_ptr<ConformerLoader> defaultConformerLoader();

/// The one entry to the conformer recogniser: holds at most one loaded model
/// and runs all recogniser work one job at a time on its own queue. Any thread
/// may call it; the loaded model is guarded, so an unload from the main
/// thread never races a transcription (the running one keeps its reference).
class CohereTranscribeManager final : public ConformerTranscriber {
public:
    explicit CohereTranscribeManager(std::shared_ptr<ConformerLoader> loader = defaultConformerLoader());
    ~CohereTranscribeManager() override;

    struct Identification {
        QString language;
        float probability = 0;
        QMap<QString, float> logPosteriors;
    };

    /// The 16 language ids the recogniser lists, "auto" first.
    static const QStringList& languageIds();
    /// Their provider codes without "auto": 14 codes.
    static const QSet<QString>& supportedCodes();

    QCoro::Task<> loadModel(QString modelId);
    void unloadModel();
    QCoro::Task<std::optional<Identification>> identifyLanguage(QString modelId, std::vector<float> samples,
                                                                QSet<QString> candidates,
                                                                QMap<QString, float> languageLogPrior);
    QCoro::Task<EngineTranscript> transcribe(QString modelId, const std::vector<float>& samples, QString language,
                                             std::shared_ptr<CohereLiveLongForm> longForm) override;
    QCoro::Task<Detection> transcribeDetectingLanguage(QString modelId, const std::vector<float>& samples,
                                                       QSet<QString> candidates,
                                                       QMap<QString, float> languageLogPrior) override;
    QSet<QString> supportedLanguageCodes() const override { return supportedCodes(); }
    /// A live long form for the loaded model in the language's provider code;
    /// none when that model is not the loaded one or the language is not
    /// supported ("auto"). Throws the load's error.
    QCoro::Task<std::shared_ptr<CohereLiveLongForm>> makeLiveLongForm(QString modelId, QString language);

    /// Candidates as provider codes, supported only, ascending.
    static QStringList prepareCandidates(const QSet<QString>& candidates);
    /// The prior keyed by provider codes, supported only.
    static QMap<QString, float> preparePrior(const QMap<QString, float>& prior);
    /// Posterior over the scored languages; none without scores.
    static std::optional<Identification> posterior(const QList<ConformerRecogniser::LanguageScore>& scores,
                                                   const QMap<QString, float>& prior);

private:
    QCoro::Task<std::shared_ptr<ConformerRecogniser>> loaded(QString modelId);
    static QList<RecordingSegment> segmentsOf(const ConformerOutput& output);

    std::shared_ptr<ConformerLoader> m_loader;
    std::shared_ptr<SerialExecutor> m_queue; ///< Shared with the live long forms.
    mutable std::mutex m_mutex;
    std::shared_ptr<ConformerRecogniser> m_loadedModel;
    QString m_loadedModelId;
};

} // namespace velm
