/*
 * Runs whole sync cycles between simulated machines that share one SyncPeer, the server side. A
 * Machine owns real clients and a FilesyncManager over its own temporary folder; an edit is
 * written to disk, queued, sent by one machine's cycle and fetched by the other's. The order of
 * cycles is therefore part of each test: the sender's must end before the receiver's begins.
 * Failures are staged through peer.intercept, which may answer a request itself or return nullopt
 * to let the peer handle it.
 */
#include "cloud/FilesyncManager.h"
#include "SyncPeer.h"
#include "UtilTestHelpers.h"
#include "cloud/APIManager.h"
#include "cloud/AccountManager.h"
#include "cloud/Vault.h"
#include "platform/fake/InMemorySecureStore.h"
#include "support/EventLoop.h"
#include "support/TaskOutcome.h"
#include "support/TempDir.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"

#include <gtest/gtest.h>

using namespace velm;
using namespace velm::test;

namespace {

// The wait helpers are used here on tasks that yield a value, so this gives a void task one. An
// exception from the task passes through the co_await and reaches the helper unchanged.
QCoro::Task<bool> completed(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

// Stands in for the user: answers at once with the preset choice and records which paths were
// asked about, so a test can also prove that no question came up.
class ScriptedPrompt final : public FilesyncConflictPrompt {
public:
    QCoro::Task<bool> askKeepLocalVersion(QString syncPath) override
    {
        asked.append(syncPath);
        co_return keep;
    }
    // True keeps the local file, false takes the server's copy.
    bool keep = true;
    QStringList asked;
};

/// One of the user's machines: its own folder, defaults, keychain and clients.
struct Machine {
    // An empty accountKey stores no key at all. Two machines built with the default key can open
    // each other's files. The manager is created last, when the address, email and key are in
    // place.
    explicit Machine(SyncPeer& peer, const QString& accountKey = QStringLiteral("shared-account-key"))
    {
        defaults.setValue(QString::fromLatin1(APIManager::kBaseURLKey), peer.baseURL());
        defaults.setValue(QStringLiteral("userEmail"), QStringLiteral("me@example.org"));
        if (!accountKey.isEmpty())
            waitForValue(vault.setString(accountKey, VaultItemKind::accountKey));
        restart();
    }

    /// A new process over the same folder, defaults and keychain.
    void restart()
    {
        // The old manager is destroyed before the new one is built, so two managers never work on
        // the same folder and defaults at once.
        manager.reset();
        // The folder is passed as a function, so a changed root is seen the next time the manager
        // asks for it.
        manager = std::make_unique<FilesyncManager>(service, account, vault, defaults, notifications, prompt,
                                                    [this] { return root; });
        // Long enough that the timer does not fire during a test; apart from what enabling and
        // starting set off, cycles run when the test calls for them.
        manager->setSyncInterval(std::chrono::hours(1));
        notifications.addObserver(QString(notifications::filesyncFileUpdated), manager.get(),
                                  [this](const Notification& n) { updated.append(n.object.toString()); });
    }

    // Enabling and cycles go on in the event loop after the call that began them. Checking files
    // or queues before both have ended would catch a half-done state.
    void settle()
    {
        EXPECT_TRUE(waitUntil([&] { return !manager->isCycleRunning() && !manager->isEnabling(); }));
    }
    void enable()
    {
        // waitForOutcome also accepts a task that failed, so enabling with a failing server does
        // not end the test by an exception.
        waitForOutcome(completed(manager->enableFilesync()));
        settle();
    }
    void cycle()
    {
        // A cycle that is already running may have read its queue before the latest edit, so it is
        // allowed to finish first.
        settle();
        waitForValue(completed(manager->runCycle()));
    }
    QString path(const QString& relative) const { return QDir(root).filePath(relative); }
    // With queue set to false the file changes on disk but the manager is not told, as with files
    // that were there before sync was turned on.
    void edit(const QString& relative, const QByteArray& contents, bool queue = true)
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        // Closing flushes the bytes, so an upload that starts from the queue reads the whole file.
        file.close();
        if (queue)
            manager->queueUpload(path(relative));
    }
    QByteArray contents(const QString& relative) const
    {
        QFile file(path(relative));
        // The marker keeps a missing file apart from an empty one, which would otherwise both read
        // as an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
    }

    TempDir folder;
    /// The user data folder now; a move changes it.
    QString root = folder.path();
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    InMemorySecureStore secureStore;
    Vault vault{secureStore, defaults};
    HttpClient http;
    APIManager api{http, secureStore, defaults, {QStringLiteral("device"), QStringLiteral("1.0.0"), {}}};
    FilesyncService service{api, http, vault};
    AccountManager account{http, api, vault, defaults, QStringLiteral("device")};
    NotificationCenter notifications;
    ScriptedPrompt prompt;
    // Declared after the services and the prompt it refers to, so it is destroyed before them.
    std::unique_ptr<FilesyncManager> manager;
    QStringList updated;
};

class FilesyncManagerTest : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so files, counters and intercepts do not
    // carry over. The machines are locals of the test and are gone before the peer.
    SyncPeer peer;
};

} // namespace

