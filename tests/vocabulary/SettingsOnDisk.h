/*
 * Gives tests a real settings manager whose files sit in a temporary folder and whose defaults
 * stay in memory.
 */
#pragma once

#include "modes/SettingsManager.h"
#include "support/TempDir.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QFile>

#include <gtest/gtest.h>

namespace velm::test {

/// A settings manager on a temporary user data folder.
class SettingsOnDisk : public testing::Test {
protected:
    SettingsOnDisk()
        : defaults(std::make_unique<InMemoryDefaultsBackend>()),
          folders(defaults, SystemFolders{temp.filePath("home"), temp.filePath("docs"), temp.filePath("data")}),
          settings(SettingsManager::Dependencies{notifications, folders})
    {
    }

    void startWith(const QStringList& vocabulary, const QList<Replacement>& replacements)
    {
        ASSERT_TRUE(settings.saveSettings(vocabulary, replacements, {}, {}));
    }

    // Returns empty bytes both for an empty file and for one that cannot be opened.
    QByteArray fileText() const
    {
        QFile file(settings.settingsFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Members are built in this order: folders needs temp and defaults, and settings needs
    // notifications and folders.
    TempDir temp;
    UserDefaults defaults;
    NotificationCenter notifications;
    AppFolders folders;
    SettingsManager settings;
};

} // namespace velm::test
