#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

namespace velm {

class UserDefaults;

/// Where the cloud speech clients send their requests: settings, with the
/// vendors' public hosts as defaults, so tests and deployments can point
/// them elsewhere.
struct CloudSpeechHosts {
    QUrl openAIAudioBase = QUrl(QStringLiteral("https://api.openai.com/v1/audio/"));
    QUrl groqAudioBase = QUrl(QStringLiteral("https://api.groq.com/openai/v1/audio/"));
    /// The prefix of the API keys Groq issues.
    QString groqKeyPrefix = QStringLiteral("gsk");
    QUrl deepgramAPIBase = QUrl(QStringLiteral("https://api.deepgram.com"));
    QUrl deepgramRealtimeBase = QUrl(QStringLiteral("wss://api.deepgram.com"));
    QUrl elevenLabsRealtimeBase = QUrl(QStringLiteral("wss://api.elevenlabs.io"));
    /// The product's cloud API, which forwards ElevenLabs batch work.
    QUrl productAPIBase = QUrl(QStringLiteral("https://api.velmorandine.com"));
};

/// The default hosts, with the realtime streams' bases taken from the user
/// defaults "deepgramRealtimeBaseURL" and "elevenLabsRealtimeBaseURL" where
/// they hold a ws or wss address (a relay, or a loopback peer in tests).
CloudSpeechHosts cloudSpeechHostsFromDefaults(const UserDefaults& defaults);

/// `base` with `path` appended to its path.
QUrl appendPath(const QUrl& base, const QString& path);

using QueryItems = QList<std::pair<QString, QString>>;
/// `url` with these query items, names and values percent-encoded (a "+"
/// in a value stays a plus, not a space).
QUrl withQuery(QUrl url, const QueryItems& items);

} // namespace velm
