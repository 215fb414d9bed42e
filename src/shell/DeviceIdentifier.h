#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <mutex>
#include <optional>

namespace velm {

class UserDefaults;

/// A stable identifier of this machine for the product's services. It is
/// derived from /etc/machine-id as an application-specific id (HMAC-SHA256
/// keyed by the machine id over our own application id, as systemd derives
/// its app-specific ids), so the raw machine id never leaves the machine;
/// then a name-based (version 5) UUID of that is taken, upper-case text.
/// Without a readable machine id, a random UUID kept in the user defaults
/// under "fallbackDeviceIdentifier" takes its place.
class DeviceIdentifier {
public:
    static constexpr auto kFallbackDeviceIdentifierKey = "fallbackDeviceIdentifier";
    /// RFC 4122's name space for domain names.
    static inline const QUuid kVendorNamespace{QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8")};

    explicit DeviceIdentifier(UserDefaults& defaults, QString machineIdPath = QStringLiteral("/etc/machine-id"));

    /// Computed on the first call and kept. Any thread; never fails.
    QString vendorIdentifier();

    /// The application-specific id of the machine id in `path`; none when the
    /// file does not hold a 128-bit id in hexadecimal.
    static std::optional<QUuid> applicationSpecificMachineId(const QString& path);
    /// Version-5 UUID of `name`'s 16 raw bytes in `nameSpace`.
    static QUuid nameBasedUUID(const QUuid& nameSpace, const QUuid& name);
    /// Upper-case 8-4-4-4-12 text.
    static QString uuidText(const QUuid& uuid);

private:
    QUuid fallbackDeviceUUID();

    UserDefaults& m_defaults;
    QString m_machineIdPath;
    std::once_flag m_once;
    QString m_identifier;
};

} // namespace velm