TEST_F(FilesyncManagerTest, TwoMachinesShareEditsAndDeletions)
{
    Machine a(peer);
    a.edit(QStringLiteral("settings/settings.json"), R"({"theme":"dark"})", false);
    a.edit(QStringLiteral("modes/m1.json"), R"({"name":"Mail"})", false);
    // The upper-case extension and the subfolder are both accepted, while notes.txt below is left
    // out because it is not JSON.
    a.edit(QStringLiteral("models/sub/config.JSON"), R"({"id":"c"})", false);
    a.edit(QStringLiteral("modes/notes.txt"), "not synced", false);
    a.edit(QStringLiteral("modes/stale.json"), "{}", false);
    a.manager->queueDelete(a.path(QStringLiteral("modes/stale.json"))); // queued while off: discarded
    a.enable();
    EXPECT_TRUE(a.manager->filesyncEnabled());
    EXPECT_EQ(peer.files.keys(),
              (QStringList{QStringLiteral("models/sub/config.JSON"), QStringLiteral("modes/m1.json"),
                           QStringLiteral("modes/stale.json"), QStringLiteral("settings/settings.json")}));
    // What the peer stores is the sealed envelope, so the mode's name must not be readable in it.
    EXPECT_FALSE(peer.files.value(QStringLiteral("modes/m1.json")).envelope.contains("Mail"));
    EXPECT_EQ(peer.requestsTo("/file/delete"), 0);

    Machine b(peer);
    const int uploadsBefore = peer.requestsTo("/file/upload");
    b.enable();
    EXPECT_EQ(peer.requestsTo("/file/upload"), uploadsBefore); // the second machine uploads nothing of its own
    EXPECT_EQ(b.contents(QStringLiteral("modes/m1.json")), R"({"name":"Mail"})");
    EXPECT_EQ(b.contents(QStringLiteral("models/sub/config.JSON")), R"({"id":"c"})");
    EXPECT_EQ(b.manager->lastCounter(), peer.counter);
    EXPECT_TRUE(b.prompt.asked.isEmpty());

    b.edit(QStringLiteral("modes/m1.json"), R"({"name":"Mail 2"})");
    // The file goes first and the deletion is queued afterwards, as the manager would find it when
    // a user removes a mode.
    QFile::remove(b.path(QStringLiteral("modes/stale.json")));
    b.manager->queueDelete(b.path(QStringLiteral("modes/stale.json")));
    b.cycle();
    EXPECT_TRUE(b.manager->pendingUploads().isEmpty());
    a.cycle();
    EXPECT_EQ(a.contents(QStringLiteral("modes/m1.json")), R"({"name":"Mail 2"})");
    EXPECT_FALSE(QFile::exists(a.path(QStringLiteral("modes/stale.json"))));
    // Observers hear of a deletion as well as of an edit, both under the path relative to the
    // folder.
    EXPECT_TRUE(a.updated.contains(QStringLiteral("modes/m1.json")));
    EXPECT_TRUE(a.updated.contains(QStringLiteral("modes/stale.json")));
    EXPECT_TRUE(a.prompt.asked.isEmpty());
    EXPECT_EQ(a.manager->lastCounter(), peer.counter);
}

