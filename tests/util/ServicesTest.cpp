/*
 * Exercises the notification center, the preferences store and critical alerts, which share one
 * concern: what happens on which thread and what outlasts the object that did it. Work handed over
 * from another thread arrives only when the main thread's event loop turns, so those tests join
 * the thread first and then wait on a condition. The preferences tests put a store over a memory
 * or file backend, call sync, and open a second store or inspect the disk to see what was really
 * written.
 */
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/CriticalAlert.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velm;

TEST(NotificationCenterTest, DeliversOnTheMainThreadAndStopsWithTheContext)
{
    NotificationCenter center;
    QStringList seen;
    QThread* deliveredOn = nullptr;
    auto context = std::make_unique<QObject>();
    // The context decides how long the observer lives, so it is held by pointer and can be
    // destroyed midway. The lambda writes to locals without a lock, which is sound only because
    // delivery happens on the main thread.
    center.addObserver(notifications::modesUpdated, context.get(), [&](const Notification& n) {
        seen.append(n.name);
        deliveredOn = QThread::currentThread();
    });

    center.post(notifications::modesUpdated);
    EXPECT_EQ(seen.size(), 1); // synchronous on the main thread

    // The posting thread has ended before the wait begins, so the second delivery has to come from
    // the main thread's event loop.
    std::thread([&] { center.post(notifications::modesUpdated); }).join();
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(deliveredOn, QThread::currentThread());

    // Unlike post, postOnMain queues even when called on the main thread: the count is still 2
    // right after the call.
    center.postOnMain(notifications::modesUpdated);
    EXPECT_EQ(seen.size(), 2); // a later turn
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 3; }));

    // Another name must not reach this observer. Delivery here is synchronous, so the count can be
    // checked at once.
    center.post(notifications::settingsUpdated);
    EXPECT_EQ(seen.size(), 3);

    // Destroying the context ends the observation without a call to removeObserver.
    context.reset();
    center.post(notifications::modesUpdated);
    EXPECT_EQ(seen.size(), 3);
}

TEST(NotificationCenterTest, ObserverRemovedDuringDeliveryIsNotCalled)
{
    NotificationCenter center;
    QObject context;
    int second = 0;
    NotificationCenter::ObserverId secondId = 0;
    // The id is captured by reference because the second observer is registered only afterwards.
    // The first observer runs first and removes the second in the middle of the same post, so a
    // delivery working from a list taken at the start must still check that each entry is
    // registered.
    center.addObserver(QStringLiteral("n"), &context, [&](const Notification&) { center.removeObserver(secondId); });
    secondId = center.addObserver(QStringLiteral("n"), &context, [&](const Notification&) { ++second; });
    center.post(QStringLiteral("n"), true);
    EXPECT_EQ(second, 0);
}

TEST(UserDefaultsTest, RegisteredDefaultsTypedReadsAndChangeSignals)
{
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    defaults.registerDefaults(
        {{QStringLiteral("showApplicationInDock"), true}, {QStringLiteral("errorLoggingEnabled"), false}});
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("showApplicationInDock")));
    // A registered default answers reads but does not count as a stored value.
    EXPECT_FALSE(defaults.contains(QStringLiteral("showApplicationInDock")));
    defaults.setValue(QStringLiteral("showApplicationInDock"), false);
    // Storing false leaves the registered true untouched, so it can still be asked for separately.
    EXPECT_EQ(defaults.registeredValue(QStringLiteral("showApplicationInDock")), QVariant(true));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("showApplicationInDock")));

    QObject context;
    QVariantList changes;
    defaults.observe(QStringLiteral("errorLoggingEnabled"), &context,
                     [&](const QVariant& value) { changes.append(value); });
    // Observers hear of their own key alone: this adds true, the write to other adds nothing, and
    // the removal below adds false, the registered default that shows through again.
    defaults.setValue(QStringLiteral("errorLoggingEnabled"), true);
    defaults.setValue(QStringLiteral("other"), 3);
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("errorLoggingEnabled")));
    defaults.remove(QStringLiteral("errorLoggingEnabled"));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("errorLoggingEnabled")));
    EXPECT_EQ(changes, (QVariantList{true, false}));
    EXPECT_EQ(defaults.intValue(QStringLiteral("other")), 3);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("missing")), QString());
}

