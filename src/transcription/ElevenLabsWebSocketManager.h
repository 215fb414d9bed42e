#pragma once

#include "transcription/BaseWebSocketManager.h"
#include "transcription/CloudSpeechHosts.h"

namespace velm {

/// ElevenLabs' realtime stream: JSON messages, base64 PCM16 chunks of
/// exactly 3200 bytes (100 ms), readiness on "session_started", commits,
/// and server errors sorted into terminal, transient and non-fatal ones.
class ElevenLabsWebSocketManager : public BaseWebSocketManager {
    Q_OBJECT
public:
    static constexpr qsizetype kChunkBytes = 3200;

    explicit ElevenLabsWebSocketManager(CloudSpeechHosts hosts = {}, QObject* parent = nullptr);

    /// Called with the error type and detail when the server ends the session for good.
    std::function<void(const QString& type, const QString& detail)> onTerminalServerError;

    void openSession(const QString& token, const QString& modelID, const std::optional<QString>& language,
                     bool voiceActivityCommits);
    /// The URL openSession connects to. It carries the single-use token, so it is never logged.
    QUrl sessionURL(const QString& token, const QString& modelID, const std::optional<QString>& language,
                    bool voiceActivityCommits) const;
    /// Sends the accumulated remainder and a commit message; only while connected.
    void commit();
    void closeSession() override;

    std::optional<RealtimeTranscript> parseResponse(const QByteArray& message) override;
    qsizetype accumulatedBytes() const { return m_accumulation.size(); }

    enum class ErrorClass { terminal, transient, nonFatal, none };
    static ErrorClass errorClass(const QString& messageType);

protected:
    QString providerName() const override { return QStringLiteral("ElevenLabs"); }
    bool handleMessage(const QByteArray& message) override;
    void handleConnected() override {}
    void handleUnexpectedDisconnect(const QString& reason, quint16 code) override;
    void handleError(const QString& error) override;
    void sendData(const QByteArray& chunk) override;
    void sendLive(const QByteArray& chunk) override;

private:
    void accumulateAndSend(const QByteArray& bytes);
    void sendChunkData(const QByteArray& chunk);
    void moveAccumulatedAudioToReplayBuffer();
    void handleServerError(const QString& type, const QJsonObject& message);

    CloudSpeechHosts m_hosts;
    QByteArray m_accumulation; ///< Below 3200 bytes between calls.
};

} // namespace velm
