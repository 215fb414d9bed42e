#include "app/CloudServices.h"

#include "app/CloudCalendarSource.h"
#include "app/CoreServices.h"
#include "app/DebugWindowWiring.h"
#include "platform/linux/CalendarStoreChoice.h"
#include "platform/linux/IcsCalendarStore.h"
#include "util/Logger.h"

#include <QCoroTask>
#include <QPointer>

namespace velm {

QString icsCalendarFolder(const QString& userDataFolder)
{
    return userDataFolder + QStringLiteral("/calendars");
}

HttpHeaders toHttpHeaders(const APIManager::Headers& headers)
{
    HttpHeaders converted;
    for (const auto& [name, value] : headers)
        converted.append({name.toUtf8(), value.toUtf8()});
    return converted;
}

CloudServices::CloudServices(CoreServices& core)
{
    APIManager::Identity identity;
    identity.appVersion = QStringLiteral(VELM_VERSION);
    identity.deviceIdentifier = core.deviceIdentifier.vendorIdentifier();
    api = std::make_unique<APIManager>(core.http, core.secureStore, core.defaults, identity);
    // The vault is read at launch; until then every reader sees no account.
    vault = std::make_unique<Vault>(core.secureStore, core.defaults);
    account = std::make_unique<AccountManager>(core.http, *api, *vault, core.defaults, identity.deviceIdentifier);
    k4 = std::make_unique<K4Cloud>(core.defaults, core.http, *account, K4CloudHosts::fromCatalogHosts());
    // Pinning the regional host is a developer tool, as the debug link is.
    k4->setForcedHostHonoured(developerToolsBuilt());
    k4->setStandardHeaders([&api = *api, deviceIdentifier = identity.deviceIdentifier] {
        return toHttpHeaders(api.standardHeaders(deviceIdentifier));
    });
    filesyncService = std::make_unique<FilesyncService>(*api, core.http, *vault);
    filesync = std::make_unique<FilesyncManager>(*filesyncService, *account, *vault, core.defaults, core.bus,
                                                 filesyncConflictPrompt,
                                                 [&folders = core.folders] { return folders.userDataFolder(); });
    calendarSource = std::make_unique<CloudCalendarSource>(*this, core);
}

CloudServices::~CloudServices()
{
    stopCalendar();
}

bool productAccountStored(const Vault& vault)
{
    const std::optional<QString> key = vault.cachedString(VaultItemKind::accountKey);
    return key && !key->trimmed().isEmpty();
}

bool CloudServices::productAccountStored() const
{
    return velm::productAccountStored(*vault);
}

void CloudServices::startCalendar(CoreServices& core, QObject* owner)
{
    const QString enabledKey = QString::fromLatin1(CalendarService::kEnabledKey);
    if (core.defaults.boolValue(enabledKey)) {
        openCalendarStore(core, owner);
        return;
    }
    // Asking the calendar server starts the desktop's calendar and address
    // book services; with the calendar signal off nothing needs them, so
    // they are asked for only once it turns on.
    logMessage("Calendar signal off: the calendar store waits until it is on");
    m_calendarSwitchObserver = core.defaults.observe(enabledKey, owner, [this, &core, owner](const QVariant& value) {
        if (!value.toBool())
            return;
        QObject::disconnect(m_calendarSwitchObserver);
        openCalendarStore(core, owner);
    });
}

void CloudServices::openCalendarStore(CoreServices& core, QObject* owner)
{
    if (m_calendarStopped || m_calendarStoreRequested)
        return;
    m_calendarStoreRequested = true;
    QStringList ownAddresses;
    if (const QString email = account->userEmail(); !email.isEmpty())
        ownAddresses << email;
    [](CloudServices& cloud, CoreServices& core, QPointer<QObject> owner, QString folder,
       QStringList addresses) -> QCoro::Task<void> {
        auto choosing = makeCalendarStoreAsync(std::move(folder), std::move(addresses));
        std::unique_ptr<CalendarStore> store = co_await std::move(choosing);
        if (owner)
            cloud.startCalendarService(core, std::move(store));
    }(*this, core, owner, icsCalendarFolder(core.folders.userDataFolder()), ownAddresses);
}

void CloudServices::stopCalendar()
{
    m_calendarStopped = true;
    QObject::disconnect(m_calendarSwitchObserver);
    calendarNudges = {};
    calendarFileProblems = {};
    if (calendar) {
        calendar->onNudge = {};
        calendar->stop();
    }
    // The service's worker ends with it, after its read; only then may the
    // store it reads go.
    calendar.reset();
    calendarStore.reset();
    if (calendarSource)
        calendarSource->serviceSettled(); // a view waiting for the service gets none
}

void CloudServices::startCalendarService(CoreServices& core, std::unique_ptr<CalendarStore> store)
{
    if (m_calendarStopped) {
        if (calendarSource)
            calendarSource->serviceSettled();
        return; // quitting: the store is released as it arrives
    }
    calendarStore = std::move(store);
    logMessage("Calendar store:", calendarStore->metaObject()->className());
    // The .ics folder moves with the user data folder; it may have moved
    // while the calendar server was being asked.
    if (auto* folderStore = qobject_cast<IcsCalendarStore*>(calendarStore.get())) {
        core.folders.observeUserDataFolder(
            folderStore, [folderStore](const QString& folder) { folderStore->setFolder(icsCalendarFolder(folder)); });
        folderStore->setFolder(icsCalendarFolder(core.folders.userDataFolder()));
        const auto tellProblems = [this, folderStore] {
            if (calendarFileProblems && !folderStore->problems().isEmpty())
                calendarFileProblems(folderStore->problems());
        };
        QObject::connect(folderStore, &IcsCalendarStore::problemsChanged, folderStore, tellProblems);
        tellProblems();
    }
    CalendarService::Dependencies calendarDependencies{*calendarStore, core.defaults};
    calendarDependencies.organizationAllows = [&vault = *vault] {
        if (const std::optional<OrganizationVaultData> policy = vault.cachedOrganizationPolicy())
            return policy->recordSystemAudioEnabled;
        // A policy this machine keeps but cannot read now allows nothing.
        return !vault.organizationPolicyUnreadable();
    };
    calendar = std::make_unique<CalendarService>(calendarDependencies);
    calendar->onNudge = [this](const CalendarEvent& event) { return calendarNudges && calendarNudges(event); };
    calendar->start();
    CalendarService* started = calendar.get();
    QObject::connect(account.get(), &AccountManager::accountChanged, started, [started] { started->start(); });
    calendarSource->serviceSettled();
}

} // namespace velm