TEST(UserDefaultsTest, SettingsFileKeepsValuesAcrossInstances)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("velmorandine.conf"));
    {
        UserDefaults defaults(std::make_unique<SettingsFileDefaultsBackend>(path));
        defaults.setValue(QStringLiteral("appFolderDirectory"), QStringLiteral("/home/u/Documents"));
        defaults.setValue(QStringLiteral("hasLaunchedBefore"), true);
        defaults.sync();
    }
    // The first store is gone by now, so both values have to come from what it left behind at the
    // path.
    UserDefaults reopened(std::make_unique<SettingsFileDefaultsBackend>(path));
    EXPECT_EQ(reopened.stringValue(QStringLiteral("appFolderDirectory")), QStringLiteral("/home/u/Documents"));
    EXPECT_TRUE(reopened.boolValue(QStringLiteral("hasLaunchedBefore")));
}

// What stands in the preferences file's place at start and is no regular
// file is moved aside unread (a FIFO hung the start inside QSettings, also
// behind a link), the preferences start empty and are written to a
// new file, and the store says what it found so that the user is told.
TEST(UserDefaultsTest, APreferencesFileThatIsNoRegularFileIsMovedAsideUnread)
{
    enum class Kind { fifo, linkToFifo, folder };
    const struct {
        const char* name;
        Kind kind;
        // When set, the backend gets no path and must find the file itself through
        // XDG_CONFIG_HOME.
        bool defaultPath;
    } cases[] = {
        {"a FIFO", Kind::fifo, false},
        {"a FIFO where the program looks by default", Kind::fifo, true},
        {"a link to a FIFO", Kind::linkToFifo, false},
        {"a folder", Kind::folder, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        // A null value means the variable was unset; the guard then unsets it again instead of
        // leaving it empty. The guard also runs when an ASSERT returns early.
        const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        const auto restoreEnvironment = qScopeGuard([&] {
            if (configHome.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", configHome);
        });
        const QString path =
            c.defaultPath ? dir.filePath("config/velmorandine/velmorandine.ini") : dir.filePath("velmorandine.ini");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        const QString elsewhere = dir.write("elsewhere.ini", "[General]\nsecret=kept\n");
        switch (c.kind) {
        case Kind::fifo: ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); break;
        case Kind::linkToFifo:
            ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("elsewhere.fifo")).constData(), 0600), 0);
            ASSERT_TRUE(QFile::link(dir.filePath("elsewhere.fifo"), path));
            break;
        case Kind::folder: ASSERT_TRUE(QDir().mkpath(path)); break;
        }
        // Made off this thread, so that a read stuck on the FIFO is seen and let go.
        std::unique_ptr<SettingsFileDefaultsBackend> backend;
        // The flag only ends the wait below. The backend pointer itself is not read on this thread
        // until the join.
        std::atomic<bool> made{false};
        std::thread maker([&] {
            backend = std::make_unique<SettingsFileDefaultsBackend>(c.defaultPath ? QString() : path);
            made = true;
        });
        const bool madeInTime = test::waitUntil([&] { return made.load(); }, 10000);
        // A FIFO opened for reading blocks until a writer appears. Opening the writing end with
        // O_NONBLOCK cannot hang in turn: it fails at once if nobody is reading.
        if (!madeInTime) {
            // Its writer end opened and closed: the stuck read sees the end.
            const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        }
        // The join comes before the assertion, because a failed ASSERT returns and destroying a
        // thread that is still joinable terminates the program.
        maker.join();
        ASSERT_TRUE(madeInTime) << "the start hung reading the preferences file";
        const auto defaults = std::make_unique<UserDefaults>(std::move(backend));
        EXPECT_FALSE(defaults->contains(QStringLiteral("secret"))) << "nothing is read through it";
        const std::optional<UnreadableSettingsFile> found = defaults->unreadableFile();
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->path, path);
        ASSERT_FALSE(found->keptAs.isEmpty());
        EXPECT_EQ(QFileInfo(found->keptAs).path(), QFileInfo(path).path()) << "kept beside it";
        struct stat kept {};
        // lstat does not follow links, so a link moved aside is seen as a link and not as the FIFO
        // it points to.
        ASSERT_EQ(::lstat(QFile::encodeName(found->keptAs).constData(), &kept), 0);
        EXPECT_EQ(kept.st_mode & S_IFMT, mode_t(c.kind == Kind::fifo   ? S_IFIFO
                                                : c.kind == Kind::linkToFifo ? S_IFLNK
                                                                       : S_IFDIR))
            << "kept as it was";

        defaults->setValue(QStringLiteral("hasLaunchedBefore"), true);
        defaults->sync();
        // isFile follows links, so isSymLink is needed as well to tell a new regular file from a
        // link to one.
        const QFileInfo written(path);
        EXPECT_TRUE(written.isFile() && !written.isSymLink()) << "the preferences are written to a file of their own";
        QFile other(elsewhere);
        ASSERT_TRUE(other.open(QIODevice::ReadOnly));
        EXPECT_EQ(other.readAll(), "[General]\nsecret=kept\n") << "the link's target is left as it was";
    }
}

