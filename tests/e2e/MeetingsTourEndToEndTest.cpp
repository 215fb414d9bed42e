// The meetings tour in the real running application on the private desktop:
// the Meetings page's first visit opens it over the settings window,
// Ctrl+Return walks every step to the end with Auto-record chosen on the way
// (the choice lands in the settings file), the info button opens it again
// and Escape closes it, a later visit leaves it closed, and a call then
// starts a meeting by itself, as the choice asks.
#include "DictationDesktop.h"
#include "KeyPresser.h"
#include "ModeFixture.h"
#include "ProcessGroup.h"
#include "VelmorandineProcess.h"
#include "WindowWatcher.h"
#include "support/AtspiClient.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSettings>

#include <gtest/gtest.h>

using namespace velm;
using namespace velm::test;

namespace {

// The first line of each step's caption, in the tour's order.
const QStringList kCaptions = {
    QStringLiteral("When a meeting is detected,"),
    QStringLiteral("Stay in the conversation."),
    QStringLiteral("Add what matters to you."),
    QStringLiteral("When your meeting ends, we\u2019ll wrap up the recording."),
    QStringLiteral("Revisit the key points."),
    QStringLiteral("Connect your calendar so every summary knows"),
    QStringLiteral("Shape every summary with a template."),
};

class MeetingsTourEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        desktop.leaveOutTray(); // the settings window opens at launch
        QString error = desktop.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        error = writeLoopbackMeetingMode(desktop, 9);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // A user who has never seen the tour nor chosen a detection mode.
        QSettings defaults(settingsPath(), QSettings::IniFormat);
        defaults.remove(QStringLiteral("meetingsOnboardingShown"));
        defaults.remove(QStringLiteral("meetingDetectionMode"));
        defaults.sync();
        app = std::make_unique<VelmorandineProcess>(desktop);
        ASSERT_TRUE(app->start()) << "velmorandine did not start\n" << app->log().toStdString();
        accessibility =
            std::make_unique<AtspiClient>(desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        ASSERT_TRUE(accessibility->isConnected());
        ASSERT_TRUE(
            waitUntil([&] { return (application = accessibility->application(app->processId())).has_value(); }, 20000));
    }
    void TearDown() override
    {
        if (call)
            endGroup(*call, 500);
        if (app)
            app->stop();
    }

    QString settingsPath() const
    {
        return QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini"));
    }
    QString storedSetting(const QString& key) const
    {
        return QSettings(settingsPath(), QSettings::IniFormat).value(key).toString();
    }
    std::string diagnosis() const { return ("application log:\n" + app->log().right(4000)).toStdString(); }

    std::optional<AtspiNode> shownWhere(const std::function<bool(const QString&)>& matches, bool actionable,
                                        int timeoutMs = 10000)
    {
        std::optional<AtspiNode> found;
        waitUntil(
            [&] {
                found = accessibility->find(*application, [&](const AtspiNode& node) {
                    return matches(accessibility->name(node)) &&
                           accessibility->hasState(node, AtspiClient::State::showing) &&
                           (!actionable || !accessibility->actionNames(node).isEmpty());
                });
                return found.has_value();
            },
            timeoutMs);
        return found;
    }
    bool press(const QString& name)
    {
        const auto node = shownWhere([&](const QString& n) { return n == name; }, true);
        return node && accessibility->doAction(*node, accessibility->actionNames(*node).first());
    }
    bool captionShown(int step, int timeoutMs = 10000)
    {
        return shownWhere([&](const QString& n) { return n.startsWith(kCaptions[step]); }, false, timeoutMs)
            .has_value();
    }

