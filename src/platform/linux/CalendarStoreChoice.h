#pragma once

#include "platform/CalendarStore.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>

namespace velm {

/// The calendar store for this desktop: the calendar server when it answers,
/// else the folder of .ics files when it exists, else a store that refuses
/// access (the calendar features then behave as after a refusal).
std::unique_ptr<CalendarStore> makeCalendarStore(const QString& icsFolder, const QStringList& ownAddresses,
                                                 QObject* parent = nullptr);
/// As makeCalendarStore(), without blocking on the calendar server.
QCoro::Task<std::unique_ptr<CalendarStore>> makeCalendarStoreAsync(QString icsFolder, QStringList ownAddresses,
                                                                   QObject* parent = nullptr);

} // namespace velm
