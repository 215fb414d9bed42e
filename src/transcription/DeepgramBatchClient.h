#pragma once

#include "transcription/CloudSpeechHosts.h"
#include "transcription/RecordingSegment.h"
#include "transcription/RetryWait.h"

#include <QByteArray>
#include <QCoroTask>
#include <QStringList>

#include <optional>
#include <vector>

namespace velm {

class HttpClient;

/// One recording for Deepgram's pre-recorded API.
struct DeepgramBatchRequest {
    std::vector<float> samples; ///< 16 kHz mono; not used when `oggData` is given.
    QString language;
    bool diarize = false;
    std::optional<QString> model; ///< "nova-3", "nova-2", ...
    QStringList keywords;
    QString apiKey;
    std::optional<QByteArray> oggData;
};

/// Deepgram's pre-recorded transcription: one Ogg Opus upload, up to three
/// attempts with waits of 2 and 4 seconds. Main thread only.
class DeepgramBatchClient {
public:
    static constexpr int kAttempts = 3;

    DeepgramBatchClient(HttpClient& http, CloudSpeechHosts hosts = {}, RetrySleeper sleep = sleepUnlessStopped);

    /// The transcript and one segment per word. Throws the last error, or
    /// CancellationError when `stop` is requested during a wait.
    QCoro::Task<std::pair<QString, QList<RecordingSegment>>> transcribe(DeepgramBatchRequest request,
                                                                        std::stop_token stop = {});

    /// "/v1/listen" with its query items in the service's order.
    static QUrl listenURL(const QUrl& base, const QString& mappedLanguage, bool diarize,
                          const std::optional<QString>& model, const QStringList& keywords);

    /// Decodes an answer strictly; throws DomainError("DeepgramDecoding") when
    /// a required key is missing or of the wrong type.
    static std::pair<QString, QList<RecordingSegment>> parseResponse(const QByteArray& body);

private:
    QCoro::Task<std::pair<QString, QList<RecordingSegment>>> attempt(const DeepgramBatchRequest& request,
                                                                     const QString& language, std::stop_token stop);

    HttpClient& m_http;
    CloudSpeechHosts m_hosts;
    RetrySleeper m_sleep;
};

} // namespace velm
