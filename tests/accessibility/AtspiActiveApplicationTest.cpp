#include "AccessibilityDesktopFixture.h"

#include "platform/linux/AtspiActiveApplication.h"
#include "support/EventLoop.h"

#include <QFileInfo>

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
