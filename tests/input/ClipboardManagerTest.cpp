#include "input/ClipboardManager.h"

#include "UtilTestHelpers.h"
#include "input/PasteboardItems.h"
#include "platform/fake/InMemoryPasteboard.h"
#include "platform/linux/QtClipboardPasteboard.h"
#include "support/EventLoop.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace velm;

namespace {

class ClipboardManagerTest : public ::testing::Test {
protected:
    InMemoryPasteboard pasteboard;
    ClipboardOwnWrites ownWrites{pasteboard};
    qint64 nowMs = 1'000'000;
    ClipboardManager manager{ownWrites, [this] { return nowMs; }};
    int updates = 0;
};

PasteboardItem item(const char* type, const QByteArray& data)
{
    return PasteboardItem{{{QString::fromLatin1(type), data}}};
}

} // namespace

TEST_F(ClipboardManagerTest, FirstPollIsTheBaselineAndPollsInFlightCollapse)
{
    manager.clipboardUpdateCallback = [this] { ++updates; };
    pasteboard.setForeignItems({textPasteboardItem(QStringLiteral("x"))});
    manager.poll();
    ASSERT_TRUE(test::waitUntil([&] { return manager.changeCount().has_value(); }));
    EXPECT_EQ(updates, 0);

    test::LogCapture log;
    pasteboard.setForeignItems({textPasteboardItem(QStringLiteral("y"))});
    manager.poll();
    manager.poll();
    manager.poll();
    EXPECT_EQ(log.linesContaining(QStringLiteral("Clipboard read still pending, deferring poll")).size(), 1);
    test::spinFor(50);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(manager.changeCountLastUpdate(), nowMs);
}

TEST_F(ClipboardManagerTest, RecentStringOnlyRightAfterAChange)
{
    pasteboard.setForeignItems({textPasteboardItem(QStringLiteral("copied"))});
    EXPECT_EQ(manager.recentString(3), QString()); // no change seen yet
    manager.poll();
    test::spinFor(10);
    pasteboard.setForeignItems({textPasteboardItem(QStringLiteral("copied again"))});
    manager.poll();
    test::spinFor(10);
    EXPECT_EQ(manager.recentString(3), QStringLiteral("copied again"));
    nowMs += 3000;
    EXPECT_EQ(manager.recentString(3), QString());
}

TEST_F(ClipboardManagerTest, ReadsAndBackups)
{
    EXPECT_EQ(manager.readString(true), QString());
    EXPECT_FALSE(manager.backupItems(true)); // empty clipboard: none, not an empty list
    pasteboard.setForeignItems({item("image/png", "png")});
    EXPECT_EQ(manager.readString(true), QString());
    ASSERT_TRUE(manager.backupItems(false));
    EXPECT_EQ(manager.backupItems(false)->size(), 1u);
}

TEST_F(ClipboardManagerTest, OnlyWhatWasActuallyWrittenCountsAsOwn)
{
    EXPECT_FALSE(manager.isOwnChange());
    manager.setString(QStringLiteral("dictated"), true);
    EXPECT_TRUE(manager.isOwnChange());
    ASSERT_EQ(pasteboard.items().size(), 1u);
    EXPECT_EQ(pasteboard.items()[0].formats,
              (QList<QPair<QString, QByteArray>>{{QStringLiteral("text/plain"), "dictated"},
                                                 {kTransientPasteboardType, kTransientPasteboardValue}}));

    pasteboard.setForeignItems({textPasteboardItem(QStringLiteral("user's copy"))});
    EXPECT_FALSE(manager.isOwnChange());
    // An empty backup or a failed write must not make the user's copy ours,
    // or a later delayed restore would overwrite it.
    test::LogCapture log;
    manager.restoreItems({});
    EXPECT_FALSE(manager.isOwnChange());
    EXPECT_EQ(log.linesContaining(QStringLiteral("No pasteboard items to restore")).size(), 1);
    pasteboard.failWrites = true;
    manager.restoreItems({textPasteboardItem(QStringLiteral("old"))});
    manager.setString(QStringLiteral("again"), false);
    EXPECT_FALSE(manager.isOwnChange());
    EXPECT_EQ(manager.readString(true), QStringLiteral("user's copy"));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Failed to write objects to the pasteboard")).size(), 1);

    // A restored item is marked transient exactly once.
    pasteboard.failWrites = false;
    PasteboardItem marked = textPasteboardItem(QStringLiteral("old"));
    marked.formats.append({kTransientPasteboardType, kTransientPasteboardValue});
    manager.restoreItems({marked});
    EXPECT_TRUE(manager.isOwnChange());
    EXPECT_EQ(pasteboard.items()[0].formats.count({kTransientPasteboardType, kTransientPasteboardValue}), 1);
}

namespace {

class X11ClipboardManager : public ::testing::Test {
protected:
    bool copyWithXclip(const QByteArray& text)
    {
        const qint64 before = pasteboard.changeCount();
        QProcess owner;
        owner.start(QStringLiteral("xclip"),
                    {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
        owner.write(text);
        owner.closeWriteChannel();
        return owner.waitForFinished(5000) && test::waitUntil([&] { return pasteboard.changeCount() != before; }, 5000);
    }

    QtClipboardPasteboard pasteboard;
    ClipboardOwnWrites ownWrites{pasteboard};
    ClipboardManager manager{ownWrites};
};

} // namespace

TEST_F(X11ClipboardManager, ForeignCopiesAreNoticedAndEndOurOwnership)
{
    int updates = 0;
    manager.clipboardUpdateCallback = [&] { ++updates; };
    manager.poll();
    manager.startPolling();
    ASSERT_TRUE(test::waitUntil([&] { return manager.changeCount().has_value(); }));

    ASSERT_TRUE(copyWithXclip("from another program"));
    ASSERT_TRUE(test::waitUntil([&] { return updates == 1; }));
    EXPECT_EQ(manager.recentString(3), QStringLiteral("from another program"));
    const auto backup = manager.backupItems(true);
    ASSERT_TRUE(backup);

    manager.setString(QStringLiteral("dictated text"), true);
    EXPECT_TRUE(manager.isOwnChange());
    test::spinFor(200); // the notice of our own write must not end our ownership
    EXPECT_TRUE(manager.isOwnChange());

    ASSERT_TRUE(copyWithXclip("the user copied this"));
    EXPECT_FALSE(manager.isOwnChange()); // so a delayed restore would be skipped
    manager.restoreItems({});
    EXPECT_FALSE(manager.isOwnChange());

    manager.restoreItems(*backup);
    EXPECT_TRUE(manager.isOwnChange());
    EXPECT_EQ(manager.readString(false), QStringLiteral("from another program"));
    manager.stopPolling();
}
