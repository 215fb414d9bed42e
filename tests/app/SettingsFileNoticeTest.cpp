#include "app/ModeFileNotice.h"
#include "catalog/FileSyncQueue.h"
#include "modes/SettingsManager.h"
#include "platform/fake/RecordingDesktopNotifications.h"
#include "support/TempDir.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velm;
using namespace velm::test;

// The settings files the start could not read are told on screen, as a
// damaged mode file is, with where each went: a damaged settings.json (its
// settings were reset without a word) and a preferences file that is no
// regular file; a settings.json damaged later is told as it is found.
TEST(SettingsFileNotice, TellsTheUserOfEverySettingsFileThatCouldNotBeRead)
{
    TempDir dir;
    const QString preferences = dir.filePath("velmorandine.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(preferences).constData(), 0600), 0);
    UserDefaults defaults(std::make_unique<SettingsFileDefaultsBackend>(preferences));
    defaults.setValue(QString::fromLatin1(AppFolders::kAppFolderDirectoryKey), dir.path());
    const AppFolders folders(defaults, SystemFolders{dir.path(), dir.path(), dir.filePath("data")});
    const QString settingsFile = QDir(folders.appSubfolder("settings")).filePath("settings.json");
    dir.write(QDir(dir.path()).relativeFilePath(settingsFile), R"({"vocabulary": ["mine"],)");
    NotificationCenter center;
    SettingsManager settings(SettingsManager::Dependencies{center, folders});

    RecordingDesktopNotifications notifications;
    tellUnreadableSettingsFiles(settings, defaults, notifications);

    ASSERT_EQ(notifications.shown.size(), 2);
    for (const auto& shown : notifications.shown)
        EXPECT_EQ(shown.notice.title, QStringLiteral("Settings could not be read"));
    const QString iniBody = notifications.shown[0].notice.body;
    EXPECT_TRUE(iniBody.contains("“velmorandine.ini”")) << iniBody.toStdString();
    EXPECT_TRUE(iniBody.contains(QFileInfo(defaults.unreadableFile()->keptAs).fileName())) << iniBody.toStdString();
    const QString jsonBody = notifications.shown[1].notice.body;
    EXPECT_TRUE(jsonBody.contains("“settings.json”")) << jsonBody.toStdString();
    ASSERT_EQ(settings.unreadableFiles().size(), 1);
    EXPECT_TRUE(jsonBody.contains(QFileInfo(settings.unreadableFiles()[0].keptAs).fileName()))
        << jsonBody.toStdString();

    dir.write(QDir(dir.path()).relativeFilePath(settingsFile), "not json");
    settings.loadSettings();
    ASSERT_EQ(notifications.shown.size(), 3);
    EXPECT_TRUE(notifications.shown[2].notice.body.contains("“settings.json”"));
}
