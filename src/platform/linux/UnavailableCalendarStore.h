#pragma once

#include "platform/CalendarStore.h"

namespace velm {

/// For systems without a calendar store: access is denied and every request
/// is refused, so the calendar features behave as they do when the user
/// refuses access.
class UnavailableCalendarStore final : public CalendarStore {
public:
    using CalendarStore::CalendarStore;
    AuthorizationStatus authorizationStatus() const override { return AuthorizationStatus::denied; }
    QCoro::Task<bool> requestFullAccess() override { co_return false; }
    std::vector<CalendarStoreEvent> events(const QDateTime&, const QDateTime&, std::stop_token = {}) const override
    {
        return {};
    }
};

} // namespace velm
