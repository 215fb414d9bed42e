#pragma once

#include "catalog/Model.h"
#include "transcription/CloudSpeechHosts.h"
#include "transcription/VoiceModelStageOutput.h"
#include "util/http/HttpRequest.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>
#include <span>
#include <vector>

namespace velm {

class HttpClient;

/// What the voice-model stage hands the OpenAI-compatible route.
struct OpenAITranscriptionInput {
    std::vector<float> samples; ///< 16 kHz mono.
    QString language;           ///< The mode's language.
    bool translateToEnglish = false;
    Model model;
    QStringList vocabulary;
    std::optional<QString> prompt; ///< Appended to the vocabulary prompt.
    bool tokenTimestamps = false;
};

/// The client of OpenAI-compatible audio endpoints: OpenAI, Groq, and any
/// speech server the user or the organisation configured (a local whisper
/// server, for instance). Main thread only.
class OpenAICompatibleClient {
public:
    static constexpr qsizetype kChunkSamples = 9'600'000; ///< Ten minutes at 16 kHz.

    OpenAICompatibleClient(HttpClient& http, CloudSpeechHosts hosts = {});

    /// The whole route: chunks, prompt, endpoint. A chunk that fails ends the
    /// route with its TranscriptionError, which carries the text and segments
    /// of the chunks before it.
    QCoro::Task<VoiceModelStageOutput> transcribe(OpenAITranscriptionInput input);

    /// One chunk: a 16-bit WAV upload answered with JSON. Times in the answer
    /// are shifted by `timeOffset` seconds.
    QCoro::Task<std::pair<QString, QList<RecordingSegment>>>
    transcribeSamples(std::vector<float> samples, QUrl url, QString modelID, QString language, bool translate,
                      bool tokenTimestamps, HttpHeaders headers, QString prompt, float timeOffset);

    /// The endpoint for a model. A model with its own host (a custom or
    /// organisation endpoint) always gets that host; the OpenAI and Groq
    /// bases serve only built-in models. None when no endpoint can be formed.
    std::optional<QUrl> endpoint(const Model& model, bool translate) const;

    /// The language's vocabulary sentence, a space, the words joined by ", ", and ".".
    static QString vocabularyPrompt(const QString& language, const QStringList& words);

    /// Segments and their words from a verbose JSON answer. Throws a
    /// TranscriptionError when "text" is not a string (the service's error
    /// report, when the answer is one).
    static std::pair<QString, QList<RecordingSegment>> parseAnswer(const QJsonObject& answer, float timeOffset);

    /// Whether a recording's audio is still going out to an endpoint.
    bool isUploadingAudio() const { return m_uploading > 0; }
    /// `then` runs once the audio going out now has gone out in full; never
    /// when its transfer ended before. Replaces an earlier one still waiting.
    void whenAudioUploaded(std::function<void()> then) { m_whenUploaded = std::move(then); }

private:
    void audioUploadEnded(bool sent);

    HttpClient& m_http;
    CloudSpeechHosts m_hosts;
    int m_uploading = 0;
    std::function<void()> m_whenUploaded;
};

} // namespace velm
