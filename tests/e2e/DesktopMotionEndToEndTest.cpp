// The desktop's animation setting on the real application: with GNOME's
// "enable-animations" off (also what KDE Plasma hands GTK programs), the
// onboarding's moving background comes to rest; turned on again while the
// program runs, it moves again. The setting is kept in GLib's key-file
// settings backend of the private home folder, which the program reads and
// watches.
#include "DictationDesktop.h"
#include "VelmorandineProcess.h"
#include "WindowFrameRecorder.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

/// A window counts as at rest once it showed no new picture for this long.
constexpr qint64 kRestMs = 1500;

class DesktopMotionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString error = desktop.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    QString keyFilePath() const
    {
        return QDir(desktop.configHome()).filePath(QStringLiteral("glib-2.0/settings/keyfile"));
    }

    bool setAnimations(bool enabled) const
    {
        QDir().mkpath(QFileInfo(keyFilePath()).absolutePath());
        // Replaced whole, as GLib writes it, so the watch sees one change.
        QSaveFile file(keyFilePath());
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QByteArrayLiteral("[org/gnome/desktop/interface]\nenable-animations=") +
                   (enabled ? QByteArrayLiteral("true") : QByteArrayLiteral("false")) + '\n');
        return file.commit();
    }

    /// Records the onboarding window until `settled`; false when it never is.
    bool recordUntil(WindowFrameRecorder& recorder, int timeoutMs, const std::function<bool()>& settled)
    {
        return recorder.record(20000, timeoutMs, settled);
    }

    /// True once the window drew no new picture for kRestMs.
    static std::function<bool()> atRest(const WindowFrameRecorder& recorder)
    {
        auto seen = std::make_shared<qsizetype>(-1);
        auto quiet = std::make_shared<QElapsedTimer>();
        return [&recorder, seen, quiet] {
            if (recorder.frames().size() != *seen) {
                *seen = recorder.frames().size();
                quiet->start();
                return false;
            }
            return quiet->elapsed() >= kRestMs;
        };
    }

    DictationDesktop desktop;
};

TEST_F(DesktopMotionTest, TheOnboardingRestsWhileTheDesktopWantsNoAnimationsAndMovesWhenItDoesAgain)
{
    ASSERT_TRUE(setAnimations(false));
    QProcessEnvironment environment = desktop.environment();
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    VelmorandineProcess app(desktop);
    ASSERT_TRUE(app.start(20000, environment)) << app.log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return app.log().contains(QStringLiteral("Showing the onboarding")); }, 20000))
        << app.log().toStdString();

    WindowFrameRecorder onboarding(desktop, QStringLiteral("Velmorandine"));
    EXPECT_TRUE(recordUntil(onboarding, 30000, atRest(onboarding)))
        << "the onboarding window kept moving with the desktop's animations off: " << onboarding.frames().size()
        << " pictures in " << (onboarding.frames().isEmpty() ? 0 : onboarding.frames().last().sinceMapped) << " ms";

    ASSERT_TRUE(setAnimations(true));
    EXPECT_TRUE(recordUntil(onboarding, 30000, [&] { return onboarding.frames().size() >= 3; }))
        << "the onboarding window stayed still once the desktop's animations were on again";
    EXPECT_EQ(app.stop(), 0) << app.log().toStdString();
}

} // namespace
