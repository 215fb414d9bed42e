/*
 * Checks how DesktopFileApplications lists the .desktop files of a folder and turns an
 * application's name into a file path. The first two tests write small entries into a temporary
 * tree and compare full paths; the last reads the default folder list of the running environment.
 * A name that no folder knows still gives a path here, one under /usr/share/applications.
 */
#include "platform/linux/DesktopFileApplications.h"

#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::TempDir;

namespace {

// Surrounds the real name with two decoys: a localized Name[de] before it and a Name in another
// group after it. The spaces around the equals sign must not become part of the name.
QByteArray entry(const char* name)
{
    return QByteArray("[Desktop Entry]\nType=Application\nName[de]=Übersetzt\nName = ") + name +
           "\nExec=true\n[Desktop Action New]\nName=Other\n";
}

TEST(DesktopFileApplications, FindsEntriesOneLevelDeep)
{
    TempDir temp;
    temp.write(QStringLiteral("apps/A.desktop"), entry("A"));
    temp.write(QStringLiteral("apps/vendor/B.desktop"), entry("B"));
    temp.write(QStringLiteral("apps/vendor/readme.txt"), "x");
    temp.write(QStringLiteral("apps/vendor/deeper/C.desktop"), entry("C"));
    temp.write(QStringLiteral("apps/.hidden.desktop"), entry("H"));
    temp.write(QStringLiteral("apps/notes.txt"), "x");

    DesktopFileApplications applications(QStringList{});
    // The comparison includes the order. C lies two folders down, so it is left out.
    EXPECT_EQ(applications.findApplications(temp.filePath(QStringLiteral("apps"))),
              (QStringList{temp.filePath(QStringLiteral("apps/A.desktop")),
                           temp.filePath(QStringLiteral("apps/vendor/B.desktop"))}));
    EXPECT_TRUE(applications.findApplications(temp.filePath(QStringLiteral("missing"))).isEmpty());
}

TEST(DesktopFileApplications, PathByFileNameOrNameInFolderOrder)
{
    TempDir temp;
    const QString user = temp.filePath(QStringLiteral("user"));
    const QString system = temp.filePath(QStringLiteral("system"));
    temp.write(QStringLiteral("system/org.gnome.Terminal.desktop"), entry("Terminal"));
    temp.write(QStringLiteral("system/code.desktop"), entry("Visual Studio Code"));
    temp.write(QStringLiteral("user/code.desktop"), entry("Code (user)"));
    DesktopFileApplications applications({user, system, temp.filePath(QStringLiteral("missing"))});

    // "code" exists in both folders and gives the user's copy, because that folder is listed
    // first. "Visual Studio Code" is the Name in the system copy only, so the search goes on to
    // it. "terminal" differs from Terminal in case alone and falls through to the default path.
    const std::pair<const char*, QString> cases[] = {
        {"Terminal", temp.filePath(QStringLiteral("system/org.gnome.Terminal.desktop"))},
        {"org.gnome.Terminal", temp.filePath(QStringLiteral("system/org.gnome.Terminal.desktop"))},
        {"Visual Studio Code", temp.filePath(QStringLiteral("system/code.desktop"))},
        {"code", temp.filePath(QStringLiteral("user/code.desktop"))},
        {"Übersetzt", QStringLiteral("/usr/share/applications/Übersetzt.desktop")},
        {"Other", QStringLiteral("/usr/share/applications/Other.desktop")},
        {"terminal", QStringLiteral("/usr/share/applications/terminal.desktop")},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(applications.applicationPath(QString::fromUtf8(name)), expected) << name;
}

TEST(DesktopFileApplications, DefaultFoldersFollowXdgDataHome)
{
    const QStringList folders = DesktopFileApplications::defaultSearchFolders();
    // Fatal, because the checks below index into the list.
    ASSERT_EQ(folders.size(), 5);
    EXPECT_TRUE(folders[0].endsWith(QStringLiteral("/applications")));
    EXPECT_EQ(folders[2], QStringLiteral("/usr/share/applications"));
}

} // namespace
