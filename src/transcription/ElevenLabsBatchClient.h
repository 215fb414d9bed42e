#pragma once

#include "transcription/CloudSpeechHosts.h"
#include "transcription/RecordingSegment.h"
#include "transcription/RetryWait.h"
#include "util/http/HttpRequest.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace velm {

class HttpClient;

/// One recording for ElevenLabs, sent through the product's cloud API.
struct ElevenLabsBatchRequest {
    std::vector<float> samples; ///< 16 kHz mono; not used when `oggData` is given.
    QString language;
    bool diarize = false;
    QStringList keyterms;
    std::optional<QByteArray> oggData;
};

/// ElevenLabs batch transcription through the product's proxy path
/// "/elevenlabs/v1/transcribe": up to three attempts, Retry-After honoured
/// on 429, other client errors final. Main thread only.
class ElevenLabsBatchClient {
public:
    static constexpr int kAttempts = 3;
    static constexpr double kMaxRateLimitWait = 60.0;
    static inline const QString kErrorDomain = QStringLiteral("ElevenLabsAPI");

    /// `signedHeaders`: the account's request headers, read once per call.
    ElevenLabsBatchClient(HttpClient& http, std::function<HttpHeaders()> signedHeaders, CloudSpeechHosts hosts = {},
                          RetrySleeper sleep = sleepUnlessStopped);

    QCoro::Task<std::pair<QString, QList<RecordingSegment>>> transcribe(ElevenLabsBatchRequest request,
                                                                        std::stop_token stop = {});

    /// The cleaned text and one segment per item of type "word"; throws a
    /// DomainError when a required key is missing or mistyped.
    static std::pair<QString, QList<RecordingSegment>> transcriptionResult(const QByteArray& body);
    /// Removes "**", parenthesised and bracketed parts and "...", shrinks
    /// double spaces once, trims.
    static QString cleanTranscriptText(const QString& text);
    /// "speaker_0" gives 1; anything without a whole number gives none.
    static std::optional<int> speakerFromLabel(const std::optional<QString>& label);
    /// The wait a 429 asks for: Retry-After seconds clamped to 0...60, or 60.
    static double rateLimitWait(const QByteArray& retryAfter);

private:
    struct RateLimited {
        double wait;
    };
    QCoro::Task<std::pair<QString, QList<RecordingSegment>>> attempt(const ElevenLabsBatchRequest& request,
                                                                     const QString& language,
                                                                     const HttpHeaders& headers, std::stop_token stop);

    HttpClient& m_http;
    std::function<HttpHeaders()> m_signedHeaders;
    CloudSpeechHosts m_hosts;
    RetrySleeper m_sleep;
};

} // namespace velm
