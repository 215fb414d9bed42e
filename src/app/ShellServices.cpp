#include "app/ShellServices.h"

#include "app/ApplicationLifecycle.h"
#include "app/AudioServices.h"
#include "app/CoreServices.h"
#include "app/ModeServices.h"
#include "ui/motion/ReducedMotion.h"

namespace velm {

ShellServices::ShellServices(CoreServices& core, ModeServices& modes, AudioServices& audio,
                             ApplicationLifecycle& lifecycle)
{
    appearance = std::make_unique<AppearanceService>(core.defaults, core.bus, &colorScheme);
    ReducedMotion::shared().setSource(&motionPreference);
    // Checks when the user asks and every three hours while that is on; never
    // downloads or runs anything.
    updater = std::make_unique<UpdaterManager>(core.http, core.defaults, QStringLiteral(VELM_VERSION),
                                               core.deviceIdentifier.vendorIdentifier());
    updateCheck = std::make_unique<UpdateCheckPresenter>(*updater);
    automaticUpdateChecks =
        std::make_unique<AutomaticUpdateChecks>(core.defaults, [&updater = *updater, &updateCheck = *updateCheck] {
            if (updater.isFeedConfigured())
                updateCheck.checkForUpdates(true);
        });
    menuModes = std::make_unique<ModeManagerMenuModes>(*modes.modes);
    const std::optional<StatusMenuItem> checkForUpdates = updater->checkForUpdatesMenuItem();
    menuModel = std::make_unique<StatusMenuModel>(*menuModes, *audio.deviceChoices, QStringLiteral(VELM_VERSION),
                                                  checkForUpdates);
    trayView = std::make_unique<QtStatusTrayView>();
    meetingToasts = std::make_unique<MeetingToastSlots>();
    tray = std::make_unique<StatusItemManager>(StatusItemManager::Dependencies{
        *menuModel, *menuModes, *audio.deviceChoices, core.defaults, core.bus, *trayView});

    tray->onSelectMode = [this, &modes = *modes.modes](const Mode& mode) {
        modes.selectMode(mode.key);
        refreshMenus();
    };
    tray->onCheckForUpdates = [&updateCheck = *updateCheck] { updateCheck.checkForUpdates(); };
    tray->onQuit = [&lifecycle] { lifecycle.quit(); };
}

ShellServices::~ShellServices() = default;

void ShellServices::refreshMenus()
{
    if (tray->isUpdatingMenus)
        return;
    tray->isUpdatingMenus = true;
    tray->rebuildMenu();
    tray->isUpdatingMenus = false;
}

} // namespace velm
