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

namespace {

/// Whether the application answers a call on `bus` now. Its answers reach
/// `bus` in the order it gives them, so once this holds, the answer to any
/// call sent to it earlier on `bus` has come too.
bool answersOn(AtspiConnection& bus, qint32 processIdentifier)
{
    const QString busName = bus.applicationBusName(processIdentifier, 1000);
    return !busName.isEmpty() &&
           bus.call({busName, AtspiConnection::kRootPath}, QStringLiteral("org.a11y.atspi.Accessible"),
                    QStringLiteral("GetChildren"), {}, 1000)
                   .type() == QDBusMessage::ReplyMessage;
}

} // namespace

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
    auto bus = AtspiConnection::open();
    ASSERT_TRUE(bus);
    AtspiActiveApplication source(bus);
    ASSERT_TRUE(waitUntil([&] { return source.frontmostApplication().has_value(); }));
    const auto pid = pid_t(application->processIdentifier());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    EXPECT_FALSE(source.frontmostApplication()) << "a stopped application answered";
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    ASSERT_TRUE(waitUntil([&] { return answersOn(*bus, qint32(pid)); }, 10000)) << "the application never answered";
    EXPECT_TRUE(source.frontmostApplication()) << "the application stayed left out after it answered again";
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

    AtspiActiveApplication source(bus);
    QElapsedTimer watchdog;
    watchdog.start();
    // The first lookup may run out on the hung ones, which leaves them out;
    // were the application in front slow to answer it too, it would be back
    // as soon as it answers. Were the hung ones not left out, every lookup
    // would run out on them and none would ever answer.
    source.frontmostApplication();
    qint64 lookingMs = watchdog.elapsed();
    ASSERT_TRUE(waitUntil([&] { return answersOn(*bus, front); }, 10000)) << "the application in front never answered";
    watchdog.restart();
    for (int lookup = 1; lookup <= 4; ++lookup) {
        const std::optional<RunningApplication> answer = source.frontmostApplication();
        ASSERT_TRUE(answer) << "lookup " << lookup;
        EXPECT_EQ(answer->processIdentifier, front);
    }
    lookingMs += watchdog.elapsed();
    EXPECT_LT(lookingMs, 5000) << "the lookups waited on the hung applications";
    for (const auto& stopped : hung)
        ::kill(pid_t(stopped->processIdentifier()), SIGKILL);
}
