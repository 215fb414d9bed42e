#pragma once

#include "dictation/DictationPorts.h"
#include "dictation/SpeechTimeline.h"
#include "dictation/TranscriptionRunPorts.h"

#include <QJsonObject>

namespace velm {

/// The transcription that follows the stop: the short-clip silence gate, the
/// whole-recording and the long-recording paths, and the completion that
/// stores the result on the dictation session and delivers it.
/// Main thread only.
class TranscriptionRun final : public DictationRun {
public:
    static constexpr qint64 kShortClipLimit = 24000;
    static constexpr double kMinimumSpeechFraction = 0.02;
    static constexpr qint64 kWholeRecordingLimit = 4'800'000;
    static constexpr qint64 kLocalWholeRecordingLimit = 9'600'000;
    static constexpr double kHallucinationMargin = 0.01;
    /// The padding the silence removal keeps around speech (200 ms).
    static constexpr qint64 kSilencePadding = 3200;
    /// The conformer model keeps busy between chunks: its chunks are
    /// transcribed two at a time.
    static inline const QString kPipelinedModelID = QStringLiteral("cohere-transcribe-q4");

    TranscriptionRun(TranscriptionRunHost& host, VoiceModelTranscriber& transcriber, RecordingRunState& state);

    QCoro::Task<std::optional<QString>> run(std::vector<float> samples, std::optional<QString> fieldText, bool fromFile,
                                            std::stop_token cancelled) override;

    QCoro::Task<bool> shouldRejectShortClip(const std::vector<float>& samples, bool fromFile);
    QCoro::Task<QStringList> transcriptionVocabulary();
    /// True for the maker's cloud voice model when cloud models are allowed.
    static bool isK4VoiceModel(const std::optional<Model>& model, bool cloudAllowed);
    QJsonObject promptContext() const { return m_promptContext; }

private:
    QCoro::Task<void> transcribeWholeRecording(std::vector<float> samples, std::optional<QString> fieldText,
                                               bool fromFile);
    QCoro::Task<void> transcribeLongRecording(std::vector<float> samples, std::optional<QString> fieldText,
                                              bool fromFile);
    QCoro::Task<VoiceModelResult> transcribeChunkSamples(std::vector<float> samples, std::optional<QString> fieldText,
                                                         bool fromFile);
    /// Adds a chunk's result, mapped onto the recording, and reports progress.
    void mergeChunk(VoiceModelResult result, const ConcatenatedChunk& chunk, int index, int count, QString& text,
                    std::vector<RecordingSegment>& segments);
    /// Stores the result on the dictation session; the run hands the text back.
    QCoro::Task<void> finishTranscription(QString text, qint64 startedAtMs, std::vector<RecordingSegment> segments,
                                          std::optional<qint64> durationMs);

    TranscriptionRunHost& m_host;
    VoiceModelTranscriber& m_transcriber;
    RecordingRunState& m_state;
    QJsonObject m_promptContext;
    /// The text the finished run hands back to the engine.
    std::optional<QString> m_delivered;
};

} // namespace velm
