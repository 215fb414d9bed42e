/*
 * Asks a configured JSON feed for versions above the running one and keeps the newest allowed
 * offer. checkForUpdates() is the main path: it tests the setting, sends the request built by
 * feedRequestURL(), hands the body to evaluateFeed(), then stores the offer, emits checkFinished
 * and returns the result. The feed address and the beta choice are read from the defaults on each
 * use, so a change applies to the next check. A result starts as failed and leaves that state only
 * once a feed body has been read.
 */
#include "shell/UpdaterManager.h"

#include "util/Logger.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"
#include "util/http/HttpError.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace velm {

UpdaterManager::UpdaterManager(HttpClient& http, UserDefaults& defaults, QString currentVersion, QString machineText,
                               URLOpener opener, QObject* parent)
    : QObject(parent), m_http(http), m_defaults(defaults), m_currentVersion(std::move(currentVersion)),
      m_machineText(std::move(machineText)), m_opener(std::move(opener))
{
    if (!m_opener)
        m_opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

QSet<QString> UpdaterManager::allowedChannels() const
{
    if (m_defaults.boolValue(QString::fromLatin1(kIncludeBetaUpdatesKey)))
        return {QStringLiteral("beta")};
    return {};
}

int UpdaterManager::rolloutGroup(const QString& text)
{
    // The cast through uchar keeps bytes of 0x80 and above positive where char is signed. For "ab"
    // the sum is 97 + 98 = 195, and 195 % 7 gives group 6; an empty text gives 0.
    quint64 sum = 0;
    for (char byte : text.toUtf8())
        sum += quint64(uchar(byte));
    return int(sum % 7);
}

bool UpdaterManager::isFeedConfigured() const
{
    // Strict parsing, a scheme and a host are all required, so blank text, a bare path or a local
    // file address without a host counts as no feed.
    const QUrl url(m_defaults.stringValue(QString::fromLatin1(kUpdateFeedURLKey)).trimmed(), QUrl::StrictMode);
    return url.isValid() && !url.isRelative() && !url.host().isEmpty();
}

QUrl UpdaterManager::feedRequestURL() const
{
    if (!isFeedConfigured())
        return {};
    QUrl url(m_defaults.stringValue(QString::fromLatin1(kUpdateFeedURLKey)).trimmed());
    QUrlQuery query(url);
    // Drops a group already present in the configured address, so the request carries exactly one;
    // other query items stay.
    query.removeAllQueryItems(QStringLiteral("rollout_group"));
    query.addQueryItem(QStringLiteral("rollout_group"), QString::number(rolloutGroup(m_machineText)));
    url.setQuery(query);
    return url;
}

UpdateCheckResult UpdaterManager::evaluateFeed(const QByteArray& body, const QVersionNumber& current,
                                               const QSet<QString>& channels)
{
    UpdateCheckResult result;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        !document.object().value(QStringLiteral("items")).isArray()) {
        result.failure = QStringLiteral("The update feed could not be read");
        return result;
    }
    std::optional<QVersionNumber> best;
    for (const QJsonValue& value : document.object().value(QStringLiteral("items")).toArray()) {
        const QJsonObject item = value.toObject();
        const QString versionText = item.value(QStringLiteral("version")).toString();
        const QVersionNumber version = QVersionNumber::fromString(versionText);
        const QString channel = item.value(QStringLiteral("channel")).toString();
        const QUrl page(item.value(QStringLiteral("downloadPage")).toString(), QUrl::StrictMode);
        // Items we cannot compare or could not safely open are passed over.
        if (version.isNull() || !page.isValid() || page.scheme() != QLatin1String("https") || page.host().isEmpty())
            continue;
        // An item without a channel passes for everyone; a named one must be in the set. Allowing
        // "beta" therefore adds to the stable items and does not replace them.
        if (!channel.isEmpty() && !channels.contains(channel))
            continue;
        // Versions compare by number, so 1.10.0 beats 1.9.0, and feed order does not decide. With
        // 1.1.0 running and 1.2.0 (stable) and 1.3.0 (beta) in the feed, an empty channel set
        // offers 1.2.0 and {"beta"} offers 1.3.0. Of two equal versions the first stays.
        if (version <= current || (best && version <= *best))
            continue;
        best = version;
        result.offer = UpdateOffer{versionText, channel, page};
    }
    result.status = result.offer ? UpdateCheckResult::Status::updateAvailable : UpdateCheckResult::Status::upToDate;
    return result;
}

QCoro::Task<UpdateCheckResult> UpdaterManager::checkForUpdates()
{
    UpdateCheckResult result;
    // This early return neither emits checkFinished nor touches the last offer; only the awaiting
    // caller learns of it.
    if (!isFeedConfigured()) {
        result.failure = QStringLiteral("No update feed is set; updates come from your package source");
        co_return result;
    }
    HttpRequest request;
    request.url = feedRequestURL();
    request.timeoutSeconds = 30;
    request.maxResponseBytes = kMaxFeedBytes;
    request.setHeader("Accept", "application/json");
    try {
        const HttpResponse response = co_await m_http.send(request);
        if (response.isSuccess()) {
            result = evaluateFeed(response.body, QVersionNumber::fromString(m_currentVersion), allowedChannels());
        } else {
            result.failure = QStringLiteral("The update feed answered with status %1").arg(response.status);
        }
    } catch (const HttpError& error) {
        result.failure = error.localizedDescription();
    }
    if (result.status == UpdateCheckResult::Status::failed)
        logErrorMessage(QStringLiteral("Update check failed: ") + result.failure);
    // Stored before the signal, so a slot that calls lastOffer() sees this check's outcome. A
    // failed check, or one that finds nothing newer, clears an earlier offer.
    m_lastOffer = result.offer;
    emit checkFinished(result);
    co_return result;
}

bool UpdaterManager::openDownloadPage(const UpdateOffer& offer) const
{
    // evaluateFeed() already passes over other schemes, but an offer can be built by any caller,
    // so the scheme is tested again before the opener runs.
    if (offer.downloadPage.scheme() != QLatin1String("https"))
        return false;
    return m_opener(offer.downloadPage);
}

std::optional<StatusMenuItem> UpdaterManager::checkForUpdatesMenuItem() const
{
    if (!isFeedConfigured())
        return std::nullopt;
    StatusMenuItem item;
    item.identifier = QStringLiteral("status.menu.checkForUpdates");
    item.title = QCoreApplication::translate("menu.application.commands", "Check for Updates...",
                                             "Checks for a newer app version.");
    item.action = StatusMenuAction::checkForUpdates;
    return item;
}

} // namespace velm
