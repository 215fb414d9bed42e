#include "app/MeetingShareServices.h"

#include "app/CloudServices.h"
#include "app/CoreServices.h"
#include "app/HistoryServices.h"

namespace velm {

MeetingShareServices::MeetingShareServices(CoreServices& core, CloudServices& cloud, HistoryServices& history,
                                           Pasteboard& pasteboard, FrontmostApplicationSource& desktopWindows)
    : service(
          std::make_unique<MeetingShareService>(core.http, *cloud.api, *cloud.account, *cloud.vault, core.defaults)),
      linkStore(std::make_unique<HistoryShareLinkStore>(*history.history)),
      controllers(std::make_unique<ShareLinkControllerFactory>(*service, *linkStore, pasteboard)),
      destinations(std::make_unique<MeetingNoteApps>(applications, DesktopFileApplications::defaultSearchFolders(),
                                                     launcher, &desktopWindows, &activation))
{
}

MeetingShareServices::~MeetingShareServices() = default;

} // namespace velm
