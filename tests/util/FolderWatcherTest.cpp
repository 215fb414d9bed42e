/*
 * Checks a watcher that reports changes of one folder and, when the folder is deleted or renamed,
 * creates it again and goes on watching. The fixture makes the folder, collects each reported
 * event set in calls, and remembers in seen how far earlier waits have read. Events arrive while
 * the event loop runs, so a test changes the folder first and then waits. The limit on re-arms in
 * a row is tested together with the ordinary change that resets their count.
 */
#include "util/FolderWatcher.h"

#include "UtilTestHelpers.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::LogCapture;
using velm::test::TempDir;
using velm::test::waitUntil;
using Event = FolderWatcher::Event;

namespace {

constexpr FolderWatcher::Events kInboxEvents = FolderWatcher::Events(Event::write) | Event::deleted | Event::renamed;

class FolderWatcherTest : public ::testing::Test {
protected:
    FolderWatcherTest()
    {
        path = temp.filePath(QStringLiteral("inbox"));
        QDir().mkpath(path);
    }
    // Uses path as it is at the time of the call, so a test for another folder must set it first.
    // The callback writes to this fixture, so the watcher must not outlive it.
    std::unique_ptr<FolderWatcher> makeWatcher(bool rearm = true)
    {
        return std::make_unique<FolderWatcher>(path, kInboxEvents, rearm, QStringLiteral("AgentInbox"),
                                               [this](FolderWatcher::Events events) { calls.append(events); });
    }
    // The assertion returns from this helper only; the test that called it goes on and then fails
    // in its next wait.
    void removeFolder() { ASSERT_TRUE(QDir(path).removeRecursively()); }
    /// Waits until a call since the last wait reported `event`.
    bool waitForEvent(Event event)
    {
        // Starts at the first call not yet covered by a wait, so an event that came in before this
        // wait began still counts.
        const qsizetype before = seen;
        const bool found = waitUntil([&] {
            for (qsizetype i = before; i < calls.size(); ++i) {
                if (calls[i] & event)
                    return true;
            }
            return false;
        });
        // Marks every call so far as seen, also those behind the match and those of a wait that
        // timed out. If the first of three new calls matches, the next wait starts after the
        // third.
        seen = calls.size();
        return found;
    }

    TempDir temp;
    QString path;
    QList<FolderWatcher::Events> calls;
    qsizetype seen = 0;
};

TEST_F(FolderWatcherTest, MissingFolderCannotBeWatched)
{
    LogCapture log;
    path = temp.filePath(QStringLiteral("missing"));
    auto watcher = makeWatcher();
    EXPECT_FALSE(watcher->start());
    EXPECT_FALSE(watcher->isWatching());
    EXPECT_EQ(watcher->fileDescriptor(), -1);
    // A failed start logs one line, with the reason the system gave.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().front().endsWith(QStringLiteral("[AgentInbox] Failed to open fd for ") + path
                                             + QStringLiteral(": No such file or directory")))
        << log.lines().front().toStdString();
}

TEST_F(FolderWatcherTest, StartingTwiceOpensNothingNew)
{
    auto watcher = makeWatcher();
    ASSERT_TRUE(watcher->start());
    const int fd = watcher->fileDescriptor();
    // A second start succeeds but must keep the open descriptor, as replacing it would leak the
    // first one.
    EXPECT_TRUE(watcher->start());
    EXPECT_EQ(watcher->fileDescriptor(), fd);
    watcher->stop();
    // Stopping a stopped watcher has to be harmless.
    watcher->stop();
    EXPECT_FALSE(watcher->isWatching());
}

TEST_F(FolderWatcherTest, WritesAreReported)
{
    auto watcher = makeWatcher();
    ASSERT_TRUE(watcher->start());
    temp.write(QStringLiteral("inbox/message.json"), "{}");
    EXPECT_TRUE(waitForEvent(Event::write));
    EXPECT_EQ(watcher->consecutiveRearms(), 0);
}

