#pragma once

#include "catalog/ModelManager.h"
#include "history/HistoryManager.h"
#include "history/ReportUploadManager.h"
#include "input/PasteClipboard.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "platform/fake/InMemorySecureStore.h"
#include "ui/history/RecordingDetailsSheet.h"
#include "ui/history/RecordingFolderRevealer.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QDBusConnection>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <memory>

namespace velm::test {

/// The services the recording-information page is built with, on a
/// temporary folder, around a history manager the caller owns. Nothing
/// reaches beyond loopback: the report address is a closed port.
class MeetingDetailsServices {
public:
    // `history` is kept as a reference, so the caller's manager must outlive this object.
    explicit MeetingDetailsServices(HistoryManager& history)
        : m_history(history), m_folders(m_defaults, SystemFolders{m_folder.filePath("home"), m_folder.filePath("docs"),
                                                                  m_folder.filePath("data")})
    {
        // The managers are made in the body, once the members they take, some declared further
        // down, have been built.
        m_models =
            std::make_unique<ModelManager>(ModelManager::Dependencies{m_defaults,
                                                                      m_bus,
                                                                      m_secureStore,
                                                                      m_folders,
                                                                      m_network,
                                                                      nullptr,
                                                                      nullptr,
                                                                      QUrl(QStringLiteral("http://127.0.0.1:9/")),
                                                                      {},
                                                                      {}});
        m_settings = std::make_unique<SettingsManager>(SettingsManager::Dependencies{m_bus, m_folders});
        m_modes = std::make_unique<ModeManager>(
            ModeManager::Dependencies{m_defaults, m_bus, m_folders, *m_models, *m_settings});
    }

    RecordingDetailsSheet::Dependencies dependencies()
    {
        return {*m_modes, m_history, m_clipboard, m_revealer, m_reports, nullptr, nullptr};
    }

private:
    // A clipboard that touches nothing: it has no items to back up, reports each write as done and
    // ignores a restore.
    class Clipboard final : public PasteClipboard {
    public:
        std::optional<std::vector<PasteboardItem>> backupItems() override { return std::nullopt; }
        bool setString(const QString&, bool) override { return true; }
        bool isOwnChange() const override { return true; }
        void restoreItems(const std::vector<PasteboardItem>&) override {}
    };

    HistoryManager& m_history;
    // QTemporaryDir deletes the folder with this object, and whatever the services wrote there
    // goes with it.
    QTemporaryDir m_folder;
    UserDefaults m_defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter m_bus;
    InMemorySecureStore m_secureStore;
    // Has to stay below `m_folder` and `m_defaults`: members are built in declaration order, and
    // this one is built from both.
    AppFolders m_folders;
    QNetworkAccessManager m_network;
    std::unique_ptr<ModelManager> m_models;
    std::unique_ptr<SettingsManager> m_settings;
    std::unique_ptr<ModeManager> m_modes;
    Clipboard m_clipboard;
    // No bus is opened here under this name, and the callback drops the address it gets, so
    // revealing a folder opens nothing.
    RecordingFolderRevealer m_revealer{QDBusConnection(QStringLiteral("none")), [](const QUrl&) {}};
    ReportUploadManager m_reports{m_network, QUrl(QStringLiteral("http://127.0.0.1:9/api"))};
};

} // namespace velm::test
