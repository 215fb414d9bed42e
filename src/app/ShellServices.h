#pragma once

#include "app/MeetingToastSlots.h"
#include "platform/linux/GSettingsMotionPreference.h"
#include "platform/linux/PortalColorScheme.h"
#include "shell/AppearanceService.h"
#include "shell/AutomaticUpdateChecks.h"
#include "shell/QtStatusTrayView.h"
#include "shell/StatusItemManager.h"
#include "shell/StatusMenuModel.h"
#include "shell/StatusMenuSources.h"
#include "shell/UpdateCheckPresenter.h"
#include "shell/UpdaterManager.h"

#include <memory>

namespace velm {

class ApplicationLifecycle;
struct AudioServices;
struct CoreServices;
struct ModeServices;

/// The desktop shell: the appearance and motion, the tray item with its menu, the
/// update check the tray offers and the meeting toasts. Main thread only.
struct ShellServices {
    ShellServices(CoreServices& core, ModeServices& modes, AudioServices& audio, ApplicationLifecycle& lifecycle);
    ~ShellServices();
    ShellServices(const ShellServices&) = delete;
    ShellServices& operator=(const ShellServices&) = delete;

    /// Rebuilds the tray menu unless a rebuild already runs.
    void refreshMenus();

    PortalColorScheme colorScheme;
    /// The desktop's animation setting, which the views' reduced motion follows.
    GSettingsMotionPreference motionPreference;
    std::unique_ptr<AppearanceService> appearance;
    std::unique_ptr<UpdaterManager> updater;
    std::unique_ptr<UpdateCheckPresenter> updateCheck;
    std::unique_ptr<AutomaticUpdateChecks> automaticUpdateChecks;
    std::unique_ptr<ModeManagerMenuModes> menuModes;
    std::unique_ptr<StatusMenuModel> menuModel;
    std::unique_ptr<QtStatusTrayView> trayView;
    std::unique_ptr<StatusItemManager> tray;
    /// The meeting prompt and end-reminder toasts; empty until the meeting
    /// services connect to them.
    std::unique_ptr<MeetingToastSlots> meetingToasts;
};

} // namespace velm
