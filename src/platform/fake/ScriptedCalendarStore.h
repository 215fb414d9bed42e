#pragma once

#include "platform/CalendarStore.h"

#include <stdexcept>

namespace velm {

/// A calendar store holding the events a test gives it, with a scripted
/// access status and answer to the access request.
class ScriptedCalendarStore final : public CalendarStore {
public:
    AuthorizationStatus authorizationStatus() const override { return status; }
    QCoro::Task<bool> requestFullAccess() override
    {
        ++accessRequests;
        if (requestFails)
            throw std::runtime_error("request failed");
        if (grantOnRequest)
            status = AuthorizationStatus::fullAccess;
        co_return grantOnRequest;
    }
    void resetAuthorization() override
    {
        ++resets;
        status = AuthorizationStatus::notDetermined;
    }
    std::vector<CalendarStoreEvent> events(const QDateTime& from, const QDateTime& to) const override
    {
        ++fetches;
        std::vector<CalendarStoreEvent> matching;
        for (const CalendarStoreEvent& event : stored)
            if (event.start < to && event.end > from)
                matching.push_back(event);
        return matching;
    }
    void setEvents(std::vector<CalendarStoreEvent> events)
    {
        stored = std::move(events);
        emit changed();
    }

    AuthorizationStatus status = AuthorizationStatus::notDetermined;
    bool grantOnRequest = true;
    bool requestFails = false;
    int accessRequests = 0;
    int resets = 0;
    mutable int fetches = 0;
    std::vector<CalendarStoreEvent> stored;
};

} // namespace velm
