#pragma once

#include "shell/StatusMenuItem.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velm {

class HttpClient;
class UserDefaults;

/// A newer version the feed offers.
struct UpdateOffer {
    QString version;
    QString channel; ///< Empty for the stable channel.
    QUrl downloadPage;
    bool operator==(const UpdateOffer&) const = default;
};

/// The outcome of one check.
struct UpdateCheckResult {
    enum class Status { upToDate, updateAvailable, failed };
    Status status = Status::failed;
    std::optional<UpdateOffer> offer;
    QString failure; ///< Why the check failed, for the log and the user.
};

/// Looks for newer versions in the update feed. Linux users install updates
/// through their package source, so the checker only tells and offers to
/// open the download page; it never downloads or runs anything.
///
/// The feed is JSON: {"items": [{"version": "1.2.0", "channel": "beta",
/// "downloadPage": "https://..."}]}; an item without a channel is stable.
/// Requests carry "rollout_group" ("0" to "6"). Main thread only.
class UpdaterManager : public QObject {
    Q_OBJECT
public:
    static constexpr auto kIncludeBetaUpdatesKey = "includeBetaUpdates";
    static constexpr auto kUpdateFeedURLKey = "updateFeedURL";
    static constexpr qint64 kMaxFeedBytes = 1024 * 1024;

    using URLOpener = std::function<bool(const QUrl&)>;

    /// `machineText` is the stable text the rollout group is drawn from (the
    /// device identifier); `opener` opens pages (the desktop's browser when empty).
    UpdaterManager(HttpClient& http, UserDefaults& defaults, QString currentVersion, QString machineText,
                   URLOpener opener = {}, QObject* parent = nullptr);

    /// {"beta"} while "includeBetaUpdates" is on, else empty; read afresh.
    QSet<QString> allowedChannels() const;
    /// The rollout group of a text: its UTF-8 bytes summed, modulo 7.
    static int rolloutGroup(const QString& text);
    /// The feed address with the rollout group; empty when no feed is set.
    QUrl feedRequestURL() const;
    /// Whether "updateFeedURL" names a feed. Without one there is nothing to
    /// check: updates come from the package source.
    bool isFeedConfigured() const;

    /// Fetches the feed and picks the newest allowed version above ours.
    QCoro::Task<UpdateCheckResult> checkForUpdates();
    /// Reads a feed body; a malformed feed is a failure, never a throw.
    static UpdateCheckResult evaluateFeed(const QByteArray& body, const QVersionNumber& current,
                                          const QSet<QString>& channels);

    /// Opens the offer's download page; only https pages are opened.
    bool openDownloadPage(const UpdateOffer& offer) const;

    /// "Check for Updates..." for the tray menu; a new item on each call.
    /// None when no feed is set: the menu does not offer a check that can only fail.
    std::optional<StatusMenuItem> checkForUpdatesMenuItem() const;

    std::optional<UpdateOffer> lastOffer() const { return m_lastOffer; }

signals:
    void checkFinished(const velm::UpdateCheckResult& result);

private:
    HttpClient& m_http;
    UserDefaults& m_defaults;
    QString m_currentVersion;
    QString m_machineText;
    URLOpener m_opener;
    std::optional<UpdateOffer> m_lastOffer;
};

} // namespace velm
