#pragma once

#include "util/http/NetworkAccess.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkReply;

namespace velm {

class UserDefaults;

/// Fetches the favicon of a website from the favicon service whose address
/// the user defaults hold ("faviconServiceURL": an https address of the
/// service's favicon endpoint). Without one nothing is fetched. The domain
/// is percent-encoded into the query ("domain" and "sz=64"); an answer
/// counts only when it is a 2xx image body under 256 KB of at most 512 ×
/// 512 pixels. Main thread only.
class FaviconFetcher : public QObject {
    Q_OBJECT
public:
    static constexpr auto kServiceURLKey = "faviconServiceURL";
    static constexpr qint64 kMaxBodyBytes = 256 * 1024;
    static constexpr int kMaxEdge = 512;
    static constexpr int kRequestedSize = 64;

    /// `defaults` null: the service address is `serviceURL` as set.
    explicit FaviconFetcher(UserDefaults* defaults, QObject* parent = nullptr);
    ~FaviconFetcher() override;

    /// The address set in the defaults (or by setServiceURL); empty: none.
    QUrl serviceURL() const;
    void setServiceURL(const QUrl& url) { m_serviceURL = url; }
    /// Loopback peers in tests speak plain HTTP; the running application asks for HTTPS.
    void setAllowsPlainHttp(bool allows) { m_allowsPlainHttp = allows; }

    /// The request's address for `domain`; none without a usable service
    /// address or with an empty domain.
    std::optional<QUrl> requestURL(const QString& domain) const;

    /// Starts a fetch; `done` gets the image, or a null image for anything
    /// that is not a favicon. The returned reply belongs to `context`:
    /// destroying the context aborts the fetch and `done` is never called.
    /// Null when nothing is fetched (then `done` is not called either).
    QNetworkReply* fetch(const QString& domain, QObject* context, std::function<void(QImage)> done);

    /// The image of a finished answer under the limits; null otherwise.
    static QImage decode(int status, const QString& contentType, const QByteArray& body);

private:
    UserDefaults* m_defaults;
    QUrl m_serviceURL;
    bool m_allowsPlainHttp = false;
    OnDemandNetworkAccessManager m_network; ///< made at the first icon fetched
};

} // namespace velm
