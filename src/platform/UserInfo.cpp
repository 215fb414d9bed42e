/*
 * Builds the user record in two layers: system fields at once, then contact fields once the
 * account service has answered.
 */
#include "platform/UserInfo.h"

#include "platform/UserAccountCard.h"

#include <QLocale>
#include <QTimeZone>

namespace velm {

UserInfo UserInfo::withSystemFields(const UserAccountCard& account)
{
    UserInfo info;
    info.localeID = QLocale().name();
    info.timeZoneID = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    info.loginName = account.loginName();
    return info;
}

QCoro::Task<UserInfo> UserInfo::currentInfo(UserAccountCard& account)
{
    UserInfo info = withSystemFields(account);
    if (auto card = co_await account.ownCard()) {
        if (!card->realName.isEmpty())
            info.fullName = card->realName;
        info.email = card->email;
    }
    // A missing card or an empty realName leads here; value_or turns a missing directory name into
    // an empty string.
    if (!info.fullName || info.fullName->isEmpty())
        info.fullName = account.directoryFullName().value_or(QString());
    co_return info;
}

} // namespace velm
