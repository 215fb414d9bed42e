/*
 * Checks how desktop facts become a health status, when the monitor prompts, and how the D-Bus
 * status backend behaves with the service absent, off and on. The first tests feed scripted values
 * through fakes and a harness, while the last one runs on the shared desktop session. That test
 * starts with a separate bare bus and then switches the service on the session's own bus.
 */
#include "AccessibilityDesktopFixture.h"

#include "accessibility/AccessibilityHealth.h"
#include "accessibility/AccessibilityHealthMonitor.h"
#include "platform/fake/ScriptedAccessibilityStatus.h"
#include "platform/linux/XTestEventPosting.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

using namespace velm;
using namespace velm::test;

namespace {

using Status = AccessibilityHealth::Status;

// Stands in for the monitor's surroundings. The callbacks capture `this`, so a harness must stay
// where it was built and not be copied or moved. They read the fields at call time, so a test can
// change `launch` or `live` between checks. The monitor is declared last, after the fields its
// callbacks use.
struct MonitorHarness {
    Status launch = Status::ok();
    Status live = Status::ok();
    bool onboarding = false;
    int prompts = 0;
    int launchProbes = 0;
    AccessibilityHealthMonitor monitor{{
        [this] {
            ++launchProbes;
            return launch;
        },
        [this] { return live; },
        [this] { return onboarding; },
        [this] { ++prompts; },
        std::chrono::milliseconds(20),
    }};

    void runLaunchCheck()
    {
        // The lambda takes pointers as parameters and captures nothing: parameters are copied into
        // the coroutine frame, while captures would vanish with the temporary lambda at the first
        // suspension.
        bool done = false;
        [](MonitorHarness* self, bool* finished) -> QCoro::Task<void> {
            co_await self->monitor.runLaunchCheck();
            *finished = true;
        }(this, &done);
        EXPECT_TRUE(waitUntil([&] { return done; }, 3000));
    }
};

} // namespace

TEST(AccessibilityHealthProbes, ReasonsFromTheDesktopFacts)
{
    struct Case {
        const char* name;
        std::optional<bool> enabled;
        bool mayPost;
        AccessibilityError read;
        Status launch;
        Status live;
    };
    // The "no XTEST" row is the only one where the two results differ: missing permission to post
    // events breaks the launch status but not the live one. A missing service and a disabled one
    // give the same reason.
    const Case cases[] = {
        {"service missing", std::nullopt, true, AccessibilityError::none, Status::broken("not trusted"),
         Status::broken("not trusted")},
        {"switched off", false, true, AccessibilityError::none, Status::broken("not trusted"),
         Status::broken("not trusted")},
        {"no XTEST", true, false, AccessibilityError::none, Status::broken("can't post events"), Status::ok()},
        {"read refused", true, true, AccessibilityError::apiDisabled, Status::broken("AX read returned apiDisabled"),
         Status::broken("AX read returned apiDisabled")},
        {"slow application still counts as working", true, true, AccessibilityError::cannotComplete, Status::ok(),
         Status::ok()},
        {"all good", true, true, AccessibilityError::none, Status::ok(), Status::ok()},
    };
    for (const Case& c : cases) {
        ScriptedAccessibilityStatus status;
        status.enabled = c.enabled;
        status.readError = c.read;
        ScriptedEventPostingAccess events;
        events.allowed = c.mayPost;
        AccessibilityHealth health(status, events);
        EXPECT_EQ(health.launchStatus(), c.launch) << c.name;
        EXPECT_EQ(health.liveStatus(), c.live) << c.name;
    }
    EXPECT_EQ(Status::broken("not trusted").text(), QStringLiteral("broken(\"not trusted\")"));
}

