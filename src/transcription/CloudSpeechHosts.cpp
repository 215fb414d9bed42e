/*
 * Works out the service addresses for cloud speech: stored overrides replace the realtime defaults
 * only if they pass a check, and two helpers extend an address with a path and a query.
 */
#include "transcription/CloudSpeechHosts.h"

#include "util/UserDefaults.h"

#include <QStringList>

namespace velm {

namespace {

/// A realtime stream's base from `key`, or `fallback` when the key holds no
/// WebSocket address.
QUrl socketBase(const UserDefaults& defaults, const char* key, const QUrl& fallback)
{
    const QUrl url(defaults.stringValue(QString::fromLatin1(key)).trimmed(), QUrl::StrictMode);
    const bool socketScheme = url.scheme() == u"ws" || url.scheme() == u"wss";
    // An unset, malformed or hostless value falls back, and so does an https address.
    return url.isValid() && socketScheme && !url.host().isEmpty() ? url : fallback;
}

} // namespace

CloudSpeechHosts cloudSpeechHostsFromDefaults(const UserDefaults& defaults)
{
    CloudSpeechHosts hosts;
    hosts.deepgramRealtimeBase = socketBase(defaults, "deepgramRealtimeBaseURL", hosts.deepgramRealtimeBase);
    hosts.elevenLabsRealtimeBase = socketBase(defaults, "elevenLabsRealtimeBaseURL", hosts.elevenLabsRealtimeBase);
    return hosts;
}

QUrl appendPath(const QUrl& base, const QString& path)
{
    QUrl url = base;
    QString basePath = url.path();
    // Avoids a doubled slash: "/v1/" and "/listen" give "/v1/listen". None is inserted, so "/v1"
    // and "listen" give "/v1listen".
    if (basePath.endsWith(QLatin1Char('/')) && path.startsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    return url;
}

QUrl withQuery(QUrl url, const QueryItems& items)
{
    QStringList pieces;
    // Encoding each part separately keeps "&" and "=" inside values from splitting items: "a+b c"
    // becomes "a%2Bb%20c".
    for (const auto& [name, value] : items)
        pieces.append(QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value)));
    url.setQuery(pieces.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

} // namespace velm
