#include "app/RuntimeFolderNotice.h"
#include "app/SingleInstance.h"
#include "platform/fake/RecordingDesktopNotifications.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// When neither the runtime folder nor a private folder can take the socket
// (another kind of file at its path, no folder to make beside /tmp), the
// program runs, and the user is told on screen that the bound key's command
// cannot reach it; a later change is told too.
TEST(RuntimeFolderNotice, TellsTheUserWhenLinksCannotReachTheInstance)
{
    TempDir runtime;
    const QString socket = runtime.filePath("velmorandine.sock");
    ASSERT_TRUE(QDir().mkdir(socket));
    SingleInstance instance(socket);
    instance.setAlternativeRoot(runtime.filePath("no-such-folder"));
    EXPECT_TRUE(instance.claim());
    EXPECT_FALSE(instance.isListening());
    RecordingDesktopNotifications notifications;
    QObject context;
    tellLinkEndpointProblems(notifications, instance, &context);
    ASSERT_EQ(notifications.shown.size(), 1);
    EXPECT_TRUE(notifications.shown[0].notice.body.contains("velmorandine velmorandine://record"))
        << notifications.shown[0].notice.body.toStdString();
    EXPECT_TRUE(notifications.shown[0].notice.body.contains(instance.problem())) << instance.problem().toStdString();
    EXPECT_TRUE(QFileInfo(socket).isDir()) << "the folder at the socket path was removed";

    // Once the path is free, the periodic check listens and no more is told.
    ASSERT_TRUE(QDir().rmdir(socket));
    instance.ensureListening();
    EXPECT_TRUE(instance.isListening());
    EXPECT_TRUE(instance.problem().isEmpty());
    EXPECT_EQ(notifications.shown.size(), 1);
}
