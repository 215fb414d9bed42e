/*
 * Checks which desktop notices tellDesktopSessionLimits shows for a described session, and which
 * follow later when a portal session is refused. The session descriptions are written inline, and
 * a recording fake collects the notices, so the tests read their number and wording. Notices pile
 * up within a test, which is why the expected count grows from 0 to 1 to 2 and the index moves
 * with it.
 */
#include "app/DesktopSessionBackends.h"
#include "platform/fake/RecordingDesktopNotifications.h"
#include "platform/linux/PortalGlobalHotKeys.h"
#include "platform/linux/PortalKeyOutput.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// The portal backends on a connection that never reached a bus, so their
/// sessions are refused as soon as they start.
SessionInputBackends refusingPortals()
{
    SessionInputBackends backends;
    auto keys = std::make_unique<PortalKeyOutput>(QDBusConnection(QStringLiteral("velm-no-bus")));
    auto hotKeys = std::make_unique<PortalGlobalHotKeys>(QDBusConnection(QStringLiteral("velm-no-bus")));
    // The raw pointers are taken before the moves below: after a move the local unique pointer is
    // null, and get() would give null too. They stay valid while the returned struct owns the two
    // objects.
    backends.portalKeyOutput = keys.get();
    backends.portalHotKeys = hotKeys.get();
    backends.keyOutput = std::move(keys);
    backends.hotKeys = std::move(hotKeys);
    return backends;
}

TEST(DesktopSessionLimits, UserIsToldWhatTheDesktopDoesNotAllow)
{
    RecordingDesktopNotifications notifications;
    tellDesktopSessionLimits({DisplaySessionKind::x11, {}, true}, {}, notifications);
    // Differs from the last call of this test just by the trailing {true, false}; with that left
    // out, the same session gets the notice about pasting.
    tellDesktopSessionLimits({DisplaySessionKind::wayland, {true, true}, false, {true, false}}, {}, notifications);
    EXPECT_TRUE(notifications.shown.isEmpty()) << "nothing to say where everything works";

    tellDesktopSessionLimits({DisplaySessionKind::wayland, {}, false}, {}, notifications);
    // ASSERT rather than EXPECT, since reading shown[0] of an empty list would be out of range.
    ASSERT_EQ(notifications.shown.size(), 1);
    const QString body = notifications.shown[0].notice.body;
    // The command the README binds: the program itself, not the desktop's link opener.
    EXPECT_TRUE(body.contains(QStringLiteral("the command \"%1\"").arg(DesktopSession::bindingCommand())))
        << body.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("xdg-open"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("clipboard"))) << body.toStdString();

    // Portals for keys and shortcuts, but no clipboard a background program may write.
    tellDesktopSessionLimits({DisplaySessionKind::wayland, {true, true}, false}, {}, notifications);
    ASSERT_EQ(notifications.shown.size(), 2);
    EXPECT_TRUE(notifications.shown[1].notice.body.contains(QStringLiteral("cannot paste")))
        << notifications.shown[1].notice.body.toStdString();
}

TEST(DesktopSessionLimits, RefusedPortalSessionsAreTold)
{
    RecordingDesktopNotifications notifications;
    SessionInputBackends backends = refusingPortals();
    tellDesktopSessionLimits({DisplaySessionKind::wayland, {true, true}, false, {true, false}}, backends,
                             notifications);
    // The portals are described as present, so nothing is said up front. A refusal shows itself
    // when a backend is started.
    EXPECT_TRUE(notifications.shown.isEmpty());

    backends.portalKeyOutput->start();
    ASSERT_EQ(backends.portalKeyOutput->state(), PortalKeyOutput::State::refused);
    EXPECT_FALSE(backends.keyOutput->postKeystroke(9, 4096));
    // Counted after both the refused start and the failed keystroke: together they make one
    // notice, not two.
    ASSERT_EQ(notifications.shown.size(), 1);
    EXPECT_TRUE(notifications.shown[0].notice.body.contains(QStringLiteral("Ctrl+V")));

    backends.portalHotKeys->start();
    ASSERT_EQ(notifications.shown.size(), 2);
    EXPECT_TRUE(notifications.shown[1].notice.body.contains(QStringLiteral("velmorandine://record")));
}

} // namespace
