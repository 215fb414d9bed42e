#pragma once

#include "transcription/K4Errors.h"
#include "transcription/K4RegionConfig.h"
#include "util/http/HttpRequest.h"

#include <QCoroTask>
#include <QDateTime>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace velm {

class HttpClient;
class UserDefaults;

/// Hands out the regional inference key (the account, in the product).
class InferenceKeySource {
public:
    virtual ~InferenceKeySource() = default;
    /// The key for `region`; throws on failure. Main thread only.
    virtual QCoro::Task<QString> fetchInferenceKey(QString region) = 0;
};

/// The product's hosts this client talks to: settings, with placeholder
/// defaults, so tests and deployments can point them elsewhere.
struct K4CloudHosts {
    /// Base of the product's cloud API (serves "/v2/inference/regions").
    QUrl productAPIBaseURL = QUrl(QStringLiteral("https://api.velmorandine.com"));
    /// The built-in region's host; also the answer for unknown region ids.
    QString defaultRegionHost = QStringLiteral("https://use1.inference.velmorandine.com");

    /// The product API host of the catalogue's hosts setting, with the
    /// placeholder region host.
    static K4CloudHosts fromCatalogHosts();
};

/// What one voice transcription sends.
struct K4TranscriptionRequest {
    std::vector<float> samples; ///< 16 kHz mono; always given (sets time-out and attempt budget).
    QString language;
    QStringList vocabulary;
    bool sendsPrompt = false;
    bool enableAudioVocab = false;
    QString prompt;                         ///< Sent as "llm_prompt" only with `sendsPrompt`, even when empty.
    std::optional<QByteArray> encodedAudio; ///< The recorder's Ogg Opus stream, when it has one.
    bool silenceGate = false;
};

/// The client of the product's regional inference service: the region list
/// and its latency ranking, the forced host, language completion and voice
/// transcription. State lives in three user-defaults keys and the time of the
/// last successful probe. Main thread only; must outlive its calls.
///
/// Every host that receives the inference key must be an https URL (http
/// only on loopback); any other host is skipped as invalid.
class K4Cloud {
public:
    static inline const QString kRegionConfigKey = QStringLiteral("K4RegionConfig");
    static inline const QString kRankedRegionsKey = QStringLiteral("K4RankedRegions");
    static inline const QString kForcedHostKey = QStringLiteral("K4ForcedHost");
    static inline const QString kForcedRegionID = QStringLiteral("forced");
    static constexpr double kProbeTimeoutSeconds = 3.0;
    static constexpr qint64 kProbeIntervalSeconds = 4 * 60 * 60;

    K4Cloud(UserDefaults& defaults, HttpClient& http, InferenceKeySource& keys, K4CloudHosts hosts = {});

    /// Headers of the product API's requests (device id, platform, version).
    void setStandardHeaders(std::function<HttpHeaders()> headers) { m_standardHeaders = std::move(headers); }
    /// The clock the probe interval is measured on.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    /// The forced host is a developer setting: only builds with the developer
    /// tools honour it. Off until set: a stored host then forces nothing
    /// (it stays stored, for a developer build on the same machine).
    void setForcedHostHonoured(bool honoured) { m_forcedHostHonoured = honoured; }

    // Regions
    K4RegionConfig regionConfig() const;
    QCoro::Task<std::optional<K4RegionConfig>> fetchRegionConfig();
    /// The stored forced host; none where it is not honoured.
    std::optional<QString> forcedHost() const;
    /// Stores a trimmed host without trailing "/"; nothing or blank clears it.
    /// A host that is not an https URL (http only on loopback) is refused:
    /// returns false and changes nothing.
    bool setForcedHost(const std::optional<QString>& host);
    QList<K4KnownHost> knownHosts() const;
    QString host(const QString& regionID) const;
    QStringList orderedRegionIDs() const;
    QCoro::Task<void> probeRegionsIfNeeded();
    QCoro::Task<std::optional<double>> probeLatency(QString host);
    /// Pings the preferred region and starts a probe without waiting for it.
    /// Throws only on a transfer failure.
    QCoro::Task<bool> warmUp();

    /// Whether `host` may receive the inference key.
    static bool isAllowedHost(const QString& host);

    // Language completion
    QCoro::Task<QString> languageCompletion(QString prompt, std::optional<QString> system = std::nullopt,
                                            std::optional<int> maxTokens = std::nullopt);

    // Voice transcription
    QCoro::Task<K4TranscriptionResult> transcribe(K4TranscriptionRequest request);

private:
    /// host(regionID) + path when the host may receive the key; logs and
    /// gives none otherwise.
    std::optional<QUrl> regionURL(const QString& regionID, const QString& path, const QString& logPrefix) const;
    QCoro::Task<QByteArray> encodedAudio(const K4TranscriptionRequest& request);
    K4TranscriptionResult parseGenerateReply(const QByteArray& body, const QString& regionID, qint64 elapsedMs);

    UserDefaults& m_defaults;
    HttpClient& m_http;
    InferenceKeySource& m_keys;
    K4CloudHosts m_hosts;
    std::function<HttpHeaders()> m_standardHeaders;
    std::function<QDateTime()> m_now;
    std::optional<QDateTime> m_lastSuccessfulProbe;
    bool m_forcedHostHonoured = false;
};

} // namespace velm
