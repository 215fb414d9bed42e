#include "util/RuntimeFolder.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velm {
namespace {

TEST(RuntimeFolder, SocketAndExchangeFolderAreTheHookProgramsOwn)
{
    // The hook program pins the same table: the two must meet without a
    // usable XDG_RUNTIME_DIR too.
    test::TempDir session;
    const QString fallback = QStringLiteral("/tmp/velmorandine-%1").arg(::geteuid());
    const QString foreign = session.filePath("foreign");
    ASSERT_TRUE(QDir().mkpath(foreign));
    const bool canChown = ::chown(QFile::encodeName(foreign).constData(), 4242, 4242) == 0;
    struct Case {
        QString variable;
        QString folder;
        QString reason; ///< why the variable is not used
    };
    std::vector<Case> cases{
        {session.path(), session.path(), {}},
        {QString(), fallback, {}},
        {QStringLiteral("relative/run"), fallback, {}},
        {session.filePath("missing"), fallback, QStringLiteral("it does not exist")},
    };
    // What `su` leaves: the other user's runtime folder (as root, one chowned away).
    if (canChown)
        cases.push_back({foreign, fallback, QStringLiteral("it is owned by another user")});
    for (const Case& c : cases) {
        const QString location = RuntimeFolder::location(c.variable, ::geteuid());
        EXPECT_EQ(RuntimeFolder::socketPath(location), c.folder + "/velmorandine.sock") << c.variable.toStdString();
        EXPECT_EQ(RuntimeFolder::agentExchangePath(location), c.folder + "/velmorandine-agent")
            << c.variable.toStdString();
        EXPECT_EQ(RuntimeFolder::unusableReason(c.variable, ::geteuid()), c.reason) << c.variable.toStdString();
    }
    EXPECT_EQ(RuntimeFolder::prepare(session.path()), session.path());
}

// An instance started from another environment listens in the session's
// folder or in the fallback: a later start looks there too, never in a
// folder that is not this user's own.
TEST(RuntimeFolder, OtherSocketPathsAreTheSessionsAndTheFallbackWhenUsable)
{
    test::TempDir roots;
    const uint user = ::geteuid();
    const QString runUser = roots.filePath("run/user");
    const QString tmp = roots.filePath("tmp");
    const QString session = QStringLiteral("%1/%2").arg(runUser).arg(user);
    const QString fallback = QStringLiteral("%1/velmorandine-%2").arg(tmp).arg(user);
    // This start's own folder: XDG_RUNTIME_DIR of another session of the user's.
    const QString own = roots.filePath("own");
    ASSERT_TRUE(QDir().mkpath(own));
    EXPECT_EQ(RuntimeFolder::otherSocketPaths(own, user, runUser, tmp), QStringList{}) << "neither exists";
    ASSERT_TRUE(QDir().mkpath(session));
    ASSERT_TRUE(QDir().mkpath(tmp));
    ASSERT_TRUE(RuntimeFolder::prepareOwnFolder(fallback));
    const QStringList both{session + "/velmorandine.sock", fallback + "/velmorandine.sock"};
    EXPECT_EQ(RuntimeFolder::otherSocketPaths(own, user, runUser, tmp), both);
    // The session's own folder is not listed again.
    EXPECT_EQ(RuntimeFolder::otherSocketPaths(session, user, runUser, tmp), QStringList{both[1]});
    ::chmod(QFile::encodeName(fallback).constData(), 0755);
    EXPECT_EQ(RuntimeFolder::otherSocketPaths(own, user, runUser, tmp), QStringList{both[0]})
        << "a fallback open to others is no instance's";
    ::chmod(QFile::encodeName(fallback).constData(), 0700);
    if (::chown(QFile::encodeName(session).constData(), 4242, 4242) == 0) {
        EXPECT_EQ(RuntimeFolder::otherSocketPaths(own, user, runUser, tmp), QStringList{both[1]});
    }
}

// The private folder that takes the fallback's place, when another user
// made that first, is where an instance may listen too; the fallback and that
// folder are not listed when they are this start's own.
TEST(RuntimeFolder, OtherSocketPathsHoldThePrivateFolderBesideTheFallback)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make folders of another user's";
    test::TempDir roots;
    const uint user = ::geteuid();
    const QString runUser = roots.filePath("run/user");
    const QString tmp = roots.filePath("tmp");
    const QString own = roots.filePath("own");
    ASSERT_TRUE(QDir().mkpath(own));
    const QString fallback = QStringLiteral("%1/velmorandine-%2").arg(tmp).arg(user);
    ASSERT_TRUE(QDir().mkpath(fallback));
    ASSERT_EQ(::chown(QFile::encodeName(fallback).constData(), 65534, 65534), 0);
    EXPECT_EQ(RuntimeFolder::otherSocketPaths(own, user, runUser, tmp), QStringList{}) << "none made yet";
    const std::optional<QString> alternative = RuntimeFolder::privateAlternative(nullptr, tmp);
    ASSERT_TRUE(alternative.has_value());
    EXPECT_EQ(RuntimeFolder::otherSocketPaths(own, user, runUser, tmp),
              QStringList{RuntimeFolder::socketPath(*alternative)});
    // Without XDG_RUNTIME_DIR it is this start's own folder.
    EXPECT_EQ(RuntimeFolder::location(QString(), user, tmp), *alternative);
    EXPECT_EQ(RuntimeFolder::otherSocketPaths(QString(), user, runUser, tmp), QStringList{});
}

TEST(RuntimeFolder, TheFallbackMustBeThisUsersOwnPrivateFolder)
{
    test::TempDir temp;
    const QString fresh = temp.filePath("fresh");
    ASSERT_TRUE(RuntimeFolder::prepareOwnFolder(fresh));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::chmod(QFile::encodeName(fresh).constData(), 0777);
    EXPECT_TRUE(RuntimeFolder::prepareOwnFolder(fresh));
    ::lstat(QFile::encodeName(fresh).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Planted by someone else: a link to a folder, or a file.
    ASSERT_TRUE(QFile::link(fresh, temp.filePath("link")));
    QString reason;
    EXPECT_FALSE(RuntimeFolder::prepareOwnFolder(temp.filePath("link"), &reason));
    EXPECT_TRUE(reason.endsWith("it is a symbolic link")) << reason.toStdString();
    temp.write("file", "x");
    EXPECT_FALSE(RuntimeFolder::prepareOwnFolder(temp.filePath("file"), &reason));
    if (::geteuid() == 0) {
        const QString foreign = temp.filePath("foreign");
        ASSERT_TRUE(RuntimeFolder::prepareOwnFolder(foreign));
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 4242, 4242), 0);
        EXPECT_FALSE(RuntimeFolder::prepareOwnFolder(foreign, &reason));
        EXPECT_TRUE(reason.endsWith("it is owned by another user"));
    }
}

} // namespace
} // namespace velm
