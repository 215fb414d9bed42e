/*
 * Hands back account details from public fields, with no lookup behind them.
 */
#pragma once

#include "platform/UserAccountCard.h"

namespace velm {

class ScriptedUserAccountCard final : public UserAccountCard {
public:
    std::optional<UserCard> card;
    std::optional<QString> directoryName;
    QString login = QStringLiteral("tester");

    // The member is copied, so repeated calls give the same card.
    QCoro::Task<std::optional<UserCard>> ownCard() override { co_return card; }
    std::optional<QString> directoryFullName() const override { return directoryName; }
    QString loginName() const override { return login; }
};

} // namespace velm
