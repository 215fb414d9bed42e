#pragma once

#include "transcription/VoiceModelStageOutput.h"

#include <QByteArray>
#include <QCoroTask>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace velm {

struct Model;
struct Mode;
class WhisperContext;
class CohereLiveLongForm;

/// Text and segments as a speech engine returns them.
struct EngineTranscript {
    QString text;
    QList<RecordingSegment> segments;
};

/// The answer of the regional K4 service.
struct K4StageResult {
    QString transcription;
    QString text; ///< The language-model pass's text, when one was asked for.
    QList<RecordingSegment> segments;
};

/// The cloud engines the voice-model stage dispatches to. The composition
/// root adapts the real clients; tests script them. Main thread.
class VoiceModelCloudEngines {
public:
    virtual ~VoiceModelCloudEngines() = default;
    virtual QCoro::Task<QString> deepgramKey() = 0;
    virtual QCoro::Task<EngineTranscript> deepgram(const std::vector<float>& samples, QString language, bool diarize,
                                                   QString model, QStringList keywords, QString apiKey,
                                                   std::optional<QByteArray> oggData) = 0;
    virtual QCoro::Task<EngineTranscript> elevenLabs(const std::vector<float>& samples, QString language, bool diarize,
                                                     QStringList keyterms, std::optional<QByteArray> oggData) = 0;
    /// Returns the whole output, its time measured by the client.
    /// Takes the samples: the upload is their last user.
    virtual QCoro::Task<VoiceModelStageOutput> openAICompatible(std::vector<float> samples, const Mode& mode,
                                                                const Model& model, QStringList vocabulary,
                                                                std::optional<QString> prompt,
                                                                bool tokenTimestamps) = 0;
    virtual QCoro::Task<K4StageResult> k4(const std::vector<float>& samples, QString language, QStringList vocabulary,
                                          bool sendsPrompt, QString prompt, std::optional<QByteArray> encodedAudio,
                                          bool silenceGate) = 0;
};

/// What the conformer route needs of the recogniser manager.
class ConformerTranscriber {
public:
    virtual ~ConformerTranscriber() = default;
    struct Detection {
        QString language;
        float probability = 0;
        std::optional<QMap<QString, float>> languageLogProbs;
        QString text;
        QList<RecordingSegment> segments;
    };
    /// Finishes `longForm` (the dictation's live long form, may be null) when
    /// it was made for the loaded model and this language, else decodes at once.
    virtual QCoro::Task<EngineTranscript> transcribe(QString modelId, const std::vector<float>& samples,
                                                     QString language,
                                                     std::shared_ptr<CohereLiveLongForm> longForm) = 0;
    virtual QCoro::Task<Detection> transcribeDetectingLanguage(QString modelId, const std::vector<float>& samples,
                                                               QSet<QString> candidates,
                                                               QMap<QString, float> languageLogPrior) = 0;
    /// The codes the recogniser accepts, "auto" excluded.
    virtual QSet<QString> supportedLanguageCodes() const = 0;
};

/// The owner of the loaded whisper.cpp context (the dictation engine).
class WhisperContextSource {
public:
    virtual ~WhisperContextSource() = default;
    /// Loads the model when it is not the loaded one; throws its error.
    virtual QCoro::Task<WhisperContext*> whisperContext(const Model& model) = 0;
};

} // namespace velm
