#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

namespace velm {

/// What the system's account service knows about the logged-in user.
struct UserCard {
    QString realName;
    std::optional<QString> email;
};

/// The user's own card. Main thread only.
class UserAccountCard {
public:
    virtual ~UserAccountCard() = default;
    /// None when there is no account service or it does not know the user.
    virtual QCoro::Task<std::optional<UserCard>> ownCard() = 0;
    /// The full name from the password database; none when it has none.
    virtual std::optional<QString> directoryFullName() const = 0;
    virtual QString loginName() const = 0;
};

} // namespace velm
