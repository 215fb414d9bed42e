/*
 * Turns the machine id, or a saved random UUID when that id is unusable, into one upper-case UUID
 * text. Both routes pass through the same version-5 step, so the text handed out differs from the
 * saved fallback. The result is computed once per object, and later calls return the kept copy.
 */
#include "shell/DeviceIdentifier.h"

#include "util/Logger.h"
#include "util/UserDefaults.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>

namespace velm {

namespace {
/// Our application id: the key of the machine-id derivation. Changing it
/// changes every device identifier.
const QUuid kApplicationId{QStringLiteral("8e3b7f1c-52a4-4d0b-9c6e-1f2a7d4b5c90")};
} // namespace

DeviceIdentifier::DeviceIdentifier(UserDefaults& defaults, QString machineIdPath)
    : m_defaults(defaults), m_machineIdPath(std::move(machineIdPath))
{
}

QString DeviceIdentifier::vendorIdentifier()
{
    // Concurrent first callers wait here until m_identifier is written, which lets the return
    // below read it without a lock.
    std::call_once(m_once, [this] {
        QUuid base;
        if (auto machine = applicationSpecificMachineId(m_machineIdPath)) {
            base = *machine;
        } else {
            logDebug(QStringLiteral("Could not get Device UUID, falling back to generated"));
            base = fallbackDeviceUUID();
        }
        m_identifier = uuidText(nameBasedUUID(kVendorNamespace, base));
    });
    return m_identifier;
}

std::optional<QUuid> DeviceIdentifier::applicationSpecificMachineId(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.read(64).trimmed();
    const QByteArray machine = QByteArray::fromHex(text);
    // fromHex skips characters that are not hex digits, so 31 digits and one stray character still
    // decode to 16 bytes; only the comparison with toHex rejects them.
    if (text.size() != 32 || machine.size() != 16 || machine.toHex() != text.toLower() ||
        machine == QByteArray(16, '\0'))
        return std::nullopt;
    // The second argument is the HMAC key: the machine id is the key and the application id the
    // message.
    QByteArray digest =
        QMessageAuthenticationCode::hash(kApplicationId.toRfc4122(), machine, QCryptographicHash::Sha256).left(16);
    // Shaped as a random (version 4) UUID, as systemd shapes its app-specific ids.
    digest[6] = char((uchar(digest[6]) & 0x0F) | 0x40);
    // Sets the top two bits to the RFC 4122 variant, binary 10: 0xFF becomes 0xBF.
    digest[8] = char((uchar(digest[8]) & 0x3F) | 0x80);
    return QUuid::fromRfc4122(digest);
}

QUuid DeviceIdentifier::nameBasedUUID(const QUuid& nameSpace, const QUuid& name)
{
    QByteArray digest =
        QCryptographicHash::hash(nameSpace.toRfc4122() + name.toRfc4122(), QCryptographicHash::Sha1).left(16);
    // The high nibble carries the version, here 5: 0xAB becomes 0x5B.
    digest[6] = char((uchar(digest[6]) & 0x0F) | 0x50);
    digest[8] = char((uchar(digest[8]) & 0x3F) | 0x80);
    return QUuid::fromRfc4122(digest);
}

QString DeviceIdentifier::uuidText(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QUuid DeviceIdentifier::fallbackDeviceUUID()
{
    const QString key = QString::fromLatin1(kFallbackDeviceIdentifierKey);
    const QUuid stored = QUuid::fromString(m_defaults.stringValue(key));
    // Text that does not parse gives a null UUID and is replaced by a fresh one, saved so that
    // later runs find it.
    if (!stored.isNull())
        return stored;
    const QUuid fresh = QUuid::createUuid();
    m_defaults.setValue(key, uuidText(fresh));
    return fresh;
}

} // namespace velm