// Dotfile managers keep the preferences file as a link into their own tree:
// it is read and written through, the link left in place.
TEST(UserDefaultsTest, APreferencesFileThatLinksToARegularFileIsReadAndWrittenThrough)
{
    test::TempDir dir;
    const QString target = dir.write("dotfiles/velmorandine.ini", "[General]\nhasLaunchedBefore=true\n");
    const QString path = dir.filePath("velmorandine.ini");
    ASSERT_TRUE(QFile::link(target, path));
    {
        UserDefaults defaults(std::make_unique<SettingsFileDefaultsBackend>(path));
        EXPECT_FALSE(defaults.unreadableFile().has_value());
        // The INI file holds the text "true", which toBool turns into a boolean.
        EXPECT_TRUE(defaults.value(QStringLiteral("hasLaunchedBefore")).toBool());
        defaults.setValue(QStringLiteral("selectedLanguage"), QStringLiteral("de"));
        defaults.sync();
    }
    // Saving by renaming a new file over this path would replace the link and leave the target
    // stale, so both the link and the target's text are checked.
    EXPECT_TRUE(QFileInfo(path).isSymLink()) << "the link is left in place";
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("selectedLanguage=de"));
}

TEST(UserDefaultsTest, SettingsFileKeepsListsOfAnyLengthAsLists)
{
    // Read back as at the next start: the file as text, not this process's cache.
    const struct {
        // A plain QSettings INI file returns a one-item list as a string and an empty list as an
        // invalid value, so those lengths need care. The comma case must stay one item, "a,b", and
        // not split into two.
        const char* key;
        QVariant written;
        QStringList expected;
    } cases[] = {
        {"empty", QStringList{}, {}},
        {"one", QStringList{QStringLiteral("card-1")}, {QStringLiteral("card-1")}},
        {"oneWithComma", QStringList{QStringLiteral("a,b")}, {QStringLiteral("a,b")}},
        {"two", QStringList{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("a"), QStringLiteral("b")}},
        {"variantOne", QVariantList{QStringLiteral("x")}, {QStringLiteral("x")}},
    };
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("velmorandine.conf"));
    {
        UserDefaults defaults(std::make_unique<SettingsFileDefaultsBackend>(path));
        for (const auto& c : cases)
            defaults.setValue(QString::fromLatin1(c.key), c.written);
        defaults.sync();
    }
    // A fresh file of the same text, so nothing is answered from this process's cache.
    const QString copy = dir.filePath(QStringLiteral("copy.conf"));
    ASSERT_TRUE(QFile::copy(path, copy));
    UserDefaults reopened(std::make_unique<SettingsFileDefaultsBackend>(copy));
    // The stored empty list must win over this default; if it were taken for a missing value, the
    // read would give "default".
    reopened.registerDefaults({{QStringLiteral("empty"), QStringList{QStringLiteral("default")}}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const QVariant value = reopened.value(QString::fromLatin1(c.key));
        // The type is checked apart from the content, since toStringList would also turn a bare
        // string into a one-item list.
        EXPECT_EQ(value.typeId(), QMetaType::QStringList);
        EXPECT_EQ(value.toStringList(), c.expected);
        EXPECT_TRUE(reopened.contains(QString::fromLatin1(c.key)));
    }
}

TEST(CriticalAlertTest, ShownLaterOnTheMainThreadAndRecordedWithoutDisplay)
{
    QThread* shownOn = nullptr;
    QStringList shown;
    // The presenter holds references to this test's locals, so it may stay installed only while
    // they live.
    setCriticalAlertPresenter([&](const QString& message, const QString& info) {
        shownOn = QThread::currentThread();
        shown.append(message + QLatin1Char('|') + info);
    });
    // The call returns without showing anything: after the join the list is still empty, and the
    // alert appears once the main thread's event loop turns.
    std::thread([] { showCriticalAlert(QStringLiteral("Download failed"), QStringLiteral("Disk full")); }).join();
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown.first(), QStringLiteral("Download failed|Disk full"));
    EXPECT_EQ(shownOn, QThread::currentThread());

    // The default presenter off screen records instead of blocking on a dialog.
    setCriticalAlertPresenter({});
    // The record may already hold alerts from earlier in the process, so the growth by one is
    // checked and not a fixed size.
    const auto before = recordedCriticalAlerts().size();
    showCriticalAlert(QStringLiteral("No display"));
    ASSERT_TRUE(test::waitUntil([&] { return recordedCriticalAlerts().size() == before + 1; }));
    EXPECT_EQ(recordedCriticalAlerts().last(), QStringLiteral("No display"));
}
