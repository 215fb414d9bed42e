/*
 * Checks how installed applications are found and handed to the activation screen. Desktop entries
 * are written into a temporary tree of three folders and scanned for a given locale, which covers
 * precedence, filtering, translated names and sorting. The search folders themselves are derived
 * from the XDG environment variables. The last link is the source object, which runs its readers
 * on a worker thread and publishes the results on the main thread once the event loop runs.
 */
#include "platform/linux/DesktopFileApplications.h"
#include "ui/activation/ActivationApp.h"
#include "ui/activation/ActivationAppSource.h"

#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// A data home and two data folders, each with an applications folder.
class XdgTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char* folder : {"home", "system", "vendor"})
            QDir(root.path()).mkpath(QStringLiteral("%1/applications").arg(QLatin1String(folder)));
    }
    QString applications(const char* folder) const
    {
        return root.filePath(QStringLiteral("%1/applications").arg(QLatin1String(folder)));
    }
    // The relative path may contain subfolders, which are created on the way. A failed open ends
    // only this helper and marks the test as failed; the test itself goes on.
    void write(const char* folder, const QString& relative, const QByteArray& content) const
    {
        const QString path = QDir(applications(folder)).filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Adds lines to a minimal valid entry. They land in the [Desktop Entry] group, so a case needs
    // to name only what is special about it.
    static QByteArray entry(const QByteArray& lines)
    {
        return "[Desktop Entry]\nType=Application\nExec=true\n" + lines + "\n";
    }
    // The order is the precedence: an entry in an earlier folder wins over one with the same id in
    // a later folder.
    QStringList folders() const { return {applications("home"), applications("system"), applications("vendor")}; }

    QTemporaryDir root;
};

// Joins the plain name and the translated one, so that a single list comparison covers both of
// them and the order.
QStringList shown(const QList<ActivationApp>& apps)
{
    QStringList list;
    for (const ActivationApp& app : apps)
        list << app.name + QStringLiteral(" / ") + app.displayName;
    return list;
}

} // namespace

