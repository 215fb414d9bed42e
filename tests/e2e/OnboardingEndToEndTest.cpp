// The onboarding on the real application: a fresh home folder shows it at
// the first launch; quitting on its welcome step shows it again at the next
// launch; once completed it stays away.
#include "DictationDesktop.h"
#include "VelmorandineProcess.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QSettings>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

class OnboardingEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString error = desktop.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    QString defaultsPath() const
    {
        return QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini"));
    }
    /// One launch to its end; whether it showed the onboarding.
    bool launchShowsOnboarding()
    {
        VelmorandineProcess app(desktop);
        EXPECT_TRUE(app.start()) << app.log().toStdString();
        EXPECT_TRUE(waitUntil([&] { return app.log().contains(QStringLiteral("Launch finished")); }, 20000))
            << app.log().toStdString();
        spinFor(500);
        const bool shown = app.log().contains(QStringLiteral("Showing the onboarding"));
        EXPECT_EQ(app.stop(), 0) << app.log().toStdString();
        return shown;
    }
    DictationDesktop desktop;
};

} // namespace

TEST_F(OnboardingEndToEndTest, QuittingOnTheWelcomeStepShowsItAgainUntilCompleted)
{
    EXPECT_TRUE(launchShowsOnboarding()) << "a first launch shows the onboarding";
    EXPECT_TRUE(launchShowsOnboarding()) << "quitting on the welcome step must not mark it completed";
    {
        QSettings defaults(defaultsPath(), QSettings::IniFormat);
        EXPECT_FALSE(defaults.value(QStringLiteral("completedOnboarding")).toBool());
        defaults.setValue(QStringLiteral("completedOnboarding"), true);
    }
    EXPECT_FALSE(launchShowsOnboarding());
}
