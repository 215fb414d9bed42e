#pragma once

#include "dictation/DictationPorts.h"
#include "dictation/RealtimeResults.h"

#include <QPointer>

#include <functional>
#include <optional>

namespace velm {

class DeepgramWebSocketManager;
class ElevenLabsWebSocketManager;

/// The cloud realtime streams of a dictation: Deepgram for the microphone
/// (and a second socket for system audio) and ElevenLabs Scribe, each opened
/// with the mode's own voice model. Results become the dictation's
/// realtime text through RealtimeResults. Main thread.
class CloudDictationStreams final : public DictationStreams {
public:
    struct Dependencies {
        DeepgramWebSocketManager* deepgram = nullptr;
        DeepgramWebSocketManager* deepgramSystem = nullptr;
        ElevenLabsWebSocketManager* elevenLabs = nullptr;
        /// The account service's key for a path ("deepgram/v1/key"); throws on failure.
        std::function<QCoro::Task<QString>(QString path)> fetchKey;
        /// The active mode's language and whether it records system audio.
        std::function<QString()> language;
        std::function<bool()> useSystemAudio;
        /// Receives the realtime text: confirmed, hypothesis, and whether it came from a final result.
        std::function<void(const QString&, const QString&, bool)> publish;
        /// The engine is stopping: a final result then ends its wait.
        std::function<bool()> isStopping;
        /// Ends the recording through the normal stop (a terminal server error).
        std::function<void()> stopRecording;
        /// The dictation answers a coding agent: Scribe commits only when told
        /// (clearAccumulated), not on the server's voice activity.
        std::function<bool()> manualCommits;
    };
    explicit CloudDictationStreams(Dependencies dependencies);
    ~CloudDictationStreams() override;

    QCoro::Task<void> start(const Model& model, QStringList keywords) override;
    bool streamsRealtime(const Model& model) const override;
    bool usesKeywords(const Model& model) const override;
    void prepare(const Model& model) override;
    void feed(const std::vector<float>& samples) override;
    QCoro::Task<bool> finishSessions() override;
    void closeSessions() override;
    QCoro::Task<void> cancelLocalStartup() override { co_return; }
    QCoro::Task<bool> stopLocalStream() override { co_return false; }
    void beginRecording() override { m_results.reset(); }
    void clearResults() override;
    void clearAccumulated() override;

    /// New recording: the realtime text starts empty.
    void reset() { m_results.reset(); }
    const RealtimeResults& results() const { return m_results; }

    /// The provider's model name for a catalogue entry ("vl-deepgram-nova-3" -> "nova-3").
    static std::optional<QString> deepgramModel(const Model& model);
    static std::optional<QString> scribeModel(const Model& model);

private:
    void handle(RealtimeResults::Source source, const QString& text, const QList<RecordingSegment>& segments,
                bool isFinal);
    void handleDisconnect(const QString& provider);
    QCoro::Task<void> startDeepgram(QString providerModel, QStringList keywords);
    QCoro::Task<void> startScribe(QString providerModel);

    Dependencies m_deps;
    RealtimeResults m_results;
    enum class Active { none, deepgram, elevenLabs } m_active = Active::none;
    /// The model of the recording's stream (kept across a failed start).
    enum class Provider { none, deepgram, elevenLabs } m_provider = Provider::none;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velm
