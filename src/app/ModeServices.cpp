#include "app/ModeServices.h"

#include "app/CloudServices.h"
#include "app/CoreServices.h"

namespace velm {

ModeServices::ModeServices(CoreServices& core, CloudServices& cloud)
{
    SettingsManager::Dependencies settingsDeps{core.bus, core.folders};
    settingsDeps.fileSync = cloud.filesync.get();
    settings = std::make_unique<SettingsManager>(settingsDeps);

    ModelManager::Dependencies modelDeps{core.defaults, core.bus, core.secureStore, core.folders, core.network};
    modelDeps.organizationPolicy = cloud.vault.get();
    modelDeps.fileSync = cloud.filesync.get();
    modelDeps.productAPIBaseURL = cloud.api->makeURL(QString());
    modelDeps.signedHeaders = [] { return QList<std::pair<QByteArray, QByteArray>>{}; };
    modelDeps.removeFavoriteModel = [&settings = *settings](const QString& id) {
        Settings current = settings.activeSettings();
        if (current.favoriteModelIDs.removeAll(id) > 0)
            settings.saveSettings(current);
    };
    models = std::make_unique<ModelManager>(modelDeps);

    ModeManager::Dependencies modeDeps{core.defaults, core.bus, core.folders, *models, *settings};
    modeDeps.organizationPolicy = cloud.vault.get();
    modeDeps.productAccountStored = [&vault = *cloud.vault] { return productAccountStored(vault); };
    modeDeps.fileSync = cloud.filesync.get();
    modes = std::make_unique<ModeManager>(modeDeps);
}

ModeServices::~ModeServices() = default;

} // namespace velm
