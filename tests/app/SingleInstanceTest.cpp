#include "app/SingleInstance.h"
#include "app/ApplicationEntry.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velm;
using namespace velm::test;

namespace {

struct SingleInstanceTest : ::testing::Test {
    TempDir folder;
    QString path() const { return folder.filePath("velmorandine.sock"); }
};

} // namespace

TEST_F(SingleInstanceTest, ASecondProcessForwardsItsLinksAndEnds)
{
    SingleInstance first(path());
    ASSERT_TRUE(first.claim());
    QSignalSpy links(&first, &SingleInstance::linkReceived);

    SingleInstance second(path());
    EXPECT_FALSE(second.claim({"velmorandine://record/start", "velmorandine://settings"}));
    ASSERT_TRUE(waitUntil([&] { return links.count() == 2; }));
    EXPECT_EQ(links[0][0].toString(), "velmorandine://record/start");
    EXPECT_EQ(links[1][0].toString(), "velmorandine://settings");
}

TEST_F(SingleInstanceTest, AnEmptyConnectionIsARunningCheckAndOtherTextIsDropped)
{
    SingleInstance first(path());
    ASSERT_TRUE(first.claim());
    QSignalSpy links(&first, &SingleInstance::linkReceived);

    QLocalSocket check;
    check.connectToServer(path());
    ASSERT_TRUE(check.waitForConnected(1000));
    check.disconnectFromServer();

    QLocalSocket other;
    other.connectToServer(path());
    ASSERT_TRUE(other.waitForConnected(1000));
    other.write("rm -rf /\nhttps://example.com\n");
    other.flush();
    other.disconnectFromServer();
    spinFor(100);
    EXPECT_EQ(links.count(), 0);
    // Still listening afterwards.
    SingleInstance later(path());
    EXPECT_FALSE(later.claim({"velmorandine://history"}));
    EXPECT_TRUE(waitUntil([&] { return links.count() == 1; }));
}

TEST_F(SingleInstanceTest, AStaleSocketFileDoesNotBlockTheStart)
{
    QFile stale(path());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    SingleInstance instance(path());
    EXPECT_TRUE(instance.claim());
}

TEST(ApplicationEntry, LinksFromArguments)
{
    EXPECT_EQ(linksFromArguments({"velmorandine", "--flag", "velmorandine://record", "VELMORANDINE://x", "file://y"}),
              (QStringList{"velmorandine://record", "VELMORANDINE://x"}));
}