TEST_F(FilesyncManagerTest, AfterAFolderMoveChangesAreWrittenAndSentFromTheNewFolder)
{
    Machine a(peer);
    a.enable();
    Machine b(peer);
    b.enable();

    TempDir elsewhere;
    const QString before = b.root;
    const QString moved = elsewhere.filePath(QStringLiteral("velmorandine"));
    // The folder itself is renamed, so any path the manager had kept from before would now point
    // to nothing, or bring the old folder back on the next write.
    ASSERT_TRUE(QDir().rename(before, moved));
    b.root = moved;

    a.edit(QStringLiteral("modes/m1.json"), R"({"name":"Mail"})");
    a.cycle();
    b.cycle();
    EXPECT_EQ(b.contents(QStringLiteral("modes/m1.json")), R"({"name":"Mail"})");
    // Nothing re-created the folder the move left.
    EXPECT_FALSE(QFileInfo::exists(before));

    b.edit(QStringLiteral("settings/settings.json"), R"({"theme":"light"})");
    // The queue holds paths relative to the folder. If the old root were still in use, this file
    // would lie outside it and could not be queued under this name.
    EXPECT_EQ(b.manager->pendingUploads(), QSet<QString>{QStringLiteral("settings/settings.json")});
    b.cycle();
    a.cycle();
    EXPECT_EQ(a.contents(QStringLiteral("settings/settings.json")), R"({"theme":"light"})");
    EXPECT_FALSE(QFileInfo::exists(before));
}

TEST_F(FilesyncManagerTest, ConflictsAreAskedAndBothAnswersHold)
{
    Machine a(peer);
    a.edit(QStringLiteral("modes/m1.json"), "v1", false);
    a.enable();
    Machine b(peer);
    b.enable();

    // The other machine's clock runs an hour ahead, so the server copy looks
    // newer; the unsynced local edit must still not be overwritten silently.
    peer.clockOffsetSeconds = 3600;
    a.edit(QStringLiteral("modes/m1.json"), "from A");
    a.cycle();
    b.edit(QStringLiteral("modes/m1.json"), "from B");
    b.prompt.keep = true;
    b.cycle();
    EXPECT_EQ(b.prompt.asked, QStringList{QStringLiteral("modes/m1.json")});
    EXPECT_EQ(b.contents(QStringLiteral("modes/m1.json")), "from B");
    // "Keep My Version" sends the kept version; A receives it.
    a.cycle();
    EXPECT_EQ(a.contents(QStringLiteral("modes/m1.json")), "from B");

    // The other way: A takes the backup version and drops its own edit.
    peer.clockOffsetSeconds = 0;
    b.edit(QStringLiteral("modes/m1.json"), "B again");
    b.cycle();
    // Queued but not yet sent when A's cycle meets B's newer version, so both sides have changed
    // the file since they last agreed.
    a.edit(QStringLiteral("modes/m1.json"), "A local");
    a.prompt.keep = false;
    a.cycle();
    EXPECT_EQ(a.prompt.asked, QStringList{QStringLiteral("modes/m1.json")});
    EXPECT_EQ(a.contents(QStringLiteral("modes/m1.json")), "B again");
    // Taking the server's copy also has to drop the queued upload, or a later cycle would send the
    // file back.
    EXPECT_TRUE(a.manager->pendingUploads().isEmpty());
    EXPECT_EQ(peer.files.value(QStringLiteral("modes/m1.json")).counter, peer.counter);

    // A local file written after the server copy (not queued) is asked about too.
    b.edit(QStringLiteral("modes/m1.json"), "B third");
    b.cycle();
    a.edit(QStringLiteral("modes/m1.json"), "A newer on disk", false);
    {
        QFile file(a.path(QStringLiteral("modes/m1.json")));
        // setFileTime needs an open file, and ReadWrite leaves the contents alone where WriteOnly
        // would empty them.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Ten minutes ahead puts the local file clearly after the server copy, whatever the
        // resolution of the file system's time stamps.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(600), QFileDevice::FileModificationTime));
    }
    a.prompt.keep = true;
    a.cycle();
    EXPECT_EQ(a.prompt.asked.size(), 2);
    EXPECT_EQ(a.contents(QStringLiteral("modes/m1.json")), "A newer on disk");
}

