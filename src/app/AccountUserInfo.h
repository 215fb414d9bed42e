#pragma once

#include "processing/PromptContextSources.h"

namespace velm {

class UserAccountCard;

/// The user's details for prompts, read afresh from the account card at
/// each dictation. Main thread only.
class AccountUserInfo final : public UserInfoSource {
public:
    /// `account` must outlive this source.
    explicit AccountUserInfo(UserAccountCard& account);
    QCoro::Task<UserInfo> info() override;

private:
    UserAccountCard& m_account;
};

} // namespace velm