    /// A call of the detection tests' kind: the call application under a
    /// Zoom program name, with a recording child.
    void joinCall()
    {
        const QString zoom = QDir(desktop.root()).filePath(QStringLiteral("zoom"));
        QFile::remove(zoom);
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELM_E2E_CALL_APP), zoom));
        ASSERT_TRUE(QFile::setPermissions(zoom, QFile::permissions(QStringLiteral(VELM_E2E_CALL_APP))));
        const QString pacat = QStandardPaths::findExecutable(QStringLiteral("pacat"));
        ASSERT_FALSE(pacat.isEmpty()) << "pacat is not installed";
        call = std::make_unique<QProcess>();
        call->setProcessEnvironment(desktop.environment());
        ASSERT_TRUE(startInOwnGroup(*call, zoom, {pacat, QStringLiteral("--record")}));
    }

    DictationDesktop desktop;
    std::unique_ptr<QProcess> call;
    std::unique_ptr<VelmorandineProcess> app;
    /// In the steps that let the user try the sample meeting window, a
    /// screen reader reaches its buttons inside the demo's element, named,
    /// and none of them placed past what the tour window shows.
    void expectTheSampleWindowsControlsInsideTheTour()
    {
        std::optional<AtspiNode> demo;
        ASSERT_TRUE(waitUntil([&] {
            demo = accessibility->find(*application, [&](const AtspiNode& node) {
                const QString name = accessibility->name(node);
                return (name == QStringLiteral("Meeting summary with review controls") ||
                        name == QStringLiteral("Preparing the meeting summary")) &&
                       accessibility->hasState(node, AtspiClient::State::showing);
            });
            return demo.has_value();
        })) << "no sample meeting window on the bus\n" << diagnosis();
        const QRect shown = accessibility->screenExtents(*demo);
        ASSERT_FALSE(shown.isEmpty());
        constexpr unsigned kPushButtonRole = 43;
        int buttons = 0;
        QList<AtspiNode> pending{*demo};
        while (!pending.isEmpty()) {
            const AtspiNode node = pending.takeLast();
            for (const AtspiNode& inside : accessibility->children(node)) {
                const QString name = accessibility->name(inside);
                EXPECT_TRUE(shown.contains(accessibility->screenExtents(inside)))
                    << name.toStdString() << " lies past the shown part of the sample window";
                if (accessibility->role(inside) == kPushButtonRole) {
                    ++buttons;
                    EXPECT_FALSE(name.isEmpty()) << "a button without a name";
                }
                pending << inside;
            }
        }
        EXPECT_GT(buttons, 0) << "none of the sample window's buttons is reachable";
    }

    std::unique_ptr<AtspiClient> accessibility;
    std::optional<AtspiNode> application;
};

TEST_F(MeetingsTourEndToEndTest, OpensOnTheFirstVisitAndWalksToTheEndWithTheKeyboard)
{
    WindowWatcher tour(desktop, QStringLiteral("Meetings"));
    ASSERT_TRUE(press(QStringLiteral("Meetings"))) << "no Meetings page in the settings window\n" << diagnosis();
    ASSERT_TRUE(tour.waitViewable(true, 20000)) << "the tour did not open\n" << diagnosis();
    ASSERT_TRUE(captionShown(0)) << diagnosis();
    EXPECT_EQ(storedSetting(QStringLiteral("meetingDetectionMode")), QStringLiteral("prompt"));

    // A pointer click: the segment stores the mode when it is pressed.
    KeyPresser keys(desktop.display());
    ASSERT_TRUE(keys.isConnected());
    const auto autoRecord = shownWhere([](const QString& n) { return n == QStringLiteral("Auto-record"); }, true);
    ASSERT_TRUE(autoRecord) << diagnosis();
    ASSERT_TRUE(keys.click(accessibility->screenExtents(*autoRecord).center()));
    EXPECT_TRUE(waitUntil([&] { return storedSetting(QStringLiteral("meetingDetectionMode")) == "autoStart"; }))
        << "the choice never reached the settings file";

    for (int step = 1; step < kCaptions.size(); ++step) {
        if (step == 6) {
            // The calendar step: no calendar here, so "Not now" moves on.
            ASSERT_TRUE(press(QStringLiteral("Not now"))) << diagnosis();
        } else {
            ASSERT_TRUE(keys.press({QStringLiteral("Control_L"), QStringLiteral("Return")}));
        }
        ASSERT_TRUE(captionShown(step)) << "step " << step << " never showed\n" << diagnosis();
        if (step == 4 || step == 6)
            expectTheSampleWindowsControlsInsideTheTour();
    }
    ASSERT_TRUE(keys.press({QStringLiteral("Control_L"), QStringLiteral("Return")})); // "Get started"
    EXPECT_TRUE(tour.waitViewable(false, 10000)) << "the last step did not close the tour";
    EXPECT_EQ(storedSetting(QStringLiteral("meetingDetectionMode")), QStringLiteral("autoStart"));
    EXPECT_EQ(storedSetting(QStringLiteral("meetingsOnboardingShown")), QStringLiteral("true"));

    // The info button opens it again; Escape closes it.
    ASSERT_TRUE(press(QStringLiteral("How Meetings works"))) << diagnosis();
    ASSERT_TRUE(tour.waitViewable(true, 10000));
    ASSERT_TRUE(captionShown(0));
    ASSERT_TRUE(keys.press({QStringLiteral("Escape")}));
    EXPECT_TRUE(tour.waitViewable(false, 10000)) << "Escape did not close the tour";

    // A later visit of the page leaves it closed.
    ASSERT_TRUE(press(QStringLiteral("Home"))) << diagnosis();
    ASSERT_TRUE(press(QStringLiteral("Meetings"))) << diagnosis();
    ASSERT_TRUE(shownWhere([](const QString& n) { return n == QStringLiteral("How Meetings works"); }, true));
    EXPECT_FALSE(tour.isViewable());

    // Meeting detection follows the choice made in the tour: a call starts a
    // meeting by itself.
    joinCall();
    EXPECT_TRUE(waitUntil(
        [&] { return app->lineArrival(QStringLiteral("[MeetingDetection] auto-starting "), 0).has_value(); }, 20000))
        << "the call did not start a meeting\n"
        << diagnosis();
}

} // namespace
