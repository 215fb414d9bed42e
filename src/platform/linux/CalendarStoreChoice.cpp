/*
 * Picks a calendar store by trying the calendar server first and falling back to local choices,
 * once blocking and once as a coroutine, with both ways sharing the same fallback.
 */
#include "platform/linux/CalendarStoreChoice.h"

#include "platform/linux/EdsCalendarStore.h"
#include "platform/linux/IcsCalendarStore.h"
#include "platform/linux/UnavailableCalendarStore.h"

#include <QDir>

namespace velm {

namespace {

/// The store when the calendar server does not answer.
std::unique_ptr<CalendarStore> localCalendarStore(const QString& icsFolder, const QStringList& ownAddresses,
                                                  QObject* parent)
{
    // The empty check comes first because QDir takes an empty path as the current directory, which
    // exists.
    if (!icsFolder.isEmpty() && QDir(icsFolder).exists())
        return std::make_unique<IcsCalendarStore>(icsFolder, ownAddresses, parent);
    return std::make_unique<UnavailableCalendarStore>(parent);
}

} // namespace

std::unique_ptr<CalendarStore> makeCalendarStore(const QString& icsFolder, const QStringList& ownAddresses,
                                                 QObject* parent)
{
    if (auto server = EdsCalendarStore::open(ownAddresses, parent))
        return server;
    return localCalendarStore(icsFolder, ownAddresses, parent);
}

// The folder and addresses are taken by value: the fallback reads them after the suspension, when
// a caller's temporaries may be gone. The parent must still be alive then.
QCoro::Task<std::unique_ptr<CalendarStore>> makeCalendarStoreAsync(QString icsFolder, QStringList ownAddresses,
                                                                   QObject* parent)
{
    auto opening = EdsCalendarStore::openAsync(ownAddresses, parent);
    std::unique_ptr<CalendarStore> store = co_await std::move(opening);
    if (!store)
        store = localCalendarStore(icsFolder, ownAddresses, parent);
    co_return store;
}

} // namespace velm
