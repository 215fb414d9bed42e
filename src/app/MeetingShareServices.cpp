/*
 * Builds the chain behind share links and the list of applications a note can go to, and lends
 * that list a category lookup over the app-info catalogue.
 */
#include "app/MeetingShareServices.h"

#include "app/CloudServices.h"
#include "app/CoreServices.h"
#include "app/HistoryServices.h"

namespace velm {

// Members are initialised in header order: service and linkStore exist before the controllers that
// refer to them, and launcher and activation before destinations. Reordering the declarations
// would break this.
MeetingShareServices::MeetingShareServices(CoreServices& core, CloudServices& cloud, HistoryServices& history,
                                           Pasteboard& pasteboard, FrontmostApplicationSource& desktopWindows)
    : service(
          std::make_unique<MeetingShareService>(core.http, *cloud.api, *cloud.account, *cloud.vault, core.defaults)),
      linkStore(std::make_unique<HistoryShareLinkStore>(*history.history)),
      controllers(std::make_unique<ShareLinkControllerFactory>(*service, *linkStore, pasteboard)),
      appInfo(std::make_unique<AppInfoManager>(*cloud.api, core.http, core.folders.applicationSupportFolder())),
      destinations(std::make_unique<MeetingNoteApps>(applications, DesktopFileApplications::defaultSearchFolders(),
                                                     launcher, &desktopWindows, &activation))
{
    destinations->setCatalogueCategory([this](const QString& lowerName) { return catalogueCategory(lowerName); });
}

std::optional<QString> MeetingShareServices::catalogueCategory(const QString& lowerName) const
{
    const AppInfoManager::Apps apps = appInfo->loadMergedApps();
    // Keys and names are lowered but the argument is not: "notes" finds an entry "Notes", while
    // "Notes" finds nothing. The first match wins.
    for (auto it = apps.cbegin(); it != apps.cend(); ++it)
        if (it.key().toLower() == lowerName || it.value().name.toLower() == lowerName)
            return it.value().category;
    return std::nullopt;
}

MeetingShareServices::~MeetingShareServices() = default;

} // namespace velm
