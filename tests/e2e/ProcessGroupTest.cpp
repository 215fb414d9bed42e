// What the teardown of every end-to-end test leans on: which processes of a
// group still live.
#include "ProcessGroup.h"
#include "support/EventLoop.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace velm::test;

TEST(ProcessGroupTest, LivingMembersAreTheGroupsProcessesThatRunNotItsZombies)
{
    // The shell's first child ends unreaped (sleep never waits): a zombie of
    // the group beside its living leader.
    QProcess leader;
    ASSERT_TRUE(
        startInOwnGroup(leader, QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("true & exec sleep 60")}));
    const qint64 group = groupOf(leader);
    ASSERT_TRUE(waitUntil([&] { return livingMembers(group) == QList<qint64>{leader.processId()}; }, 10000))
        << livingMembers(group).size() << " living members";
    endGroup(leader, 3000);
    EXPECT_TRUE(livingMembers(group).isEmpty());
}

TEST(ProcessGroupTest, AMemberThatOutlivesItsLeaderIsLivingUntilTheGroupEnds)
{
    QProcess leader;
    ASSERT_TRUE(
        startInOwnGroup(leader, QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 60 & echo $!")}));
    ASSERT_TRUE(leader.waitForFinished(10000));
    const qint64 orphan = leader.readAllStandardOutput().trimmed().toLongLong();
    ASSERT_GT(orphan, 1);
    const qint64 group = groupOf(leader);
    EXPECT_EQ(livingMembers(group), QList<qint64>{orphan});
    endGroup(leader, 3000);
    EXPECT_TRUE(waitUntil([&] { return livingMembers(group).isEmpty(); }, 10000));
}
