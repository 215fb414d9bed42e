#include "platform/linux/CalendarStoreChoice.h"

#include "platform/linux/EdsCalendarStore.h"
#include "platform/linux/IcsCalendarStore.h"
#include "platform/linux/UnavailableCalendarStore.h"

#include <QDir>

namespace velm {

std::unique_ptr<CalendarStore> makeCalendarStore(const QString& icsFolder, const QStringList& ownAddresses,
                                                 QObject* parent)
{
    if (auto server = EdsCalendarStore::open(ownAddresses, parent))
        return server;
    if (!icsFolder.isEmpty() && QDir(icsFolder).exists())
        return std::make_unique<IcsCalendarStore>(icsFolder, ownAddresses, parent);
    return std::make_unique<UnavailableCalendarStore>(parent);
}

} // namespace velm
