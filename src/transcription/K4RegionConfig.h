#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velm {

/// One region of the regional inference service.
struct K4Region {
    QString id;   ///< Short code such as "use1".
    QString host; ///< Base URL with scheme, no trailing "/".
    bool operator==(const K4Region&) const = default;
};

/// A region as the debug window offers it.
struct K4KnownHost {
    QString id;
    QString host;
    bool operator==(const K4KnownHost&) const = default;
};

/// The regions of the inference service, in the order the server sent them,
/// and the one to prefer when no ranking is known.
struct K4RegionConfig {
    using Region = K4Region;

    QList<Region> regions;
    QString defaultRegion; ///< JSON key "default".

    bool operator==(const K4RegionConfig&) const = default;

    /// The configuration used when nothing usable is cached.
    static K4RegionConfig builtIn(const QString& defaultRegionHost);

    /// Decodes {"regions": [{"id", "host"}], "default"}; every key required.
    /// Trailing "/" are removed from hosts.
    static std::optional<K4RegionConfig> fromJson(const QByteArray& json);
    QByteArray toJson() const;
};

/// The built-in region id.
inline constexpr auto kK4BuiltInRegionID = "use1";

} // namespace velm
