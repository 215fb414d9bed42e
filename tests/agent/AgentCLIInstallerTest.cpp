// The companion program's install against a loopback release server, with a
// test release table and digest.
#include "agent/AgentCLIInstaller.h"

#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"
#include "support/TempDir.h"
#include "util/Encryption.h"

#include <QDir>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velm {
namespace {

using test::LoopbackHttpServer;
using test::TempDir;

// One entry of a test archive. The defaults describe a regular file, so a name and contents are
// enough; the link target matters only for symbolic links.
struct Member {
    QByteArray name;
    QByteArray contents;
    unsigned type = AE_IFREG;
    QByteArray linkTarget = {};
};

// Builds a gzip-compressed tar in memory with libarchive, so a test can serve it and hash it
// without touching the disk.
QByteArray tarGz(const std::vector<Member>& members)
{
    // The compressed archive has to fit into these 1,048,576 bytes. The scripts of a few dozen
    // bytes used here stay far below that.
    QByteArray buffer(1 << 20, '\0');
    size_t used = 0;
    archive* writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax_restricted(writer);
    archive_write_open_memory(writer, buffer.data(), size_t(buffer.size()), &used);
    for (const Member& member : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.name.constData());
        archive_entry_set_filetype(entry, member.type);
        archive_entry_set_perm(entry, 0755);
        if (!member.linkTarget.isEmpty())
            archive_entry_set_symlink(entry, member.linkTarget.constData());
        // The size goes into the tar header, so it is set before the header is written. Only
        // regular files carry data: kProgram counts 25 bytes, while links and folders are written
        // with 0.
        archive_entry_set_size(entry, member.type == AE_IFREG ? la_int64_t(member.contents.size()) : 0);
        archive_write_header(writer, entry);
        if (member.type == AE_IFREG)
            archive_write_data(writer, member.contents.constData(), size_t(member.contents.size()));
        archive_entry_free(entry);
    }
    // Closing writes out the remaining compressed data and the end of the archive. Only then does
    // the used count cover everything, so truncating earlier would cut the archive short.
    archive_write_close(writer);
    archive_write_free(writer);
    buffer.truncate(qsizetype(used));
    return buffer;
}

const QByteArray kProgram = "#!/bin/sh\necho companion\n";

// One temporary home and one loopback server for a test. The server listens from construction on,
// before any test asks for its address.
struct Fixture {
    TempDir home;
    LoopbackHttpServer server;
    QString destination() const { return home.filePath(QStringLiteral(".local/bin/velmorandine")); }
    Fixture() { EXPECT_TRUE(server.listen()); }

    // Builds an installer whose release table knows only "testos". Without an explicit digest it
    // uses the SHA-256 of the given archive, so the check passes unless a test hands in another
    // value. Any other platform name finds no entry in the table.
    AgentCLIInstaller installer(const QByteArray& archive, const QString& platform = QStringLiteral("testos"),
                                std::optional<QString> digest = std::nullopt)
    {
        AgentCLIInstaller::Options options;
        options.releases = {{QStringLiteral("testos"), server.url(QStringLiteral("/release.tar.gz")),
                             digest.value_or(QString::fromLatin1(sha256(archive).toHex()))}};
        options.platform = platform;
        options.destination = destination();
        return AgentCLIInstaller(options);
    }
    /// The error the install ends with; empty when it succeeded.
    QString failure(AgentCLIInstaller& installer)
    {
        auto outcome = test::waitForOutcome(installer.installCLI());
        if (auto* path = std::get_if<QString>(&outcome)) {
            EXPECT_EQ(*path, destination());
            return {};
        }
        // The outcome holds either the installed path or an exception pointer, and rethrowing is
        // the way to learn the exception's type. SetupError is tried first so that its own message
        // is compared. Another standard exception yields its what() text, which then shows up in
        // the failed comparison.
        try {
            std::rethrow_exception(std::get<std::exception_ptr>(outcome));
        } catch (const AgentCLIInstaller::SetupError& error) {
            return error.message();
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
    }
    // The folders' names begin with a dot, so QDir::Hidden is needed. Without it the list would be
    // empty even when an install left a folder behind, and the checks on it would prove nothing.
    QStringList workingFolders() const
    {
        return QDir(QFileInfo(destination()).absolutePath())
            .entryList({QStringLiteral(".velmorandine-install-*")}, QDir::AllEntries | QDir::Hidden);
    }
};

TEST(AgentCLIInstaller, LinuxHasNoReleaseAndFailsBeforeAnyRequest)
{
    Fixture fixture;
    // The archive and its digest are good, so the platform name is the only reason left to fail.
    AgentCLIInstaller installer = fixture.installer(tarGz({{"velmorandine", kProgram}}), QStringLiteral("linux"));
    EXPECT_EQ(fixture.failure(installer), QStringLiteral("The Velmorandine command-line program is not available for Linux"));
    EXPECT_EQ(fixture.server.requestCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(fixture.destination()));
    const auto table = AgentCLIInstaller::releaseTable();
    // Checked first because none_of is also true for an empty table.
    EXPECT_FALSE(table.isEmpty());
    EXPECT_TRUE(std::none_of(table.begin(), table.end(), [](const CompanionRelease& r) { return r.platform == u"linux"; }));
}

TEST(AgentCLIInstaller, ACheckedDownloadLandsAsAnExecutable)
{
    Fixture fixture;
    const QByteArray archive = tarGz({{"velmorandine", kProgram}});
    LoopbackHttpServer::Response slow{200, archive, "application/gzip"};
    // Sends the body in pieces of 64 bytes, 5 ms apart, so the download arrives in parts. A body
    // of 200 bytes would come as 64, 64, 64 and 8.
    slow.chunkBytes = 64;
    slow.chunkIntervalMs = 5;
    fixture.server.route("/release.tar.gz", slow);
    AgentCLIInstaller installer = fixture.installer(archive);
    EXPECT_EQ(fixture.failure(installer), QString());
    const QFileInfo installed(fixture.destination());
    EXPECT_TRUE(installed.isFile());
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(fixture.destination()).constData(), &status), 0);
    // The mask drops the file type but keeps the set-user-ID, set-group-ID and sticky bits, so the
    // test fails if one of those is set too. A mode of 0100755 becomes 0755.
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    EXPECT_EQ(fixture.home.read(QStringLiteral(".local/bin/velmorandine")), kProgram);
    EXPECT_TRUE(fixture.workingFolders().isEmpty());

    // Installed once: a second call takes it as it is, without a request.
    EXPECT_EQ(fixture.failure(installer), QString());
    EXPECT_EQ(fixture.server.requestCount(), 1);
}

