#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

namespace velm {

/// One published release of a manifest-managed local model. Only `revision`
/// orders releases; `version` is a label.
struct OfflineModelRelease {
    QString version;
    qint64 revision = 0;
    QUrl url;
    std::optional<qint64> bytes;
    std::optional<QString> sha256;

    bool operator==(const OfflineModelRelease&) const = default;

    /// A positive revision, a positive byte count and a 64-digit lower-case
    /// hexadecimal digest.
    bool isComplete() const;
    /// Scheme exactly "https" and host exactly `modelHost`.
    bool hasTrustedURL(const QString& modelHost) const;

    /// Throws a decoding error for a missing or mistyped required key.
    static OfflineModelRelease fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

/// Which release of a managed model is installed.
struct InstalledOfflineModelRelease {
    QString version;
    qint64 revision = 0;

    bool operator==(const InstalledOfflineModelRelease&) const = default;
};

/// The manifest the model host serves, one stable release per model id.
struct OfflineModelManifest {
    qint64 schemaVersion = 0;
    QDateTime generatedAt;
    QMap<QString, OfflineModelRelease> models; ///< model id → its "stable" release

    bool operator==(const OfflineModelManifest&) const = default;

    /// The served form: "generatedAt" as an ISO 8601 text without fractional
    /// seconds. Throws a decoding error when any part fails.
    static OfflineModelManifest fromServedJson(const QByteArray& body);
    /// The cached form: "generatedAt" as seconds since 2001-01-01 UTC.
    static OfflineModelManifest fromCachedJson(const QJsonObject& object);
    QJsonObject toCachedJson() const;
};

/// The content of model-manifest.json.
struct CachedOfflineModelManifest {
    OfflineModelManifest manifest;
    std::optional<QString> eTag;
    QDateTime cachedAt;

    bool operator==(const CachedOfflineModelManifest&) const = default;
};

/// The error a malformed file or body decodes to.
[[noreturn]] void throwDecodingError(const QString& detail);

} // namespace velm
