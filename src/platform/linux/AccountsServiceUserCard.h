#pragma once

#include "platform/UserAccountCard.h"

#include <QDBusConnection>

namespace velm {

/// The user's record in AccountsService (org.freedesktop.Accounts on the
/// system bus) and the password database's full name (the GECOS field).
class AccountsServiceUserCard final : public UserAccountCard {
public:
    explicit AccountsServiceUserCard(QDBusConnection bus = QDBusConnection::systemBus());

    QCoro::Task<std::optional<UserCard>> ownCard() override;
    std::optional<QString> directoryFullName() const override;
    QString loginName() const override;

    /// The full name in a GECOS field: the text before the first comma.
    static QString fullNameFromGecos(const QByteArray& gecos);

private:
    QDBusConnection m_bus;
};

} // namespace velm
