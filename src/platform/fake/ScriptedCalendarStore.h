#pragma once

#include "platform/CalendarStore.h"

#include <atomic>
#include <functional>
#include <stdexcept>

namespace velm {

/// A calendar store holding the events a test gives it, with a scripted
/// access status and answer to the access request. `events` runs on the
/// reader's thread; `duringRead` lets a test hold it there.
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
    std::vector<CalendarStoreEvent> events(const QDateTime& from, const QDateTime& to,
                                           std::stop_token stop = {}) const override
    {
        ++fetches;
        if (duringRead)
            duringRead(stop);
        std::vector<CalendarStoreEvent> matching;
        for (const CalendarStoreEvent& event : stored)
            if (event.start < to && event.end > from)
                matching.push_back(event);
        ++finishedReads;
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
    mutable std::atomic<int> fetches = 0;
    /// Reads that ended; `stored` may change once they caught up with `fetches`.
    mutable std::atomic<int> finishedReads = 0;
    /// Runs inside each read, on the reading thread.
    std::function<void(std::stop_token)> duringRead;
    std::vector<CalendarStoreEvent> stored;
};

} // namespace velm
