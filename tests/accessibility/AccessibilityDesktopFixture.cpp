/*
 * Shares one desktop session between tests and builds fresh backends on it for each test. A failed
 * session start is kept as text and asserted in SetUp, so every test reports the reason. Tests
 * call startApplication before commandAndWait, which needs the running application.
 */
#include "AccessibilityDesktopFixture.h"

#include "support/EventLoop.h"

namespace velm::test {

void AccessibilityDesktopTest::SetUpTestSuite()
{
    // Later suites find the session already set and reuse it, along with any start error.
    if (session)
        return;
    session = std::make_unique<DesktopSession>();
    sessionError = session->start();
}

void AccessibilityDesktopTest::TearDownTestSuite()
{
    // The session outlives the suite so later suites of the same run share it.
}

void AccessibilityDesktopTest::SetUp()
{
    ASSERT_TRUE(sessionError.isEmpty()) << sessionError.toStdString();
    status = std::make_unique<DbusAccessibilityStatus>();
    frontmost = std::make_unique<EwmhFrontmostApplication>();
    ASSERT_TRUE(frontmost->isConnected());
    reader = std::make_unique<AtspiFocusedElementReader>(*frontmost);
    manager = std::make_unique<AxManager>(*frontmost, *reader, *reader, status.get());
    manager->start();
}

void AccessibilityDesktopTest::TearDown()
{
    // The manager goes first because it was built on references to the reader and the frontmost
    // tracker.
    manager.reset();
    reader.reset();
    application.reset();
    if (session && sessionError.isEmpty())
        session->clearActiveWindow();
}

void AccessibilityDesktopTest::startApplication(const QStringList& arguments)
{
    application = std::make_unique<TestApplication>();
    ASSERT_TRUE(application->start(*session, arguments));
    const qint32 pid = qint32(application->processIdentifier());
    ASSERT_TRUE(waitUntil(
        [&] {
            // Activation is repeated on every poll, since the window may not exist yet on the
            // first ones.
            session->activateWindowOf(pid);
            const auto front = frontmost->frontmostApplication();
            return front && front->processIdentifier == pid && reader->focusedAXElement(pid) != nullptr;
        },
        20000))
        << "the test application's focused element never became readable: front "
        << (frontmost->frontmostApplication() ? frontmost->frontmostApplication()->processIdentifier : -1) << " of "
        << pid << ", application element " << (reader->applicationElement(pid) != nullptr) << ", bus "
        << (reader->connection() != nullptr);
}

void AccessibilityDesktopTest::commandAndWait(const QString& command, const std::function<bool()>& condition)
{
    ASSERT_TRUE(application->command(command));
    ASSERT_TRUE(waitUntil(condition, 5000)) << "after " << command.toStdString();
}

} // namespace velm::test
