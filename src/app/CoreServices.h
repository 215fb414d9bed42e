#pragma once

#include "dictation/ApplicationState.h"
#include "platform/DataFolderPermissionRecovery.h"
#include "platform/linux/KeychainSecureStore.h"
#include "platform/linux/UnavailablePrivacyPermissions.h"
#include "shell/DeviceIdentifier.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"
#include "util/http/NetworkAccess.h"

#include <QVariantMap>

#include <memory>

namespace velm {

/// The folder every recording's own folder lives in.
inline QString recordingsFolder(const AppFolders& folders)
{
    return folders.appSubfolder(QStringLiteral("recordings"));
}

/// What every other group is built on: the user's defaults (registered and
/// made the standard ones), the bus, the folders, the secure store, the
/// network clients, the device identifier and the application's state.
/// Main thread only.
struct CoreServices {
    /// Registers `registeredDefaults` before anything reads the defaults.
    explicit CoreServices(const QVariantMap& registeredDefaults);
    ~CoreServices();
    CoreServices(const CoreServices&) = delete;
    CoreServices& operator=(const CoreServices&) = delete;

    /// The folder every recording's own folder lives in.
    QString recordingsFolder() const { return velm::recordingsFolder(folders); }

    UserDefaults defaults{std::make_unique<SettingsFileDefaultsBackend>()};
    NotificationCenter& bus = NotificationCenter::defaultCenter();
    AppFolders folders{defaults};
    KeychainSecureStore secureStore{QStringLiteral("velmorandine"), &defaults};
    HttpClient http;
    /// Made at the first request: the idle program sends none.
    OnDemandNetworkAccessManager network;
    DeviceIdentifier deviceIdentifier{defaults};
    UnavailablePrivacyPermissions privacy;
    MessageBoxDataFolderAlertPresenter dataFolderAlert;
    std::unique_ptr<DataFolderPermissionRecovery> dataFolderRecovery;
    std::unique_ptr<ApplicationState> state;
};

} // namespace velm
