#pragma once

#include "catalog/Model.h"
#include "catalog/RunnerLeases.h"
#include "modes/Mode.h"
#include "transcription/VoiceModelEngines.h"

#include <stop_token>

namespace velm {

class VelmovocabCache;

/// Languages a run chooses among, or the one it must use.
struct LanguageHint {
    QStringList candidates;
    QMap<QString, float> languageLogPrior;
    std::optional<QString> lockedLanguage;
};

/// One run of the stage, with the caller's choices.
struct VoiceModelStageRequest {
    std::vector<float> samples; ///< 16 kHz mono.
    Mode mode;
    std::optional<Model> model;
    QStringList vocabulary;
    std::optional<QString> prompt;
    bool diarize = false;
    std::optional<QByteArray> oggData;
    bool wordTimestamps = false;
    bool silenceGate = false;
    std::optional<LanguageHint> languageHint;
    /// The dictation's live long form, if any; the conformer route finishes it.
    std::shared_ptr<CohereLiveLongForm> longForm;
    QString leaseLabel;
    ProcessingPriority priority = ProcessingPriority::interactive;
    std::stop_token stop;
};

/// The engine a request goes to.
enum class VoiceModelRoute { none, deepgram, elevenLabs, openAICompatible, k4, conformer, coreMLSpeech, whisperCpp };

/// Runs a mode's voice model on finished audio: picks the engine, holds the
/// runner lease for local engines, measures the engine's time. No retries.
class VoiceModelStage {
public:
    struct Engines {
        VoiceModelCloudEngines* cloud = nullptr;
        ConformerTranscriber* conformer = nullptr;
        WhisperContextSource* whisper = nullptr;
        RunnerLeaseProvider* leases = nullptr;
        VelmovocabCache* vocabulary = nullptr;
    };
    explicit VoiceModelStage(Engines engines);

    /// The route for a mode's voice model id and the resolved model.
    static VoiceModelRoute routeFor(const QString& voiceModelID, const std::optional<Model>& model);
    /// ElevenLabs key terms: words under 50 characters of under six words, the first 100.
    static QStringList elevenLabsKeyTerms(const QStringList& vocabulary);

    /// Throws the route's error, DomainError("VoiceModelStage", 2) without a
    /// model, or CancellationError; a TranscriptionError when the transcript
    /// is beyond TranscriptLimits. Control characters are dropped from the
    /// text. Main thread.
    QCoro::Task<VoiceModelStageOutput> transcribe(VoiceModelStageRequest request);

private:
    QCoro::Task<VoiceModelStageOutput> runRoute(VoiceModelStageRequest request);
    QCoro::Task<VoiceModelStageOutput> runLocal(LocalRunner runner, VoiceModelRoute route,
                                                const VoiceModelStageRequest& request);
    QCoro::Task<VoiceModelStageOutput> conformer(const VoiceModelStageRequest& request);
    QCoro::Task<VoiceModelStageOutput> whisper(const VoiceModelStageRequest& request);
    QCoro::Task<VoiceModelStageOutput> k4(const VoiceModelStageRequest& request);
    EngineTranscript swapped(const EngineTranscript& transcript, const QStringList& vocabulary) const;

    Engines m_engines;
};

} // namespace velm
