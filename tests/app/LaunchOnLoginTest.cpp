/*
 * Checks that the autostart file itself holds the on/off state: enabling writes it, disabling
 * deletes it, and isEnabled() also heeds what others wrote into it. The launch step links this to
 * the stored preference. Each test works in its own temporary folder, so the real autostart folder
 * is untouched.
 */
#include "app/LaunchOnLogin.h"
#include "support/TempDir.h"
#include "util/UserDefaults.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace velm;
using namespace velm::test;

namespace {

// A file that cannot be opened reads as empty, so a missing entry fails the text checks.
QString read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST(LaunchOnLogin, WritesAndRemovesTheAutostartEntry)
{
    TempDir config;
    LaunchOnLogin launch(config.filePath("autostart"), "/opt/velmorandine/bin/velmorandine");
    EXPECT_FALSE(launch.isEnabled());
    launch.setEnabled(true);
    EXPECT_TRUE(launch.isEnabled());
    const QString entry = read(launch.entryPath());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    // The line breaks on both sides pin the whole line, so an added argument would fail.
    EXPECT_TRUE(entry.contains("\nExec=/opt/velmorandine/bin/velmorandine\n"));
    EXPECT_TRUE(entry.contains("\nType=Application\n"));
    launch.setEnabled(true); // enabling again rewrites it
    EXPECT_TRUE(launch.isEnabled());
    launch.setEnabled(false);
    EXPECT_FALSE(QFile::exists(launch.entryPath()));
    EXPECT_FALSE(launch.isEnabled());
}

TEST(LaunchOnLogin, AnEntrySwitchedOffByTheDesktopCountsAsOff)
{
    TempDir config;
    LaunchOnLogin launch(config.filePath("autostart"), "/usr/bin/velmorandine");
    launch.setEnabled(true);
    QFile file(launch.entryPath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("Hidden=true\n");
    // Closing flushes the appended line before isEnabled() reads the file.
    file.close();
    EXPECT_FALSE(launch.isEnabled());
}

TEST(LaunchOnLogin, ExecValueQuotesPathsThatNeedIt)
{
    struct Case {
        QString program;
        QString exec;
    };
    // A space or a dollar sign brings quotes, and the dollar gets two backslashes in the file. A
    // percent sign is doubled without quotes.
    const Case cases[] = {
        {"/usr/bin/velmorandine", "/usr/bin/velmorandine"},
        {"/home/a b/velmorandine", "\"/home/a b/velmorandine\""},
        {"/home/$x/velmorandine", "\"/home/\\\\$x/velmorandine\""},
        {"/home/100%/velmorandine", "/home/100%%/velmorandine"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaunchOnLogin::execValue(c.program), c.exec) << c.program.toStdString();
}

TEST(LaunchOnLogin, AtLaunchRegistersWhenAskedAndMissing)
{
    TempDir config;
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    LaunchOnLogin launch(config.filePath("autostart"), "/usr/bin/velmorandine");
    // With no preference stored, nothing is registered, but the launch is recorded.
    launch.applyAtLaunch(defaults);
    EXPECT_FALSE(launch.isEnabled());
    EXPECT_TRUE(defaults.boolValue(LaunchOnLogin::kHasLaunchedBeforeKey));
    defaults.setValue(LaunchOnLogin::kLaunchOnLoginKey, true);
    launch.applyAtLaunch(defaults);
    EXPECT_TRUE(launch.isEnabled());
}
