/*
 * Reads the current user's name and email from AccountsService over D-Bus, and the full name and
 * login name from the password database. The D-Bus path is a coroutine of two calls, the second
 * using the object path the first returned; the password lookups are synchronous and do not touch
 * the bus.
 */
#include "platform/linux/AccountsServiceUserCard.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QVariantMap>

#include <QCoroDBusPendingCall>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace velm {

namespace {
const QString kAccountsService = QStringLiteral("org.freedesktop.Accounts");

// The pointers in the returned entry point into `buffer`, so the caller must keep the buffer alive
// and unchanged while it uses them.
std::optional<passwd> passwordEntry(std::vector<char>& buffer)
{
    passwd entry{};
    passwd* found = nullptr;
    buffer.resize(16384);
    // getpwuid_r returns 0 for an unknown user as well and then leaves `found` null, so both are
    // checked.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return entry;
}
} // namespace

AccountsServiceUserCard::AccountsServiceUserCard(QDBusConnection bus) : m_bus(std::move(bus)) {}

QCoro::Task<std::optional<UserCard>> AccountsServiceUserCard::ownCard()
{
    if (!m_bus.isConnected())
        co_return std::nullopt;
    QDBusMessage find = QDBusMessage::createMethodCall(kAccountsService, QStringLiteral("/org/freedesktop/Accounts"),
                                                       kAccountsService, QStringLiteral("FindUserById"));
    // The Qt type decides the D-Bus signature: FindUserById takes a signed 64-bit number, and a
    // plain uid_t would go out as another type.
    find << qint64(getuid());
    QDBusPendingReply<QDBusObjectPath> path = co_await m_bus.asyncCall(find);
    if (path.isError())
        co_return std::nullopt;
    QDBusMessage getAll =
        QDBusMessage::createMethodCall(kAccountsService, path.value().path(),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    getAll << QStringLiteral("org.freedesktop.Accounts.User");
    QDBusPendingReply<QVariantMap> properties = co_await m_bus.asyncCall(getAll);
    if (properties.isError())
        co_return std::nullopt;
    UserCard card;
    card.realName = properties.value().value(QStringLiteral("RealName")).toString();
    const QString email = properties.value().value(QStringLiteral("Email")).toString();
    // An empty address leaves `email` unset, so callers need not tell "" from none.
    if (!email.isEmpty())
        card.email = email;
    co_return card;
}

QString AccountsServiceUserCard::fullNameFromGecos(const QByteArray& gecos)
{
    // "Ann Lee,Room 4,," gives "Ann Lee"; without a comma the whole field is the name.
    return QString::fromUtf8(gecos.left(gecos.indexOf(',') < 0 ? gecos.size() : gecos.indexOf(',')));
}

std::optional<QString> AccountsServiceUserCard::directoryFullName() const
{
    std::vector<char> buffer;
    const auto entry = passwordEntry(buffer);
    if (!entry || !entry->pw_gecos)
        return std::nullopt;
    return fullNameFromGecos(QByteArray(entry->pw_gecos));
}

QString AccountsServiceUserCard::loginName() const
{
    std::vector<char> buffer;
    const auto entry = passwordEntry(buffer);
    if (entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace velm