TEST_F(FilesyncManagerTest, AnUploadFailingMidwayAndQueuedChangesSurviveARestart)
{
    Machine a(peer);
    a.enable();
    a.edit(QStringLiteral("modes/a.json"), "A");
    a.edit(QStringLiteral("modes/b.json"), "B");
    // Only the upload whose multipart body names modes/b.json gets the 500, so in the same cycle
    // a.json arrives and b.json does not.
    peer.intercept = [](const LoopbackHttpServer::Request& request) -> std::optional<LoopbackHttpServer::Response> {
        if (request.path == "/file/upload" && request.body.contains("filename=\"modes/b.json\""))
            return LoopbackHttpServer::json("{}", 500);
        return std::nullopt;
    };
    LogCapture logs;
    a.cycle();
    EXPECT_TRUE(peer.files.contains(QStringLiteral("modes/a.json")));
    EXPECT_FALSE(peer.files.contains(QStringLiteral("modes/b.json")));
    EXPECT_EQ(
        logs.linesContaining(QStringLiteral("Failed to upload modes/b.json: uploadFailed(statusCode: 500)")).size(), 1);

    // Quit with that failure and a fresh edit still queued.
    a.edit(QStringLiteral("settings/settings.json"), "S");
    a.restart();
    peer.intercept = {};
    // Read before startIfEnabled(), so the queue can only have come from the defaults. It holds
    // the failed upload next to the fresh edit, but not a.json, which was sent.
    EXPECT_EQ(a.manager->pendingUploads(),
              (QSet<QString>{QStringLiteral("modes/b.json"), QStringLiteral("settings/settings.json")}));
    a.manager->startIfEnabled();
    EXPECT_TRUE(waitUntil([&] { return peer.files.contains(QStringLiteral("settings/settings.json")); }));
    a.settle();
    EXPECT_TRUE(peer.files.contains(QStringLiteral("modes/b.json")));
    EXPECT_TRUE(a.manager->pendingUploads().isEmpty());
    // The stored copy has to be emptied together with the one in memory, or the next launch would
    // send the same files again.
    EXPECT_TRUE(a.defaults.stringListValue(QString::fromLatin1(FilesyncManager::kPendingUploadsKey)).isEmpty());
}

TEST_F(FilesyncManagerTest, AnUploadThatKeepsConflictingIsAFailureKeptForLater)
{
    Machine a(peer);
    a.enable();
    a.edit(QStringLiteral("modes/m.json"), "mine");
    // Each upload is told that its base counter is out of date, however often the manager catches
    // up and tries again.
    peer.intercept = [](const LoopbackHttpServer::Request& request) -> std::optional<LoopbackHttpServer::Response> {
        if (request.path == "/file/upload")
            return LoopbackHttpServer::json("{}", 409);
        return std::nullopt;
    };
    LogCapture logs;
    const int queriesBefore = peer.requestsTo("/file/check-updates");
    a.cycle();
    // The third attempt is logged but sends nothing: two uploads go out, both answered 409, and
    // the manager gives up as the third begins. Each of the two conflicts costs one query for
    // changes, and the cycle itself makes one, which gives 3.
    EXPECT_EQ(peer.requestsTo("/file/upload"), 2);
    EXPECT_EQ(peer.requestsTo("/file/check-updates") - queriesBefore, 3); // the cycle's own and one per conflict
    EXPECT_EQ(logs.linesContaining(QStringLiteral("Attempting upload (3) for modes/m.json")).size(), 1);
    EXPECT_EQ(
        logs.linesContaining(QStringLiteral("Aborting upload after two conflict retries for modes/m.json")).size(), 1);
    EXPECT_TRUE(logs.linesContaining(QStringLiteral("Successfully uploaded: modes/m.json")).isEmpty());
    EXPECT_EQ(a.manager->pendingUploads(), QSet<QString>{QStringLiteral("modes/m.json")});

    peer.intercept = {};
    a.cycle();
    EXPECT_TRUE(peer.files.contains(QStringLiteral("modes/m.json")));
}

TEST_F(FilesyncManagerTest, WithoutAnAccountKeySyncStaysOffAndSaysWhy)
{
    Machine a(peer, QString());
    a.edit(QStringLiteral("modes/m.json"), "{}", false);
    LogCapture logs;
    a.manager->setFilesyncEnabled(true);
    // The switch is turned back from the event loop and not inside setFilesyncEnabled(), so the
    // test has to wait for it.
    EXPECT_TRUE(waitUntil([&] { return !a.manager->filesyncEnabled(); }));
    EXPECT_FALSE(a.manager->disabledReason().isEmpty());
    EXPECT_EQ(logs.linesContaining(QStringLiteral("File sync stays off: no account key is stored")).size(), 1);
    // Leaves time for a late request to arrive. The count must stay at zero, since without a key
    // nothing could be sealed or opened.
    spinFor(50);
    EXPECT_EQ(peer.server.requestCount(), 0);

    // A relaunch with the switch stored on does not start either.
    a.defaults.setValue(QString::fromLatin1(FilesyncManager::kEnabledKey), true);
    a.manager->startIfEnabled();
    EXPECT_TRUE(waitUntil([&] { return !a.manager->filesyncEnabled(); }));
    EXPECT_FALSE(a.manager->isPeriodicSyncRunning());
    EXPECT_EQ(peer.server.requestCount(), 0);
}

