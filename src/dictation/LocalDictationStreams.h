#pragma once

#include "dictation/DictationPorts.h"
#include "transcription/LocalAgreementBuffer.h"
#include "transcription/RealtimeText.h"
#include "transcription/VoiceModelStageOutput.h"

#include <memory>
#include <mutex>

namespace velm {

/// One window of a local stream's audio for the voice-model stage.
struct LocalStreamWindow {
    std::vector<float> samples;
    qint64 startSample = 0; ///< Absolute index of the window's first sample.
    QString voiceModelID;
    std::optional<Model> model; ///< None: the stage reports that no model is selected.
    QStringList vocabulary;
    /// Set only when the stream asked for a language.
    std::optional<QString> language;
    QStringList candidateLanguages;
    /// The live vocabulary decode's snapshot of a stretch, for the stage.
    std::function<QCoro::Task<LiveVocabularyDecode::Decoded>(std::vector<float>, qint64)> vocabularySnapshot;
};

/// What one decoding pass of a window gives the stream.
struct DecodedStreamWindow {
    QString text;
    std::vector<TimedWord> words;
};

/// How a conformer realtime stream is opened.
struct ConformerStreamSettings {
    QString modelId;
    QString language;      ///< The mode's language as the provider codes it.
    QStringList languages; ///< What the model supports, without "auto", sorted.
    /// The window's base values; the user-defaults overrides apply on top.
    float minChunkSeconds = 1;
    float trimAtSeconds = 15;
    float maxWindowSeconds = 20;
    float keepContextSeconds = 4;
    /// Decodes a window; called on the main thread; throws the stage's error.
    std::function<QCoro::Task<DecodedStreamWindow>(std::vector<float> window, std::optional<QString> language,
                                                   qint64 startSample)>
        decode;
    /// Whether the audio since the previous check holds speech. The stream's context.
    std::function<bool(const std::vector<float>&)> hasSpeech;
    /// Confirmed text, hypothesis and the confirmed segments. Any thread.
    std::function<void(QString confirmed, QString hypothesis, QList<RecordingSegment> segments)> onUpdate;
};

/// The on-device streaming recogniser: decodes a growing window in passes and
/// reports agreed text.
class ConformerRealtimeStream {
public:
    virtual ~ConformerRealtimeStream() = default;
    /// Starts consuming what is yielded.
    virtual void start() = 0;
    /// Any thread; dropped once the stream has stopped.
    virtual void yield(std::vector<float> samples) = 0;
    /// Ends the intake, cancels the consumer and waits for a running pass.
    virtual QCoro::Task<void> stop() = 0;
};

class ConformerStreamFactory {
public:
    virtual ~ConformerStreamFactory() = default;
    virtual std::unique_ptr<ConformerRealtimeStream> create(ConformerStreamSettings settings) = 0;
};

/// The on-device realtime paths of a dictation: the conformer stream of the
/// Cohere Transcribe model, and the Parakeet models, whose streaming
/// recogniser this build lacks (their recordings are transcribed after the
/// stop). Main thread, unless a method says otherwise.
class LocalDictationStreams final : public DictationStreams {
public:
    struct Dependencies {
        DictationModeSource* modes = nullptr;
        /// Null: no conformer stream on this build; the dictation goes on without live text.
        ConformerStreamFactory* conformer = nullptr;
        /// The languages the model supports (catalogue ids, "auto" included when it detects).
        std::function<QStringList(const Model&)> supportedLanguages;
        /// The voice-model stage on one window (runner lease "dictation-stream").
        std::function<QCoro::Task<VoiceModelStageOutput>(LocalStreamWindow)> transcribeWindow;
        std::function<QCoro::Task<LiveVocabularyDecode::Decoded>(std::vector<float>, qint64)> vocabularySnapshot;
        /// Made per stream for its speech gate; may be null (every window is decoded).
        std::shared_ptr<VoiceActivityFactory> voiceActivity;
        /// Receives the live text (confirmed, hypothesis); never a final result.
        std::function<void(const QString&, const QString&)> publish;
        /// The stop has begun: updates are no longer shown.
        std::function<bool()> isStopping;
    };

    static constexpr const char* kCohereTranscribeModelID = "cohere-transcribe-q4";
    static bool isParakeet(const QString& id);

    explicit LocalDictationStreams(Dependencies dependencies);
    ~LocalDictationStreams() override;

    QCoro::Task<void> start(const Model& model, QStringList keywords) override;
    bool streamsRealtime(const Model& model) const override;
    bool usesKeywords(const Model&) const override { return false; }
    void prepare(const Model& model) override;
    /// Any thread.
    void feed(const std::vector<float>& samples) override;
    QCoro::Task<bool> finishSessions() override { co_return false; }
    void closeSessions() override {}
    QCoro::Task<void> cancelLocalStartup() override;
    QCoro::Task<bool> stopLocalStream() override;
    void beginRecording() override;
    void clearResults() override;
    void clearAccumulated() override;

    const RealtimeText& results() const { return m_text; }
    bool hasStream() const;

    /// The timed words of one segment: its word timings (score 1), else the
    /// segment itself when it is exactly one word with a duration, else none.
    static std::vector<TimedWord> timedWords(const RecordingSegment& segment);
    /// The stream's settings for the active mode (callbacks left empty).
    ConformerStreamSettings streamSettings(const DictationModeInfo& mode, const std::optional<Model>& model) const;

private:
    void startConformerStream();
    void startParakeet();
    void applyUpdate(quint64 generation, QString confirmed, QString hypothesis, QList<RecordingSegment> segments);
    std::optional<Model> usableModel(const QString& id) const;
    void publishText();

    Dependencies m_deps;
    RealtimeText m_text;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    enum class Kind { none, conformer, parakeet };
    /// Guards the feed's target: the recorder's queue feeds while the main thread swaps it.
    mutable std::mutex m_feedMutex;
    Kind m_kind = Kind::none;
    std::vector<float> m_pending; ///< Audio recorded before the stream opened.
    std::shared_ptr<ConformerRealtimeStream> m_stream;
    quint64 m_generation = 0; ///< Tells a stopped stream's late updates apart.
};

} // namespace velm
