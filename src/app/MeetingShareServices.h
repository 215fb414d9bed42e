#pragma once

#include "cloud/AppInfoManager.h"
#include "meeting/share/MeetingNoteDestination.h"
#include "meeting/share/MeetingShareService.h"
#include "meeting/share/ShareLinkController.h"
#include "platform/linux/DesktopFileApplications.h"
#include "platform/linux/GioApplicationLauncher.h"
#include "platform/linux/X11ApplicationActivation.h"

#include <memory>
#include <optional>

namespace velm {

class FrontmostApplicationSource;
class Pasteboard;
struct CloudServices;
struct CoreServices;
struct HistoryServices;

/// Meeting notes leaving the application: share links on the product's API
/// (nothing is sent without an account key), the share sheets' link
/// controllers storing links through the history manager, and the
/// applications a note is sent to. Main thread only.
struct MeetingShareServices {
    MeetingShareServices(CoreServices& core, CloudServices& cloud, HistoryServices& history, Pasteboard& pasteboard,
                         FrontmostApplicationSource& desktopWindows);
    ~MeetingShareServices();
    MeetingShareServices(const MeetingShareServices&) = delete;
    MeetingShareServices& operator=(const MeetingShareServices&) = delete;

    std::unique_ptr<MeetingShareService> service;
    std::unique_ptr<HistoryShareLinkStore> linkStore;
    std::unique_ptr<ShareLinkControllerFactory> controllers;
    DesktopFileApplications applications;
    GioApplicationLauncher launcher;
    X11ApplicationActivation activation;
    /// Read from its files only, for the categories of other applications.
    std::unique_ptr<AppInfoManager> appInfo;
    std::unique_ptr<MeetingNoteApps> destinations;

    /// The app-info catalogue's category of an application by its lower-cased name.
    std::optional<QString> catalogueCategory(const QString& lowerName) const;
};

} // namespace velm