// One refused release: what the archive holds, how the server answers, whether the digest is
// wrong, and the message the user should get.
struct BadRelease {
    const char* name;
    std::vector<Member> members;
    int status;
    bool wrongDigest;
    const char* message;
};

class AgentCLIInstallerFailure : public ::testing::TestWithParam<BadRelease> {};

TEST_P(AgentCLIInstallerFailure, InstallsNothing)
{
    const BadRelease& c = GetParam();
    Fixture fixture;
    const QByteArray archive = tarGz(c.members);
    fixture.server.route("/release.tar.gz", LoopbackHttpServer::Response{c.status, archive, "application/gzip"});
    // The wrong digest is a well-formed SHA-256 of other bytes, the archive plus "x", so the case
    // tests a mismatch and not a malformed value.
    AgentCLIInstaller installer =
        fixture.installer(archive, QStringLiteral("testos"),
                          c.wrongDigest ? std::optional(QString::fromLatin1(sha256(archive + "x").toHex())) : std::nullopt);
    EXPECT_EQ(fixture.failure(installer), QLatin1String(c.message));
    EXPECT_FALSE(QFileInfo(fixture.destination()).exists());
    // QFileInfo::exists() follows links and is false for a dangling one, so a leftover link needs
    // a check of its own.
    EXPECT_FALSE(QFileInfo(fixture.destination()).isSymLink());
    EXPECT_TRUE(fixture.workingFolders().isEmpty()) << fixture.workingFolders().join(u' ').toStdString();
}

const char* kGeneric = "Couldn't install the Velmorandine CLI. Try again.";

// Only DigestMismatch carries a wrong digest. The archive cases match theirs and are answered with
// 200, so what they contain is the only thing left to refuse. NotFound serves a good archive with
// status 404, so the status alone has to stop it, with the download message. The names become the
// test names' suffixes and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Releases, AgentCLIInstallerFailure,
    ::testing::Values(
        BadRelease{"DigestMismatch", {{"velmorandine", kProgram}}, 200, true, kGeneric},
        BadRelease{"NotFound", {{"velmorandine", kProgram}}, 404, false,
                   "Couldn't download the Velmorandine CLI. Check your connection and try again."},
        BadRelease{"ExtraMember", {{"velmorandine", kProgram}, {"README", "hello"}}, 200, false, kGeneric},
        BadRelease{"SymbolicLink", {{"velmorandine", {}, AE_IFLNK, "/bin/sh"}}, 200, false, kGeneric},
        BadRelease{"Folder", {{"velmorandine", {}, AE_IFDIR}}, 200, false, kGeneric},
        BadRelease{"ParentPath", {{"../velmorandine", kProgram}}, 200, false, kGeneric},
        BadRelease{"AbsolutePath", {{"/tmp/velmorandine", kProgram}}, 200, false, kGeneric},
        BadRelease{"NoMember", {}, 200, false, kGeneric}),
    [](const ::testing::TestParamInfo<BadRelease>& info) { return std::string(info.param.name); });

TEST(AgentCLIInstaller, AFileInTheWayIsKeptAndNamed)
{
    Fixture fixture;
    fixture.home.write(QStringLiteral(".local/bin/velmorandine"), "notes");
    // Mode 0600 has no execute bit, which together with the contents sets this file apart from the
    // installed program that a second install accepts.
    QFile::setPermissions(fixture.destination(), QFile::ReadOwner | QFile::WriteOwner);
    AgentCLIInstaller installer = fixture.installer(tarGz({{"velmorandine", kProgram}}));
    EXPECT_EQ(fixture.failure(installer),
              QStringLiteral("A file already exists at %1. Move it and try again.").arg(fixture.destination()));
    EXPECT_EQ(fixture.home.read(QStringLiteral(".local/bin/velmorandine")), QByteArray("notes"));
    // No request means that the file in the way was noticed before any download.
    EXPECT_EQ(fixture.server.requestCount(), 0);
}

} // namespace
} // namespace velm
