/*
 * Runs the folder lookup and the folder move against a temporary home directory and in-memory
 * settings. The lookup reads a stored parent directory, or chooses and stores one on first use,
 * and the other paths for user data are built below that parent. The move tests start from a
 * stored parent with one data file in it and check the result, the stored parent, the files on
 * disk and the alerts together. Alerts and change announcements arrive through the event loop, so
 * a test has to let it run before judging them.
 */
#include "util/AppFolders.h"
#include "util/UserDefaults.h"

#include "UtilTestHelpers.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

#include <sys/stat.h>

using namespace velm;
using velm::test::AlertCapture;
using velm::test::LogCapture;
using velm::test::ScopedEnvironment;
using velm::test::TempDir;

namespace {

// Gives each test its own home and settings. The members' order matters: `folders` is built from
// `defaults`, so `defaults` must be declared first. Both exist before the constructor body sets
// HOME, so the tests rely on the environment being read when a folder is asked for.
class AppFoldersTest : public ::testing::Test {
protected:
    AppFoldersTest() : defaults(std::make_unique<InMemoryDefaultsBackend>())
    {
        home = temp.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        env.set("HOME", home);
        // Keeps the lookup away from the developer's own user-dirs.dirs, which could name another
        // documents folder.
        env.set("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
        // With the variable unset, the default below the home directory, .local/share, applies.
        env.unset("XDG_DATA_HOME");
    }

    QString documents() const { return home + QStringLiteral("/Documents"); }
    // Reads the setting directly, so a test can tell what was saved from what a call merely
    // returned. Since toString also converts numbers, it doesn't show the stored type.
    QString stored() const { return defaults.value(QStringLiteral("appFolderDirectory")).toString(); }
    void store(const QString& parent) { defaults.setValue(QStringLiteral("appFolderDirectory"), parent); }

    TempDir temp;
    ScopedEnvironment env;
    QString home;
    UserDefaults defaults;
    AppFolders folders{defaults};
};

TEST_F(AppFoldersTest, FirstResolutionChoosesDocumentsOnlyForAnInstallationUsedBefore)
{
    struct Case {
        bool folderInDocuments;
        bool hasLaunchedBefore;
        bool completedOnboarding;
        bool expectDocuments;
    };
    // Any one of the three signs of earlier use is enough for Documents; with none of them the
    // parent is the home directory itself.
    const Case cases[] = {
        {false, false, false, false},
        {true, false, false, true},
        {false, true, false, true},
        {false, false, true, true},
        {true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.folderInDocuments << c.hasLaunchedBefore << c.completedOnboarding);
        // Each row must start as a first resolution. The call below stores its answer, and without
        // this reset the next row would get that stored parent back instead of choosing again.
        QDir(documents()).removeRecursively();
        defaults.remove(QStringLiteral("appFolderDirectory"));
        if (c.folderInDocuments)
            QDir().mkpath(documents() + QStringLiteral("/velmorandine"));
        defaults.setValue(QStringLiteral("hasLaunchedBefore"), c.hasLaunchedBefore);
        defaults.setValue(QStringLiteral("completedOnboarding"), c.completedOnboarding);

        const QString expected = c.expectDocuments ? documents() : home;
        EXPECT_EQ(folders.appDataParentDirectory(), expected);
        EXPECT_EQ(stored(), expected);
        EXPECT_EQ(folders.userDataFolder(), expected + QStringLiteral("/velmorandine"));
    }
}

TEST_F(AppFoldersTest, DocumentsFolderComesFromXdgUserDirs)
{
    QDir().mkpath(home + QStringLiteral("/.config"));
    QFile dirs(home + QStringLiteral("/.config/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // Closing flushes the line to disk; until then the lookup could find an empty file.
    dirs.close();
    // This folder is the sign of earlier use. Without it the second check would give the home
    // directory, whatever the documents folder is called.
    QDir().mkpath(home + QStringLiteral("/Dokumente/velmorandine"));

    EXPECT_EQ(SystemFolders::fromEnvironment().documents, home + QStringLiteral("/Dokumente"));
    EXPECT_EQ(folders.appDataParentDirectory(), home + QStringLiteral("/Dokumente"));
}

TEST_F(AppFoldersTest, StoredParentIsReturnedUnchangedAndSubfoldersAreCreatedOnDemand)
{
    const QString parent = temp.filePath(QStringLiteral("elsewhere/deeper"));
    store(parent);
    EXPECT_EQ(folders.appDataParentDirectory(), parent);
    // Asking for the parent creates nothing; only the subfolder call below makes the whole chain
    // of directories.
    EXPECT_FALSE(QFileInfo::exists(parent));

    const QString modes = folders.appSubfolder(QStringLiteral("modes"));
    EXPECT_EQ(modes, parent + QStringLiteral("/velmorandine/modes"));
    EXPECT_TRUE(QFileInfo(modes).isDir());
    EXPECT_EQ(stored(), parent);
}

TEST_F(AppFoldersTest, StoredValueThatIsNotAnAbsolutePathIsReplaced)
{
    // The number reads as the text "42", which is a relative path too. With no sign of earlier use
    // in this test, the replacement is the home directory in all three cases.
    const QVariant values[] = {42, QString(), QStringLiteral("relative/parent")};
    for (const QVariant& value : values) {
        SCOPED_TRACE(value.toString().toStdString());
        defaults.setValue(QStringLiteral("appFolderDirectory"), value);
        EXPECT_EQ(folders.appDataParentDirectory(), home);
        // The type is checked separately because stored() would turn a leftover number into text.
        EXPECT_EQ(defaults.value(QStringLiteral("appFolderDirectory")).typeId(), QMetaType::QString);
        EXPECT_EQ(stored(), home);
    }
}

TEST_F(AppFoldersTest, SubfolderCreationFailureIsLoggedAndPathStillReturned)
{
    LogCapture log;
    // A plain file where a directory is needed makes the creation fail without relying on
    // permissions, which wouldn't stop a test run as root.
    temp.write(QStringLiteral("blocker"), "a file, not a folder");
    store(temp.filePath(QStringLiteral("blocker")));
    const QString path = folders.appSubfolder(QStringLiteral("settings"));
    // The caller gets the path even though nothing exists there, so a returned path is no proof of
    // a usable directory.
    EXPECT_EQ(path, temp.filePath(QStringLiteral("blocker/velmorandine/settings")));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Could not create directory at ") + path).size(), 1);
}

TEST_F(AppFoldersTest, ApplicationSupportFollowsXdgDataHome)
{
    EXPECT_EQ(folders.applicationSupportFolder(), home + QStringLiteral("/.local/share/velmorandine"));
    EXPECT_TRUE(QFileInfo(home + QStringLiteral("/.local/share/velmorandine")).isDir());

    const QString dataHome = temp.filePath(QStringLiteral("data"));
    // The same `folders` object must follow the change, so the value can't be cached from the
    // first call.
    env.set("XDG_DATA_HOME", dataHome);
    EXPECT_EQ(folders.applicationSupportFolder(), dataHome + QStringLiteral("/velmorandine"));
    EXPECT_TRUE(QFileInfo(dataHome + QStringLiteral("/velmorandine")).isDir());

    // A relative value is invalid by the XDG rules and ignored.
    env.set("XDG_DATA_HOME", QStringLiteral("relative/data"));
    EXPECT_EQ(folders.applicationSupportFolder(), home + QStringLiteral("/.local/share/velmorandine"));
}

// Unlike appSubfolder, this call reports failure to its caller with an empty optional, and it
// leaves the app folder itself uncreated.
TEST_F(AppFoldersTest, CurrentAppFolderCreatesTheParentOnlyAndFailsWhenItCannot)
{
    const QString parent = temp.filePath(QStringLiteral("new/parent"));
    store(parent);
    EXPECT_EQ(folders.currentAppFolder(), parent + QStringLiteral("/velmorandine"));
    EXPECT_TRUE(QFileInfo(parent).isDir());
    EXPECT_FALSE(QFileInfo::exists(parent + QStringLiteral("/velmorandine")));

    LogCapture log;
    temp.write(QStringLiteral("file"), "x");
    // The parent would have to be made below a plain file, so creating it fails.
    store(temp.filePath(QStringLiteral("file/parent")));
    EXPECT_EQ(folders.currentAppFolder(), std::nullopt);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Failed to create app folder: ")).size(), 1);
}

// Starts each move test with a stored parent and one data file. The base constructor has already
// run, so storing the parent here also keeps first resolution out of these tests.
class AppFolderMoveTest : public AppFoldersTest {
protected:
    AppFolderMoveTest()
    {
        oldParent = temp.filePath(QStringLiteral("old"));
        store(oldParent);
        temp.write(QStringLiteral("old/velmorandine/modes/default.json"), "{}");
    }
    QString oldParent;
    AlertCapture alerts;
};

TEST_F(AppFolderMoveTest, SuccessMovesTheDataAndStoresTheNewParent)
{
    const QString newParent = temp.filePath(QStringLiteral("new"));
    // The destination parent has to exist beforehand; a missing one makes the move fail, as the
    // next test shows.
    QDir().mkpath(newParent);
    EXPECT_EQ(folders.moveAppFolder(newParent), AppFolders::MoveResult::moved);
    EXPECT_EQ(stored(), newParent);
    EXPECT_TRUE(QFileInfo::exists(newParent + QStringLiteral("/velmorandine/modes/default.json")));
    EXPECT_FALSE(QFileInfo::exists(oldParent + QStringLiteral("/velmorandine")));
    EXPECT_EQ(folders.appSubfolder(QStringLiteral("modes")), newParent + QStringLiteral("/velmorandine/modes"));
    // An alert would arrive through the event loop, so it gets 20 ms to show up before its absence
    // is checked.
    velm::test::spinFor(20);
    EXPECT_TRUE(alerts.alerts.isEmpty());
}

TEST_F(AppFolderMoveTest, ConflictAndFailureKeepTheLocationAndTheData)
{
    struct Case {
        const char* name;
        QString parent;
        AppFolders::MoveResult result;
        QString title;
        QString textStart;
    };
    const QString occupied = temp.filePath(QStringLiteral("occupied"));
    temp.write(QStringLiteral("occupied/velmorandine/marker"), "theirs");
    // Only the missing parent pins the system's error text. The relative and empty parents pin
    // just the fixed beginning, and the comparison below is by prefix because more text follows
    // it.
    const Case cases[] = {
        {"conflict", occupied, AppFolders::MoveResult::destinationExists, QStringLiteral("Folder already exists"),
         QStringLiteral("A velmorandine folder already exists in this directory! Please choose a different location "
                        "or move the folder.")},
        {"missing parent", temp.filePath(QStringLiteral("missing")), AppFolders::MoveResult::failed,
         QStringLiteral("Could not move folder"),
         QStringLiteral("Error occured during app folder move: No such file or directory")},
        {"relative parent", QStringLiteral("new"), AppFolders::MoveResult::failed,
         QStringLiteral("Could not move folder"), QStringLiteral("Error occured during app folder move: ")},
        {"empty parent", QString(), AppFolders::MoveResult::failed, QStringLiteral("Could not move folder"),
         QStringLiteral("Error occured during app folder move: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous row's alert, so the wait below can't be satisfied by it and the count
        // of one holds per row. After the loop, the list holds the alert of the last row, the
        // empty parent.
        alerts.alerts.clear();
        EXPECT_EQ(folders.moveAppFolder(c.parent), c.result);
        EXPECT_EQ(stored(), oldParent);
        EXPECT_TRUE(QFileInfo::exists(oldParent + QStringLiteral("/velmorandine/modes/default.json")));
        ASSERT_TRUE(velm::test::waitUntil([&] { return !alerts.alerts.isEmpty(); }));
        EXPECT_EQ(alerts.alerts.size(), 1);
        EXPECT_EQ(alerts.alerts.front().first, c.title);
        EXPECT_TRUE(alerts.alerts.front().second.startsWith(c.textStart)) << alerts.alerts.front().second.toStdString();
    }
    // A conflict must neither overwrite nor merge into the folder already there.
    EXPECT_EQ(temp.read(QStringLiteral("occupied/velmorandine/marker")), "theirs");
    // The failure alert says where the data still is.
    EXPECT_TRUE(alerts.alerts.front().second.contains(oldParent + QStringLiteral("/velmorandine")));
}

TEST_F(AppFolderMoveTest, MoveWithoutDataOnlyChangesTheLocation)
{
    // With nothing to move, the call still succeeds and stores the new parent, so later data goes
    // there.
    QDir(oldParent).removeRecursively();
    const QString newParent = temp.filePath(QStringLiteral("new"));
    QDir().mkpath(newParent);
    EXPECT_EQ(folders.moveAppFolder(newParent), AppFolders::MoveResult::moved);
    EXPECT_EQ(stored(), newParent);
}

TEST_F(AppFolderMoveTest, MoveAcrossFileSystemsCopiesThenRemoves)
{
    // A rename can't cross file systems, and differing device numbers show that the two
    // directories are on separate ones. If they match, a plain rename would do and the copy would
    // go untested, so the test is skipped.
    struct stat tempStatus {}, shmStatus {};
    if (::stat("/dev/shm", &shmStatus) != 0 || ::stat(QFile::encodeName(temp.path()).constData(), &tempStatus) != 0
        || tempStatus.st_dev == shmStatus.st_dev)
        GTEST_SKIP() << "needs /dev/shm on another file system";
    QTemporaryDir other(QStringLiteral("/dev/shm/velm-move-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    EXPECT_EQ(folders.moveAppFolder(other.path()), AppFolders::MoveResult::moved);
    EXPECT_TRUE(QFileInfo::exists(other.path() + QStringLiteral("/velmorandine/modes/default.json")));
    EXPECT_FALSE(QFileInfo::exists(oldParent + QStringLiteral("/velmorandine")));
    EXPECT_EQ(stored(), other.path());
}

// The move runs on another thread while the observer belongs to `context`, which lives on the
// test's thread.
TEST_F(AppFolderMoveTest, OnlyACompletedMoveOnAWorkerIsAnnouncedOnTheMainThread)
{
    QObject context;
    QStringList announced;
    bool onMainThread = true;
    folders.observeUserDataFolder(&context, [&](const QString& folder) {
        announced << folder;
        // Once false it stays false, so a single delivery on the wrong thread fails the check at
        // the end.
        onMainThread = onMainThread && QThread::currentThread() == context.thread();
    });
    const auto moveOnWorker = [this](const QString& parent) {
        AppFolders::MoveResult result = AppFolders::MoveResult::failed;
        std::thread worker([&] { result = folders.moveAppFolder(parent); });
        // Joining makes `result` ready to read. It also blocks the test's thread, so the move must
        // not wait for the announcement to be handled there, or both threads would hang.
        worker.join();
        return result;
    };

    temp.write(QStringLiteral("occupied/velmorandine/marker"), "theirs");
    EXPECT_EQ(moveOnWorker(temp.filePath(QStringLiteral("occupied"))), AppFolders::MoveResult::destinationExists);
    EXPECT_EQ(moveOnWorker(temp.filePath(QStringLiteral("missing"))), AppFolders::MoveResult::failed);
    // Gives a wrongly sent announcement time to arrive; checking at once would pass even if one
    // were queued.
    velm::test::spinFor(50);
    EXPECT_TRUE(announced.isEmpty());

    const QString newParent = temp.filePath(QStringLiteral("new"));
    QDir().mkpath(newParent);
    EXPECT_EQ(moveOnWorker(newParent), AppFolders::MoveResult::moved);
    ASSERT_TRUE(velm::test::waitUntil([&] { return !announced.isEmpty(); }));
    // The observer receives the app folder itself, not the parent passed to the move, and receives
    // it once.
    EXPECT_EQ(announced, QStringList{newParent + QStringLiteral("/velmorandine")});
    EXPECT_TRUE(onMainThread);
    // One alert for the conflict and one for the missing parent; the completed move adds none.
    ASSERT_TRUE(velm::test::waitUntil([&] { return alerts.alerts.size() == 2; }));
}

} // namespace
