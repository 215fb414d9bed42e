#pragma once

#include "catalog/RunnerLeases.h"
#include "dictation/TranscriptPiece.h"
#include "dictation/TranscriptionRunPorts.h"

#include <QByteArray>

namespace velm {

/// The engines behind the choice, as the dictation engine provides them.
/// Main thread; each transcribing call throws its engine's error.
class VoiceModelEngines {
public:
    virtual ~VoiceModelEngines() = default;
    virtual DictationModeInfo activeMode() const = 0;
    virtual std::optional<Model> voiceModel(const QString& id) const = 0;
    virtual bool cloudModelsAllowed() const = 0;
    virtual bool realtimeAudioLost() const = 0;
    virtual TranscriptPiece realtimeTranscript() const = 0;
    /// The recording's Ogg Opus stream, taken at most once per recording.
    virtual QCoro::Task<std::optional<QByteArray>> takeRecordedOpusAudio() = 0;
    struct StageRequest {
        std::vector<float> samples;
        std::optional<Model> model;
        QStringList vocabulary;
        std::optional<QString> fieldText;
        std::optional<QByteArray> opusAudio;
        /// Detach and hand over the live long-form decoder of the recording.
        bool takeLiveLongForm = false;
        bool diarize = false;
        QString label;
    };
    /// The voice-model stage of the speech-to-text clients.
    virtual QCoro::Task<TranscriptPiece> runVoiceModelStage(StageRequest request) = 0;
    /// The K4 cloud service; `withOpusAudio` false keeps the recording's stream untouched.
    virtual QCoro::Task<TranscriptPiece> transcribeWithK4Cloud(std::vector<float> samples, QStringList vocabulary,
                                                               bool withOpusAudio) = 0;
    /// Makes sure the whisper.cpp model is loaded (the caller holds the lease).
    virtual QCoro::Task<void> ensureModelLoaded() = 0;
    virtual QCoro::Task<TranscriptPiece> transcribeWithWhisperCpp(std::vector<float> samples,
                                                                  std::optional<QString> fieldText,
                                                                  QStringList vocabulary, bool tokenTimestamps) = 0;
    virtual void reportError(std::exception_ptr error) = 0;
};

/// A cloud voice model that the organisation's policy forbids.
class CloudModelForbiddenError : public std::exception {
public:
    const char* what() const noexcept override;
};

/// Decides how the active voice model transcribes a recording, and retries
/// transient failures. Main thread only.
class VoiceModelChoice final : public VoiceModelTranscriber {
public:
    static constexpr int kAttempts = 3;
    static constexpr int kRetryStepMs = 200;
    static inline const QString kLeaseLabel = QStringLiteral("batch-transcribe");

    VoiceModelChoice(VoiceModelEngines& engines, RunnerLeaseProvider& leases, DictationClock& clock);

    QCoro::Task<VoiceModelResult> transcribe(VoiceModelRequest request) override;
    static bool isRetryable(std::exception_ptr error);

private:
    QCoro::Task<TranscriptPiece> runVoiceModel(const VoiceModelRequest& request, std::optional<Model> model);
    QCoro::Task<VoiceModelResult> transcribeStreamingModel(VoiceModelRequest request, std::optional<Model> model);

    VoiceModelEngines& m_engines;
    RunnerLeaseProvider& m_leases;
    DictationClock& m_clock;
};

} // namespace velm