TEST_F(FolderWatcherTest, DeletedOrRenamedFolderIsRecreatedAndWatchedAgain)
{
    auto watcher = makeWatcher();
    ASSERT_TRUE(watcher->start());

    // Puts a file into the folder, so the removal below deals with a folder that has contents.
    temp.write(QStringLiteral("inbox/old.json"), "{}");
    EXPECT_TRUE(waitForEvent(Event::write));
    removeFolder();
    EXPECT_TRUE(waitForEvent(Event::deleted));
    // By the time the deletion is seen here, the folder exists again and is being watched.
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(watcher->isWatching());
    EXPECT_EQ(watcher->consecutiveRearms(), 1);

    // A rename leaves the old folder alive under another name, so the watcher has to let go of it
    // and create a new one at the old path.
    ASSERT_TRUE(QDir().rename(path, temp.filePath(QStringLiteral("moved-away"))));
    EXPECT_TRUE(waitForEvent(Event::renamed));
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(watcher->consecutiveRearms(), 2);

    // The new folder is the one watched now; an ordinary change resets the count.
    temp.write(QStringLiteral("inbox/new.json"), "{}");
    EXPECT_TRUE(waitForEvent(Event::write));
    EXPECT_EQ(watcher->consecutiveRearms(), 0);
    // The moved-away folder is no longer watched.
    temp.write(QStringLiteral("moved-away/ignored.json"), "{}");
    // An absence can't be waited for, so the loop runs for a fixed time and the number of calls
    // must then be unchanged.
    velm::test::spinFor(100);
    EXPECT_EQ(calls.size(), seen);
}

TEST_F(FolderWatcherTest, SixthRearmInARowStopsTheWatcher)
{
    auto watcher = makeWatcher();
    ASSERT_TRUE(watcher->start());
    // Removals with no ordinary change between them add up, and each one up to the limit is still
    // answered by a new folder.
    for (int i = 1; i <= FolderWatcher::kRearmLimit; ++i) {
        removeFolder();
        EXPECT_TRUE(waitForEvent(Event::deleted)) << i;
        EXPECT_EQ(watcher->consecutiveRearms(), i);
    }

    LogCapture log;
    removeFolder();
    // Waits for the state and not for an event, because the removal that exceeds the limit is not
    // reported to the callback.
    EXPECT_TRUE(waitUntil([&] { return !watcher->isWatching(); }));
    EXPECT_EQ(calls.size(), seen);
    // The folder stays gone, which ends a loop in which something else keeps deleting what the
    // watcher creates.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(log.linesContaining(QStringLiteral("[AgentInbox] Re-arm thrashing (>5 consecutive) — stopping watcher"))
                  .size(),
              1);
}

TEST_F(FolderWatcherTest, OrdinaryChangeBetweenRearmsResetsTheCount)
{
    auto watcher = makeWatcher();
    ASSERT_TRUE(watcher->start());
    // Uses up the whole allowance, so without a reset the next removal would stop the watcher.
    for (int i = 1; i <= FolderWatcher::kRearmLimit; ++i) {
        removeFolder();
        ASSERT_TRUE(waitForEvent(Event::deleted));
    }
    temp.write(QStringLiteral("inbox/a.json"), "{}");
    EXPECT_TRUE(waitForEvent(Event::write));
    // The write sets the count back to 0, so the removal that follows is the first of a new row
    // and gives 1.
    EXPECT_EQ(watcher->consecutiveRearms(), 0);
    removeFolder();
    EXPECT_TRUE(waitForEvent(Event::deleted));
    EXPECT_TRUE(watcher->isWatching());
    EXPECT_EQ(watcher->consecutiveRearms(), 1);
}

TEST_F(FolderWatcherTest, DestroyedWatcherReportsNothing)
{
    auto watcher = makeWatcher();
    ASSERT_TRUE(watcher->start());
    // Destroyed while still watching and without a call to stop; the write comes afterwards and
    // must not reach the callback.
    watcher.reset();
    temp.write(QStringLiteral("inbox/a.json"), "{}");
    velm::test::spinFor(100);
    EXPECT_TRUE(calls.isEmpty());
}

} // namespace
