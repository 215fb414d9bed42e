#include "transcription/CloudSpeechHosts.h"

#include <QStringList>

namespace velm {

QUrl appendPath(const QUrl& base, const QString& path)
{
    QUrl url = base;
    QString basePath = url.path();
    if (basePath.endsWith(QLatin1Char('/')) && path.startsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    return url;
}

QUrl withQuery(QUrl url, const QueryItems& items)
{
    QStringList pieces;
    for (const auto& [name, value] : items)
        pieces.append(QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value)));
    url.setQuery(pieces.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

} // namespace velm