TEST(AccessibilityHealthMonitor, LaunchCheckPromptsOnceAndNotDuringOnboarding)
{
    MonitorHarness broken;
    broken.launch = Status::broken("not trusted");
    broken.runLaunchCheck();
    EXPECT_EQ(broken.prompts, 1);
    EXPECT_TRUE(broken.monitor.promptedAtLaunch());
    // The status is still broken on this second check, yet the count stays at 1.
    broken.runLaunchCheck();
    EXPECT_EQ(broken.prompts, 1);
    // A prompt at launch does not suppress the first one after a paste.
    broken.live = Status::broken("not trusted");
    EXPECT_TRUE(broken.monitor.checkAfterPaste());
    EXPECT_EQ(broken.prompts, 2);

    MonitorHarness onboarding;
    onboarding.launch = Status::broken("not trusted");
    onboarding.onboarding = true;
    onboarding.runLaunchCheck();
    // Zero probes show that onboarding is asked about first and ends the check before the status
    // is read.
    EXPECT_EQ(onboarding.launchProbes, 0);
    EXPECT_EQ(onboarding.prompts, 0);
}

TEST(AccessibilityHealthMonitor, AfterPasteChecksPromptOncePerRun)
{
    MonitorHarness harness;
    EXPECT_FALSE(harness.monitor.checkAfterPaste());
    harness.live = Status::broken("AX read returned apiDisabled");
    EXPECT_TRUE(harness.monitor.checkAfterPaste());
    // The return value reports the broken state on every call, while the prompt appears only for
    // the first: two true results, one prompt.
    EXPECT_TRUE(harness.monitor.checkAfterPaste());
    EXPECT_EQ(harness.prompts, 1);
    harness.live = Status::ok();
    EXPECT_FALSE(harness.monitor.checkAfterPaste());
}

namespace {

/// A session bus without any services, so org.a11y.Bus does not exist.
class BareSessionBus {
public:
    // Returns the address the daemon prints on its standard output, or an empty string if nothing
    // arrives within 10 seconds. Because of --nofork the daemon stays the direct child process, so
    // the destructor can kill it.
    QString start()
    {
        const QString config = m_folder.write(
            "session.conf", "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                            "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForReadyRead(10000))
            return {};
        return QString::fromLatin1(m_daemon.readLine().trimmed());
    }
    ~BareSessionBus()
    {
        // The name must match the one the test connects with. Qt keeps named connections in a
        // global registry, so this one is removed before its daemon goes away.
        QDBusConnection::disconnectFromBus(QStringLiteral("bare-session"));
        m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }

private:
    TempDir m_folder;
    QProcess m_daemon;
};

} // namespace

using AccessibilityHealthOnTheBus = AccessibilityDesktopTest;

TEST_F(AccessibilityHealthOnTheBus, ServiceAbsentOffAndOn)
{
    XTestEventPosting events;
    EXPECT_TRUE(events.mayPostEvents()); // Xvfb offers XTEST

    {
        // The inner scope stops this bus before the checks against the real service begin.
        BareSessionBus bare;
        const QString address = bare.start();
        ASSERT_FALSE(address.isEmpty());
        DbusAccessibilityStatus missing(1000, QDBusConnection::connectToBus(address, QStringLiteral("bare-session")));
        // No value means that the service could not be asked, which differs from a service that
        // answers false.
        EXPECT_EQ(missing.isEnabled(), std::nullopt);
        EXPECT_FALSE(missing.enable());
        EXPECT_EQ(missing.probeRead(0.1), AccessibilityError::apiDisabled);
        AccessibilityHealth health(missing, events);
        EXPECT_EQ(health.launchStatus(), Status::broken("not trusted"));
    }

    // The private session bus has the service; switch it off, then on.
    DbusAccessibilityStatus session;
    AccessibilityHealth health(session, events);
    QDBusMessage off =
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set");
    // Properties.Set expects a D-Bus variant as its third argument; without the QDBusVariant
    // wrapper the value would be sent as a plain boolean.
    off.setArguments(
        {QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(false))});
    // The reply only confirms the write, so the backend is then polled until it reports the new
    // value.
    ASSERT_EQ(QDBusConnection::sessionBus().call(off).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(waitUntil([&] { return session.isEnabled() == false; }));
    EXPECT_EQ(health.liveStatus(), Status::broken("not trusted"));

    // Also leaves the service switched on for later suites, which share this desktop session.
    ASSERT_TRUE(session.enable());
    EXPECT_TRUE(waitUntil([&] { return health.liveStatus() == Status::ok(); }));
    EXPECT_EQ(health.launchStatus(), Status::ok());
}
