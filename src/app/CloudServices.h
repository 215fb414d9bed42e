#pragma once

#include "cloud/APIManager.h"
#include "cloud/AccountManager.h"
#include "cloud/CalendarService.h"
#include "cloud/FilesyncManager.h"
#include "cloud/FilesyncService.h"
#include "cloud/MessageBoxConflictPrompt.h"
#include "cloud/Vault.h"
#include "transcription/K4Cloud.h"
#include "util/http/HttpRequest.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace velm {

class CloudCalendarSource;
struct CoreServices;

/// The folder of .ics files read when no calendar server answers.
QString icsCalendarFolder(const QString& userDataFolder);

/// Product API headers in the HTTP layer's form.
HttpHeaders toHttpHeaders(const APIManager::Headers& headers);

/// Whether the vault holds an account key of the product's service (as its
/// cache says; none until it has been read).
bool productAccountStored(const Vault& vault);

/// The product's own service: its API, the account key and organisation
/// policy (the vault), the account, the regional speech service, file sync
/// and the calendar of the meeting features. Main thread only.
struct CloudServices {
    explicit CloudServices(CoreServices& core);
    ~CloudServices();
    CloudServices(const CloudServices&) = delete;
    CloudServices& operator=(const CloudServices&) = delete;

    /// Whether an account key of the product's service is stored (as the
    /// vault's cache says; none until it has been read).
    bool productAccountStored() const;
    /// Starts the calendar: the desktop's calendar server when it answers,
    /// else .ics files the user keeps in the data folder. Once, at launch.
    /// With the calendar signal off, nothing is asked until it turns on.
    /// The server is asked without blocking; the calendar starts when it
    /// answers, unless `owner` (which owns these services) is gone by then.
    void startCalendar(CoreServices& core, QObject* owner);
    void startCalendarService(CoreServices& core, std::unique_ptr<CalendarStore> store);
    /// Ends the calendar for good, before the services it calls go: polling
    /// and nudges stop, a read on the worker is cancelled and waited for,
    /// then the store is released. A store still being opened is dropped
    /// when it arrives. Main thread only.
    void stopCalendar();
    /// Asks for the calendar store now, once, if it was not asked for; the
    /// service starts when it answers (unless `owner` is gone by then).
    void openCalendarStore(CoreServices& core, QObject* owner);
    bool isCalendarStopped() const { return m_calendarStopped; }

    std::unique_ptr<APIManager> api;
    std::unique_ptr<Vault> vault;
    std::unique_ptr<AccountManager> account;
    std::unique_ptr<K4Cloud> k4;
    std::unique_ptr<FilesyncService> filesyncService;
    MessageBoxConflictPrompt filesyncConflictPrompt;
    std::unique_ptr<FilesyncManager> filesync;
    std::unique_ptr<CalendarStore> calendarStore;
    std::unique_ptr<CalendarService> calendar;
    /// Takes the calendar's nudges (meeting detection); none: nothing is shown.
    std::function<bool(const CalendarEvent&)> calendarNudges;
    /// Takes the lines naming the .ics files the calendar skipped (too
    /// large, unreadable), each time they change; none: nothing is shown.
    std::function<void(const QStringList&)> calendarFileProblems;

    /// Where the views find the calendar service.
    std::unique_ptr<CloudCalendarSource> calendarSource;

private:
    bool m_calendarStopped = false;
    bool m_calendarStoreRequested = false;
    QMetaObject::Connection m_calendarSwitchObserver;
};

} // namespace velm
