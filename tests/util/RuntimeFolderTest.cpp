#include "util/RuntimeFolder.h"

#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace velm {
namespace {

TEST(RuntimeFolder, SocketAndExchangeFolderAreTheHookProgramsOwn)
{
    // The hook program pins the same table: the two must meet without XDG_RUNTIME_DIR too.
    const QString fallback = QStringLiteral("/tmp/velmorandine-%1").arg(::geteuid());
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/run/user/4242"), QStringLiteral("/run/user/4242")},
        {QString(), fallback},
        {QStringLiteral("relative/run"), fallback},
    };
    for (const auto& [variable, folder] : cases) {
        const QString location = RuntimeFolder::location(variable, ::geteuid());
        EXPECT_EQ(RuntimeFolder::socketPath(location), folder + "/velmorandine.sock") << variable.toStdString();
        EXPECT_EQ(RuntimeFolder::agentExchangePath(location), folder + "/velmorandine-agent") << variable.toStdString();
    }
    EXPECT_EQ(RuntimeFolder::prepare(QStringLiteral("/run/user/4242")), QStringLiteral("/run/user/4242"));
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
