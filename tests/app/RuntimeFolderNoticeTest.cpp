#include "app/RuntimeFolderNotice.h"
#include "platform/fake/RecordingDesktopNotifications.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace velm;
using namespace velm::test;

// The user is told when the session's runtime folder cannot be used and the
// private fallback takes its place; a usable or unset one says nothing.
TEST(RuntimeFolderNotice, TellsTheUserWhenTheFallbackTakesTheSessionsPlace)
{
    TempDir session;
    const uint user = ::geteuid();
    for (const QString& quiet : {session.path(), QString()}) {
        RecordingDesktopNotifications notifications;
        tellRuntimeFolderFallback(notifications, quiet, user);
        EXPECT_TRUE(notifications.shown.isEmpty()) << quiet.toStdString();
    }
    const QString missing = session.filePath("gone");
    RecordingDesktopNotifications notifications;
    tellRuntimeFolderFallback(notifications, missing, user);
    ASSERT_EQ(notifications.shown.size(), 1);
    const QString body = notifications.shown[0].notice.body;
    EXPECT_TRUE(body.contains(missing)) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("/tmp/velmorandine-%1").arg(user))) << body.toStdString();
    EXPECT_TRUE(body.contains("it does not exist")) << body.toStdString();
}
