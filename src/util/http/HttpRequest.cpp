/*
 * Finds and replaces headers by case-insensitive name in an ordered list, and decodes response
 * bodies.
 */
#include "util/http/HttpRequest.h"

#include <QStringDecoder>

namespace velm {

QByteArray httpHeaderValue(const HttpHeaders& headers, const QByteArray& name)
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value)
{
    // All matches go before the append, so one entry of this name remains, at the end of the list.
    headers.removeIf([&](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

QString HttpResponse::bodyText() const
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    // An empty body decodes without error and gives empty text, not this phrase.
    if (decoder.hasError())
        return QStringLiteral("No response body");
    return text;
}

} // namespace velm
