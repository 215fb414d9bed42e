/*
 * Keeps only a reference to the account, so each info() call awaits a new reading.
 */
#include "app/AccountUserInfo.h"

#include "platform/UserAccountCard.h"

namespace velm {

AccountUserInfo::AccountUserInfo(UserAccountCard& account) : m_account(account) {}

QCoro::Task<UserInfo> AccountUserInfo::info()
{
    auto reading = UserInfo::currentInfo(m_account);
    const UserInfo user = co_await std::move(reading);
    co_return user;
}

} // namespace velm