TEST_F(XdgTree, InstalledApplicationsFromDesktopEntries)
{
    write("home", "gedit.desktop", entry("Name=Text Editor\nName[de]=Texteditor\nIcon=gedit"));
    write("home", "hidden.desktop", entry("Name=Hidden Helper\nNoDisplay=true"));
    // A user entry with Hidden=true removes the system's entry of the same id.
    write("home", "gone.desktop", entry("Name=Gone\nHidden=true"));
    write("system", "gone.desktop", entry("Name=Gone"));
    // Has two German names: for de_DE the exact match "Quelltext" wins over "Kode". It also hides
    // the vendor entry of the same id.
    write("system", "code.desktop", entry("Name=Code\nName[de_DE]=Quelltext\nName[de]=Kode\nStartupWMClass=Code"));
    write("vendor", "code.desktop", entry("Name=Other Code"));
    // One subfolder down is still found, two levels down, as in the next entry, is not.
    write("system", "kde/okular.desktop", entry("Name=Okular"));
    write("system", "kde/deeper/deep.desktop", entry("Name=Too Deep"));
    // GenericName does not stand in for a missing Name, so this entry is left out. The next one
    // shows that a missing icon does no harm.
    write("system", "noname.desktop", entry("Icon=x\nGenericName=Nothing"));
    write("system", "noicon.desktop", entry("Name=No Icon"));
    write("system", "link.desktop", "[Desktop Entry]\nType=Link\nName=A Link\nURL=https://example.com\n");
    // The length is passed because the text begins with a NUL byte, where the constructor would
    // otherwise stop.
    write("system", "broken.desktop", QByteArray("\x00\x01\xff garbage without a group\nName=Broken\n", 38));
    write("system", "other.desktop", "[Desktop Action New]\nName=Action Only\n");
    // This name and the vendor's "ZED" differ only in case, so they count as one application and
    // the earlier folder's spelling is kept.
    write("system", "zed-a.desktop", entry("Name=Zed"));
    write("vendor", "zed-b.desktop", entry("Name=ZED"));
    write("vendor", "notes.txt", "Name=Not an entry\n");
    // Its comment alone is 300 KiB; an entry this large is skipped even though its lines are well
    // formed.
    write("vendor", "huge.desktop", entry("Name=Huge\nComment=" + QByteArray(300 * 1024, 'x')));

    const QList<ActivationApp> german =
        ActivationAppScan::installedApps(folders(), QLocale(QLocale::German, QLocale::Germany));
    // Sorted by the translated name: Code moves behind Okular because it is shown as "Quelltext".
    // In English it comes first.
    EXPECT_EQ(shown(german), (QStringList{"No Icon / No Icon", "Okular / Okular", "Code / Quelltext",
                                          "Text Editor / Texteditor", "Zed / Zed"}));
    const QList<ActivationApp> english = ActivationAppScan::installedApps(folders(), QLocale(QLocale::English));
    EXPECT_EQ(shown(english), (QStringList{"Code / Code", "No Icon / No Icon", "Okular / Okular",
                                           "Text Editor / Text Editor", "Zed / Zed"}));
    const ActivationApp& code = english.first();
    // The id is the file name without its ending.
    EXPECT_EQ(code.desktopFileId, QStringLiteral("code"));
    EXPECT_EQ(code.desktopFilePath, QDir(applications("system")).filePath(QStringLiteral("code.desktop")));
    EXPECT_EQ(code.startupWMClass, QStringLiteral("Code"));
    // The identity table knows Visual Studio Code by its window class: the
    // catalogue key is its bundle identifier.
    EXPECT_EQ(code.catalogueKey, QStringLiteral("com.microsoft.vscode"));
    // This entry names no window class; its key comes out as the name in lower case, not as the
    // file id "zed-a".
    EXPECT_EQ(english.last().catalogueKey, QStringLiteral("zed"));
    // Every scan makes new identities.
    EXPECT_NE(ActivationAppScan::installedApps(folders()).first().id, english.first().id);
    // A folder that does not exist gives an empty list and no error.
    EXPECT_TRUE(ActivationAppScan::installedApps({root.filePath(QStringLiteral("missing"))}).isEmpty());
}

TEST(DesktopFileFolders, FollowXdgDataHomeAndDirs)
{
    // The environment belongs to the whole process, so the old values are kept and put back for
    // the tests that follow.
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    const QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", "/tmp/data-home");
    // Four entries leave two folders: the relative one is dropped, the slash at the end of
    // "/opt/two/" is removed, and the second "/opt/one" is a duplicate.
    qputenv("XDG_DATA_DIRS", "/opt/one:relative/skipped:/opt/two/:/opt/one");
    const QStringList folders = DesktopFileApplications::defaultSearchFolders();
    // Set but empty counts like unset and brings in the standard folders.
    qputenv("XDG_DATA_DIRS", "");
    const QStringList fallback = DesktopFileApplications::defaultSearchFolders();
    // A null value means that the variable was not set, so it is removed again and not left behind
    // as an empty one.
    oldHome.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", oldHome);
    oldDirs.isNull() ? qunsetenv("XDG_DATA_DIRS") : qputenv("XDG_DATA_DIRS", oldDirs);

    EXPECT_EQ(folders, (QStringList{"/tmp/data-home/applications", "/opt/one/applications", "/opt/two/applications",
                                    "/tmp/data-home/flatpak/exports/share/applications",
                                    "/var/lib/flatpak/exports/share/applications"}));
    // Skips the first folder, which comes from the data home, and looks at the two defaults behind
    // it.
    EXPECT_EQ(fallback.mid(1, 2), (QStringList{"/usr/local/share/applications", "/usr/share/applications"}));
}

