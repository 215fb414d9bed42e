/*
 * Builds a favicon request for a domain, sends it and hands the checked, decoded image to a
 * callback. requestURL() joins the configured service address with the domain; fetch() sends the
 * result and passes the reply's status, type and body to decode(). A null reply means that nothing
 * was sent and the callback will not run; a null image means that the answer was not usable.
 */
#include "ui/activation/FaviconFetcher.h"

#include "util/UserDefaults.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>

namespace velm {

FaviconFetcher::FaviconFetcher(UserDefaults* defaults, QObject* parent) : QObject(parent), m_defaults(defaults) {}

FaviconFetcher::~FaviconFetcher() = default;

// A stored address that is not blank wins even if it does not parse; requestURL() then refuses it
// and does not fall back to m_serviceURL.
QUrl FaviconFetcher::serviceURL() const
{
    if (m_defaults) {
        const QString stored = m_defaults->stringValue(QString::fromLatin1(kServiceURLKey)).trimmed();
        if (!stored.isEmpty())
            return QUrl(stored, QUrl::StrictMode);
    }
    return m_serviceURL;
}

std::optional<QUrl> FaviconFetcher::requestURL(const QString& domain) const
{
    QUrl url = serviceURL();
    if (domain.isEmpty() || !url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && !(m_allowsPlainHttp && scheme == QLatin1String("http")))
        return std::nullopt;
    // The domain is the user's text: encoded as one query value, it cannot
    // add keys or reach another path.
    QUrlQuery query(url);
    // Values for these two keys in the configured address are replaced; its other query items are
    // kept.
    query.removeAllQueryItems(QStringLiteral("domain"));
    query.removeAllQueryItems(QStringLiteral("sz"));
    // Encoding first keeps separators inside the value: "a&sz=1" becomes "a%26sz%3D1" and adds no
    // second sz.
    query.addQueryItem(QStringLiteral("domain"), QString::fromLatin1(QUrl::toPercentEncoding(domain)));
    query.addQueryItem(QStringLiteral("sz"), QString::number(kRequestedSize));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QNetworkReply* FaviconFetcher::fetch(const QString& domain, QObject* context, std::function<void(QImage)> done)
{
    const std::optional<QUrl> url = requestURL(domain);
    if (!url || !context)
        return nullptr;
    QNetworkRequest request(*url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(15000);
    QNetworkReply* reply = m_network->get(request);
    // The context owns the reply, so destroying it ends the request and drops the handlers below.
    reply->setParent(context);
    // A body past the limit is not read to its end.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // The total is -1 when the server states no length, so the bytes received are checked as
        // well.
        if (received > kMaxBodyBytes || total > kMaxBodyBytes) {
            // Marked before abort(), which emits finished() at once; the handler below needs the
            // mark to tell this case from a fetch its view gave up.
            reply->setProperty("velmTooLarge", true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            // A fetch abandoned by its view reports nothing; an oversized one is no favicon.
            if (reply->error() != QNetworkReply::OperationCanceledError || reply->property("velmTooLarge").toBool())
                done(QImage());
            return;
        }
        // One byte past the limit is read so that decode() recognises a longer body by its size
        // and does not decode a truncated one.
        const QByteArray body = reply->read(kMaxBodyBytes + 1);
        done(decode(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                    reply->header(QNetworkRequest::ContentTypeHeader).toString(), body));
    });
    return reply;
}

QImage FaviconFetcher::decode(int status, const QString& contentType, const QByteArray& body)
{
    if (status < 200 || status > 299 || body.isEmpty() || body.size() >= kMaxBodyBytes)
        return {};
    if (!contentType.trimmed().startsWith(QLatin1String("image/"), Qt::CaseInsensitive))
        return {};
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(8);
    // The size comes from the image header, before any pixels are decoded; a format that reports
    // none is refused. The decoded image is measured again because it may differ from its header.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxEdge || size.height() > kMaxEdge)
        return {};
    QImage image = reader.read();
    if (image.isNull() || image.width() > kMaxEdge || image.height() > kMaxEdge)
        return {};
    return image;
}

} // namespace velm
