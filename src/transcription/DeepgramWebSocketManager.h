#pragma once

#include "transcription/BaseWebSocketManager.h"
#include "transcription/CloudSpeechHosts.h"

#include <QStringList>

namespace velm {

/// Deepgram's realtime stream: linear16 at 16 kHz, interim and final
/// results with speakers, "CloseStream" at the end. Object's thread only
/// (audio: any thread, through the base).
class DeepgramWebSocketManager : public BaseWebSocketManager {
    Q_OBJECT
public:
    static constexpr int kMaxKeywords = 200;
    static constexpr int kMaxKeywordCost = 6000;

    explicit DeepgramWebSocketManager(CloudSpeechHosts hosts = {}, QObject* parent = nullptr);

    void openSession(const QString& apiKey, const QString& language, const QStringList& keywords, bool diarize,
                     int speakerOffset, int channels, const QString& model);
    void closeSession() override;

    /// The request openSession connects with (the key in a header, never in the URL).
    QNetworkRequest sessionRequest(const QString& apiKey, const QString& language, const QStringList& keywords,
                                   bool diarize, int channels, const QString& model) const;
    /// The leading terms whose encoded sizes fit the URL limit.
    static QStringList cappedKeywords(const QStringList& keywords);

    int speakerOffset() const { return m_speakerOffset; }
    std::optional<RealtimeTranscript> parseResponse(const QByteArray& message) override;

protected:
    QString providerName() const override { return QStringLiteral("Deepgram"); }

private:
    CloudSpeechHosts m_hosts;
    int m_speakerOffset = 0;
};

} // namespace velm
