#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

namespace velm {

class UserAccountCard;

/// Who the user is, for the user section of language-model prompts.
struct UserInfo {
    std::optional<QString> fullName; ///< Always set by currentInfo(), possibly empty.
    std::optional<QString> givenName;
    std::optional<QString> familyName;
    std::optional<QString> email;
    std::optional<QString> phone;
    QString localeID;   ///< For example en_US.
    QString timeZoneID; ///< For example Europe/Berlin.
    QString loginName;

    /// The contact fields absent; locale, time zone and login name of now.
    static UserInfo withSystemFields(const UserAccountCard& account);

    /// Reads everything afresh: the account service's card, then the password
    /// database's full name when the card gives none. Main thread only.
    static QCoro::Task<UserInfo> currentInfo(UserAccountCard& account);
};

} // namespace velm
