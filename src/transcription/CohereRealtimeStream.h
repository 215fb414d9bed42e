#pragma once

#include "transcription/LocalAgreementBuffer.h"
#include "transcription/RecordingSegment.h"
#include "transcription/StreamingLanguageSwitch.h"
#include "transcription/StreamingWindowPolicy.h"

#include <QCoroTask>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace velm {

class CohereTranscribeManager;
class OneShotEvent;

/// The live transcript of a dictation with the local conformer model, which
/// only decodes whole stretches: the recent audio is kept in a window that is
/// decoded again whenever enough new audio came in; words that consecutive
/// passes agree on are committed. With the automatic language it identifies
/// the spoken language and switches with hysteresis. It publishes the
/// committed text, the changing tail and timed segments after each pass; it
/// has no final result.
///
/// Lives on the thread that makes it (the main thread), which needs an event
/// loop; `append` may be called from any thread. Stop it and wait for the
/// stop before dropping it.
class CohereRealtimeStream {
public:
    static constexpr float kSampleRate = 16000;

    struct Decoded {
        QString text;
        /// Times relative to the samples handed to the decode.
        QList<TimedWord> wordTimings;
    };
    struct Identification {
        QString language;
        float probability = 0;
    };
    struct Operations {
        /// Decodes samples in the language (none: the decoder's own choice);
        /// `startSample` is where they start in the stream. Throws on failure.
        std::function<QCoro::Task<Decoded>(std::vector<float> samples, std::optional<QString> language,
                                           qint64 startSample)>
            decode;
        /// Whether the samples hold speech; cannot fail.
        std::function<bool(const std::vector<float>&)> hasSpeech;
        /// The confirmed text, the hypothesis text and the committed words.
        std::function<void(QString confirmed, QString hypothesis, QList<RecordingSegment> segments)> onUpdate;
        /// The language of the samples among the candidates, or none; may throw.
        std::function<QCoro::Task<std::optional<Identification>>(QString modelId, std::vector<float> samples,
                                                                 QSet<QString> candidates)>
            identifyLanguage;
        /// Seconds on a steady clock; the wall clock when left empty.
        std::function<double()> now;
    };
    struct Settings {
        QString modelId;
        QString language;      ///< A provider code, or "auto".
        QStringList languages; ///< Candidates for identification.
        StreamingWindowPolicy::Config config;
    };

    CohereRealtimeStream(Settings settings, Operations operations);
    ~CohereRealtimeStream();
    CohereRealtimeStream(const CohereRealtimeStream&) = delete;
    CohereRealtimeStream& operator=(const CohereRealtimeStream&) = delete;

    /// The recogniser manager's identification with an empty prior.
    static std::function<QCoro::Task<std::optional<Identification>>(QString, std::vector<float>, QSet<QString>)>
    identifierOf(CohereTranscribeManager& manager);

    /// Starts taking the appended chunks, in order.
    void start();
    /// Queues one chunk of 16 kHz mono samples. Any thread; never waits.
    void append(std::vector<float> samples);
    /// Ends the stream: later chunks are ignored, nothing more is published;
    /// resumes once a running pass has ended.
    QCoro::Task<void> stop();

    /// Words with whitespace trimmed, empty ones left out, joined by spaces.
    static QString joinedWords(const QList<TimedWord>& words);

private:
    void drainIntake();
    void schedulePass();
    QCoro::Task<void> runPass(std::vector<float> window, qint64 windowStart);
    float commitOnLanguageSwitch(float switchTime);
    void trimBuffer(float seconds);
    void publish();
    double now() const;

    Settings m_settings;
    Operations m_operations;
    LocalAgreementBuffer m_agreement;
    StreamingLanguageSwitch m_languageSwitch;
    QList<TimedWord> m_committed;
    std::vector<float> m_buffer;
    qint64 m_bufferStart = 0;
    qint64 m_transcribedHead = 0;
    float m_lastServiceSeconds = 0;
    bool m_started = false;
    bool m_stopped = false;
    std::shared_ptr<OneShotEvent> m_pass; ///< Set when the running pass ends; null when none runs.
    std::shared_ptr<bool> m_alive;

    struct Intake;
    std::shared_ptr<Intake> m_intake;
    std::unique_ptr<QObject> m_context; ///< Where appended chunks are taken up.
};

} // namespace velm