TEST(ActivationAppSources, ReadOnAWorkerAndPublishOnTheMainThread)
{
    QThread* main = QThread::currentThread();
    // Atomic because the readers write them on the worker while the test reads them on the main
    // thread.
    std::atomic<bool> readOnMain = false;
    std::atomic<int> topReads = 0;
    ActivationAppSource::Readers readers;
    readers.installedApps = [&] {
        // Once true it stays true, so a single read on the main thread is enough to fail the test.
        readOnMain = readOnMain || QThread::currentThread() == main;
        ActivationApp app;
        app.name = QStringLiteral("Slack");
        return QList<ActivationApp>{app};
    };
    readers.catalogue = [] { return ActivationCatalogue{{"slack", "Messaging (Work)"}}; };
    readers.topAppNames = [&]() -> QStringList {
        readOnMain = readOnMain || QThread::currentThread() == main;
        // The first read succeeds and the second throws, which tests that an exception in a reader
        // does not lose the earlier result.
        if (++topReads == 2)
            throw std::runtime_error("database is locked");
        return {QStringLiteral("slack")};
    };
    // The readers hold references to the locals above, so the source is declared after them and
    // destroyed first.
    ActivationAppSource source(readers);
    QSignalSpy apps(&source, &ActivationAppSource::appsChanged);
    QSignalSpy top(&source, &ActivationAppSource::topAppNamesChanged);
    source.refresh();
    source.refresh(); // asked again while reading: one more read afterwards
    // Nothing can be published yet, because the event loop has not run since the refresh.
    EXPECT_TRUE(source.apps().isEmpty());
    // The counter reaches 2 before the second reader has returned, so the test also waits for the
    // reading to end.
    ASSERT_TRUE(test::waitUntil([&] { return topReads == 2 && !source.isReading(); }));
    EXPECT_FALSE(readOnMain);
    // Two reads publish the applications twice, but the top names only once because their second
    // read failed.
    EXPECT_EQ(apps.count(), 2);
    EXPECT_EQ(top.count(), 1);
    ASSERT_EQ(source.apps().size(), 1);
    EXPECT_EQ(source.catalogue().value(QStringLiteral("slack")), QStringLiteral("Messaging (Work)"));
    // A failed read keeps the names read before.
    EXPECT_EQ(source.topAppNames(), (QStringList{"slack"}));
}

TEST_F(XdgTree, EntryLinesInTheirUsualSpellings)
{
    struct Case {
        const char* file;
        QByteArray content;
        const char* expected; // empty: not offered
    };
    // None of these entries has an Exec line, yet six of the eight are offered. NoDisplay counts
    // only inside [Desktop Entry] and in any letter case, while the group name itself must match
    // exactly.
    const QList<Case> cases{
        {"crlf.desktop", "[Desktop Entry]\r\nType=Application\r\nName=Carriage\r\nName[de]=Wagen\r\n", "Wagen"},
        {"last.desktop", "[Desktop Entry]\nType=Application\nName=No Final Newline", "No Final Newline"},
        {"spaced.desktop", "# made by hand\n\n[Desktop Entry]\n  Type = Application\nName = Spaced  \n", "Spaced"},
        {"action.desktop", "[Desktop Entry]\nType=Application\nName=Main\n[Desktop Action Hide]\nNoDisplay=true\n",
         "Main"},
        {"late.desktop", "[Desktop Action A]\nName=Action\n[Desktop Entry]\nType=Application\nName=Late Group\n",
         "Late Group"},
        {"shouting.desktop", "[Desktop Entry]\nType=Application\nName=Shout\nNoDisplay=TRUE\n", ""},
        {"falsehidden.desktop", "[Desktop Entry]\nType=Application\nName=Kept\nHidden=false\n", "Kept"},
        {"wronggroup.desktop", "[desktop entry]\nType=Application\nName=Lower Group\n", ""},
    };
    for (const Case& c : cases)
        write("home", QString::fromLatin1(c.file), c.content);
    QStringList expected;
    for (const Case& c : cases)
        if (*c.expected)
            expected << QString::fromLatin1(c.expected);
    // Both lists are sorted the same way, so the comparison does not depend on the order of the
    // scan.
    std::sort(expected.begin(), expected.end());
    QStringList names;
    for (const ActivationApp& app :
         ActivationAppScan::installedApps({applications("home")}, QLocale(QLocale::German, QLocale::Germany)))
        names << app.displayName;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
}