TEST_F(FilesyncManagerTest, AFailedUserCreationTurnsTheSwitchBackOff)
{
    Machine a(peer);
    peer.intercept = [](const LoopbackHttpServer::Request& request) -> std::optional<LoopbackHttpServer::Response> {
        // Creating the user comes before any file traffic, so a failure here must leave the peer
        // without a single file request.
        if (request.path == "/users/create")
            return LoopbackHttpServer::json("{}", 500);
        return std::nullopt;
    };
    a.manager->setFilesyncEnabled(true);
    EXPECT_TRUE(waitUntil([&] { return !a.manager->filesyncEnabled(); }));
    EXPECT_FALSE(a.manager->isEnabling());
    EXPECT_EQ(peer.requestsTo("/file/"), 0);
}

TEST_F(FilesyncManagerTest, AChangeThatFailedToApplyIsFetchedAgain)
{
    Machine a(peer);
    a.edit(QStringLiteral("modes/m.json"), "content", false);
    a.enable();
    // Put into the peer directly, since a machine would not upload a path that leaves its folder.
    // Raising the counter makes it look like a genuine change to B.
    peer.files.insert(QStringLiteral("../outside.json"), {"x", ++peer.counter, QString(), false});

    Machine b(peer);
    int downloads = 0;
    peer.intercept = [&](const LoopbackHttpServer::Request& request) -> std::optional<LoopbackHttpServer::Response> {
        // The short-circuit counts download requests alone and fails just the first of them.
        if (request.path == "/file/download" && ++downloads == 1)
            return LoopbackHttpServer::json("{}", 500);
        return std::nullopt;
    };
    LogCapture logs;
    b.enable(); // the initial sync fails to fetch the file; the first cycle fetches it again
    EXPECT_EQ(logs.linesContaining(QStringLiteral("Download failed for modes/m.json")).size(), 1);
    EXPECT_EQ(logs.linesContaining(QStringLiteral("Download failed for ../outside.json")).size(), 1);
    // One failed and one repeated request for modes/m.json. The path outside the folder is refused
    // before a download is sent, or there would be more than 2.
    EXPECT_EQ(downloads, 2);
    EXPECT_EQ(b.contents(QStringLiteral("modes/m.json")), "content");
    // The counter passes the refused change too. If it waited for that one, every cycle would
    // fetch the same list again.
    EXPECT_EQ(b.manager->lastCounter(), peer.counter);
    b.cycle(); // nothing left to fetch, and the refused path is not retried
    EXPECT_EQ(downloads, 2);
    EXPECT_EQ(logs.linesContaining(QStringLiteral("Download failed for ../outside.json")).size(), 1);
    EXPECT_FALSE(QFile::exists(b.folder.path() + QStringLiteral("/../outside.json")));
}

TEST_F(FilesyncManagerTest, UnauthorizedStopsThePeriodicSyncButKeepsTheSwitch)
{
    Machine a(peer);
    a.enable();
    EXPECT_TRUE(a.manager->isPeriodicSyncRunning());
    peer.intercept = [](const LoopbackHttpServer::Request& request) -> std::optional<LoopbackHttpServer::Response> {
        // The path carries the query "?since=" with a counter, so it is compared by its beginning.
        if (request.path.startsWith("/file/check-updates"))
            return LoopbackHttpServer::json("{}", 401);
        return std::nullopt;
    };
    LogCapture logs;
    a.cycle();
    EXPECT_FALSE(a.manager->isPeriodicSyncRunning());
    // The switch is the user's choice and survives the 401; just the timer stops, so requests are
    // not repeated with credentials the server has turned down.
    EXPECT_TRUE(a.manager->filesyncEnabled());
    EXPECT_EQ(logs.linesContaining(QStringLiteral("Filesync unauthorized (401)")).size(), 1);
}
