#include "AccessibilityDesktopFixture.h"

#include "platform/linux/AtspiActiveApplication.h"
#include "platform/linux/AtspiConnection.h"
#include "support/EventLoop.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <csignal>

using namespace velm;
using namespace velm::test;

using AtspiActiveApplicationTest = AccessibilityDesktopTest;

// Where no window list exists (Wayland), the application in front is the one
// whose window the accessibility bus reports active.
TEST_F(AtspiActiveApplicationTest, NamesTheApplicationWhoseWindowIsActive)
{
    startApplication();
    AtspiActiveApplication source;
    std::optional<RunningApplication> front;
    ASSERT_TRUE(waitUntil([&] {
        front = source.frontmostApplication();
        return front.has_value();
    }));
    const QString executable = QFileInfo(QStringLiteral(VELM_ACCESSIBLE_TEST_APP)).fileName();
    EXPECT_EQ(front->processIdentifier, qint32(application->processIdentifier()));
    EXPECT_EQ(front->windowClass, executable);
    EXPECT_FALSE(front->localizedName.isEmpty());

    const auto window = source.activeWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->processIdentifier, qint32(application->processIdentifier()));
    EXPECT_EQ(QFileInfo(window->executablePath).fileName(), executable);
}

// An application that once let a lookup run out (a busy machine, a moment's
// stall) is found again as soon as it answers, not only after the pause.
TEST_F(AtspiActiveApplicationTest, AnApplicationLeftOutIsFoundAgainOnceItAnswers)
{
    startApplication();
    AtspiActiveApplication source;
    ASSERT_TRUE(waitUntil([&] { return source.frontmostApplication().has_value(); }));
    const auto pid = pid_t(application->processIdentifier());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    EXPECT_FALSE(source.frontmostApplication()) << "a stopped application answered";
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    EXPECT_TRUE(waitUntil([&] { return source.frontmostApplication().has_value(); }, 10000))
        << "the application stayed left out after it answered again";
}

// Applications that registered on the bus and then stopped answering (hung or
// suspended) are walked before the one in front: each lookup costs one budget
// at most, and once they have let it run out they are left out, so lookup
// after lookup (dictation start, paste confirmation, ...) still finds the
// application in front promptly.
TEST_F(AtspiActiveApplicationTest, HungApplicationsCostOneBudgetAndAreLeftOut)
{
    auto bus = AtspiConnection::open();
    ASSERT_TRUE(bus);
    std::vector<std::unique_ptr<TestApplication>> hung;
    for (int index = 0; index < 4; ++index) {
        auto stopped = std::make_unique<TestApplication>();
        ASSERT_TRUE(stopped->start(*session));
        const qint32 pid = qint32(stopped->processIdentifier());
        ASSERT_TRUE(waitUntil([&] { return !bus->applicationBusName(pid, 1000).isEmpty(); }, 20000));
        ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
        hung.push_back(std::move(stopped));
    }
    startApplication();
    const qint32 front = qint32(application->processIdentifier());

    AtspiActiveApplication source;
    QElapsedTimer watchdog;
    watchdog.start();
    std::vector<std::optional<RunningApplication>> answers;
    for (int lookup = 0; lookup < 5; ++lookup)
        answers.push_back(source.frontmostApplication());
    EXPECT_LT(watchdog.elapsed(), 5000) << "the lookups waited on the hung applications";
    // The first lookup may run out on the hung ones; the later ones skip them.
    // On a busy machine the application in front can itself miss a lookup's
    // 100 ms, so a missed one is asked again: were the hung ones not left out,
    // every lookup would run out on them and none would ever answer.
    for (size_t lookup = 1; lookup < answers.size(); ++lookup) {
        if (!answers[lookup])
            waitUntil([&] { return (answers[lookup] = source.frontmostApplication()).has_value(); }, 10000);
        ASSERT_TRUE(answers[lookup]) << "lookup " << lookup;
        EXPECT_EQ(answers[lookup]->processIdentifier, front);
    }
    for (const auto& stopped : hung)
        ::kill(pid_t(stopped->processIdentifier()), SIGKILL);
}
