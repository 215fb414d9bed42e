#include "app/ModeActivationWiring.h"

#include "app/ShortcutManagerModeRegistry.h"
#include "cloud/AppInfoManager.h"
#include "database/DatabaseManager.h"
#include "database/RecordingStatistics.h"
#include "modes/ModeManager.h"
#include "platform/linux/DesktopFileApplications.h"
#include "ui/activation/ActivationAppSource.h"
#include "ui/activation/FaviconFetcher.h"
#include "ui/content/InstalledAppIconIndex.h"
#include "util/AppFolders.h"
#include "util/UtcZone.h"

#include <QDateTime>

namespace velm {

ModeActivationWiring::ModeActivationWiring(Dependencies dependencies)
    : m_deps(dependencies), m_applications(std::make_unique<DesktopFileApplications>())
{
    const QStringList folders = DesktopFileApplications::defaultSearchFolders();
    m_icons = std::make_unique<InstalledAppIconIndex>(*m_applications, folders);

    ActivationAppSource::Readers readers;
    readers.installedApps = [folders] { return ActivationAppScan::installedApps(folders); };
    // The catalogue is read from its files only; its reader is kept for the process.
    auto catalogue =
        std::make_shared<AppInfoManager>(m_deps.api, m_deps.http, m_deps.folders.applicationSupportFolder());
    readers.catalogue = [catalogue] {
        ActivationCatalogue categories;
        const AppInfoManager::Apps apps = catalogue->loadMergedApps();
        for (auto it = apps.cbegin(); it != apps.cend(); ++it)
            categories.insert(it.key().toLower(), it.value().category);
        return categories;
    };
    readers.topAppNames = [&database = m_deps.database] { return topAppNames(database); };
    m_source = std::make_unique<ActivationAppSource>(std::move(readers));
    m_favicons = std::make_unique<FaviconFetcher>(&m_deps.defaults);

    m_registry = std::make_unique<ShortcutManagerModeRegistry>(m_deps.shortcuts, m_deps.defaults);
    m_deps.modes.setShortcutRegistry(m_registry.get());

    m_services = std::make_unique<ModeActivationCard::Services>(
        ModeActivationCard::Services{m_deps.shortcuts, *m_source, *m_icons, m_favicons.get(), nullptr});
}

QStringList ModeActivationWiring::topAppNames(DatabaseManager& database)
{
    return RecordingStatistics(database).topApplications(QDateTime::fromSecsSinceEpoch(0, utcZone()),
                                                         QDateTime::currentDateTimeUtc(), 3);
}

ModeActivationWiring::~ModeActivationWiring()
{
    m_deps.modes.setShortcutRegistry(nullptr);
}

} // namespace velm
