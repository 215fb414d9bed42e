#pragma once

#include "ui/modes/ModeActivationCard.h"

#include <QStringList>

#include <memory>

namespace velm {

class APIManager;
class ActivationAppSource;
class AppFolders;
class DatabaseManager;
class DesktopFileApplications;
class FaviconFetcher;
class HttpClient;
class InstalledAppIconIndex;
class ModeManager;
class ShortcutManager;
class ShortcutManagerModeRegistry;
class UserDefaults;

/// What the mode editor's activation and shortcut card uses in the running
/// application: the installed applications of the XDG folders, the
/// application catalogue, the top applications of the recording database,
/// the favicons and the shortcut manager, which also receives the modes'
/// own shortcuts from the mode store. Main thread only.
class ModeActivationWiring {
public:
    struct Dependencies {
        ModeManager& modes;
        ShortcutManager& shortcuts;
        UserDefaults& defaults;
        const AppFolders& folders;
        DatabaseManager& database;
        APIManager& api;
        HttpClient& http;
    };

    explicit ModeActivationWiring(Dependencies dependencies);
    ~ModeActivationWiring();
    ModeActivationWiring(const ModeActivationWiring&) = delete;
    ModeActivationWiring& operator=(const ModeActivationWiring&) = delete;

    const ModeActivationCard::Services& cardServices() const { return *m_services; }
    ActivationAppSource& appSource() const { return *m_source; }

    /// The three application names most dictated into, most first; empty
    /// without a database. Any thread but the main thread.
    static QStringList topAppNames(DatabaseManager& database);

private:
    Dependencies m_deps;
    std::unique_ptr<DesktopFileApplications> m_applications;
    std::unique_ptr<InstalledAppIconIndex> m_icons;
    std::unique_ptr<ActivationAppSource> m_source;
    std::unique_ptr<FaviconFetcher> m_favicons;
    std::unique_ptr<ShortcutManagerModeRegistry> m_registry;
    std::unique_ptr<ModeActivationCard::Services> m_services;
};

} // namespace velm
