#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

class APIManager;
class HttpClient;

/// Descriptions of other applications, keyed by the catalogues' (macOS)
/// bundle identifiers, from a built-in list, a cache file and the product's
/// API. Nothing is kept in memory between calls. Main thread (the request is
/// formed by the API client).
class AppInfoManager {
public:
    struct AppInfo {
        QString name;
        QString category;
        QString shortDescription;
        QString textInputFormat;
        qint64 version = 0;

        static std::optional<AppInfo> fromJson(const QJsonValue& value);
        QJsonObject toJson() const;
        friend bool operator==(const AppInfo&, const AppInfo&) = default;
    };
    using Apps = QMap<QString, AppInfo>;

    struct AppInfoCache {
        Apps apps;
        std::optional<QDateTime> lastUpdated;
        std::optional<qint64> cacheVersion;

        static std::optional<AppInfoCache> fromJson(const QJsonValue& value, QString* reason = nullptr);
        QJsonObject toJson() const;
    };

    static constexpr auto kCacheFileName = "app_info_cache.json";
    static constexpr auto kBundledResource = ":/velmorandine/bundled_app_info.json";

    /// `cacheFolder` is the Application Support folder; `bundledPath` the
    /// built-in list (the resource by default).
    AppInfoManager(APIManager& api, HttpClient& http, QString cacheFolder,
                   QString bundledPath = QString::fromLatin1(kBundledResource));

    QCoro::Task<std::optional<AppInfo>> appInfo(QString bundleIdentifier);
    /// Entries under lower-cased identifiers; none when nothing was found.
    QCoro::Task<std::optional<Apps>> appInfos(QStringList bundleIdentifiers);
    /// The entry of a running Linux application, through the identity table;
    /// none for an application the table does not know.
    QCoro::Task<std::optional<AppInfo>> appInfoForApplication(QString desktopFileId, QString windowClass);
    /// Every locally known application: the cache with the built-in list over it.
    Apps loadMergedApps() const;

    std::optional<AppInfoCache> loadCache() const;
    std::optional<AppInfoCache> loadBundledCache() const;
    QString cacheFilePath() const;

private:
    QCoro::Task<std::optional<Apps>> fetchAppInfos(QStringList identifiers);
    void updateCache(const Apps& fetched) const;

    APIManager& m_api;
    HttpClient& m_http;
    QString m_cacheFolder;
    QString m_bundledPath;
};

} // namespace velm
