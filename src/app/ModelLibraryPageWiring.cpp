#include "app/ModelLibraryPageWiring.h"

#include "cloud/Vault.h"
#include "ui/dialogs/WarningState.h"
#include "ui/models/CustomModelEndpoints.h"
#include "ui/models/ModelLibraryView.h"

#include <memory>

namespace velm {

SettingsPageBuilder::Factory modelLibraryPageFactory(ModelLibraryPageServices services)
{
    auto warnings = std::make_shared<WarningState>(nullptr);
    auto endpoints =
        std::make_shared<CustomModelEndpoints>(services.network, CustomModelEndpoints::basesFrom(services.defaults));
    return [services, warnings, endpoints](QWidget* parent) -> SettingsPage* {
        const Vault* vault = services.vault;
        auto* page = new ModelLibraryView({services.models, services.settings, services.modes, services.bus, *warnings,
                                           *endpoints, services.supportFolder, vault,
                                           [vault]() -> std::optional<QString> {
                                               if (!vault)
                                                   return std::nullopt;
                                               const auto policy = vault->cachedOrganizationPolicy();
                                               if (!policy)
                                                   return std::nullopt;
                                               return policy->organization.name;
                                           }},
                                          parent);
        return page;
    };
}

} // namespace velm
