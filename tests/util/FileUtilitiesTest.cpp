/*
 * Checks file helpers on real files in a temporary folder: bounded reads, listing, removal,
 * modification dates, and assembling a file from pieces of another. Read errors arrive as an Error
 * with a general file code that wraps the system's errno, so the tests look at both levels.
 * Listing and removal report failures by logging and don't throw, and LogCapture counts those
 * lines. The permission test builds its error chains by hand with wrapping.
 */
#include "util/FileUtilities.h"
#include "util/FileSplice.h"

#include "UtilTestHelpers.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

#include <sys/stat.h>

using namespace velm;
using velm::test::LogCapture;
using velm::test::TempDir;

namespace {

// Builds an error with an optional cause in its userInfo. The cause is converted to a shared
// pointer to const Error before it goes into the variant, because value() looks for that exact
// type; a pointer to DomainError would not be found.
DomainError wrapping(QString domain, int code, std::optional<DomainError> underlying)
{
    QVariantMap info;
    if (underlying)
        info.insert(kUnderlyingErrorKey,
                    QVariant::fromValue(std::shared_ptr<const Error>(std::make_shared<DomainError>(*underlying))));
    return DomainError(std::move(domain), code, info);
}

TEST(FileUtilities, PermissionDeniedFollowsTheUnderlyingChain)
{
    const DomainError posixDenied(kPOSIXErrorDomain, EACCES, QString());
    const DomainError posixNotPermitted(kPOSIXErrorDomain, EPERM, QString());
    const DomainError notFound(kCocoaErrorDomain, FileErrorCode::readNoSuchFile, QString());
    struct Case {
        const char* name;
        DomainError error;
        bool denied;
    };
    // A denial may sit at any depth: in the two-level row, Other 1 wraps file code 512, which
    // wraps POSIX 13, and only the innermost says denied. Number and domain must both match, so 13
    // in another domain doesn't count.
    const Case cases[] = {
        {"write 513 over POSIX 13", wrapping(kCocoaErrorDomain, 513, posixDenied), true},
        {"260 alone", notFound, false},
        {"257 alone", wrapping(kCocoaErrorDomain, 257, std::nullopt), true},
        {"POSIX 1", posixNotPermitted, true},
        {"POSIX 2", DomainError(kPOSIXErrorDomain, ENOENT, QString()), false},
        {"two levels deep", wrapping(QStringLiteral("Other"), 1, wrapping(kCocoaErrorDomain, 512, posixDenied)), true},
        {"code 13 in another domain", DomainError(QStringLiteral("Other"), 13, QString()), false},
        {"read error for EACCES", fileReadError(QStringLiteral("/x/settings.json"), EACCES), true},
        {"read error for ENOENT", fileReadError(QStringLiteral("/x/settings.json"), ENOENT), false},
        {"write error for EPERM", fileWriteError(QStringLiteral("/x/settings.json"), EPERM), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPermissionDeniedError(c.error), c.denied) << c.name;

    // Standard exceptions have no userInfo, so here the error code itself has to be recognised.
    EXPECT_TRUE(isPermissionDeniedError(std::system_error(EACCES, std::generic_category())));
    EXPECT_FALSE(isPermissionDeniedError(std::runtime_error("x")));
}

TEST(FileUtilities, ReadErrorsCarryTheFileCodes)
{
    TempDir temp;
    temp.write(QStringLiteral("a.txt"), "hello");
    EXPECT_EQ(readFileContents(temp.filePath(QStringLiteral("a.txt"))), "hello");
    try {
        readFileContents(temp.filePath(QStringLiteral("missing.txt")));
        // Reached only if the read returned, which would otherwise let the test pass without
        // checking anything.
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), kCocoaErrorDomain);
        EXPECT_EQ(error.code(), FileErrorCode::readNoSuchFile);
        const auto underlying = error.userInfo().value(kUnderlyingErrorKey).value<std::shared_ptr<const Error>>();
        // The lookup gives a null pointer if no cause was attached, so the test must stop before
        // using it.
        ASSERT_TRUE(underlying);
        EXPECT_EQ(underlying->code(), ENOENT);
    }
}

TEST(FileUtilities, ReadsOnlyRegularFilesWithinTheLimit)
{
    TempDir temp;
    temp.write(QStringLiteral("ten.json"), "0123456789");
    const QString fifo = temp.filePath(QStringLiteral("fifo.json"));
    // A pipe without a writer: an ordinary blocking open for reading would wait until one appears.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = temp.filePath(QStringLiteral("zero.json"));
    // The name looks like a regular file, but opening it leads to a device, so the check has to
    // concern the link's target and not the link.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString linked = temp.filePath(QStringLiteral("linked.json"));
    ASSERT_TRUE(QFile::link(temp.filePath(QStringLiteral("ten.json")), linked));

    const QString dangling = temp.filePath(QStringLiteral("dangling.json"));
    ASSERT_TRUE(QFile::link(temp.filePath(QStringLiteral("gone.json")), dangling));

    struct Case {
        QString path;
        qint64 limit;
        int underlying; ///< 0: read succeeds
    };
    // The limit is inclusive: ten bytes pass with a limit of 10 and fail with 9. A link to a
    // regular file is read like the file itself.
    const Case cases[] = {
        {fifo, FileSizeLimit::jsonStore, EINVAL}, // would block for ever in open()
        {zero, FileSizeLimit::jsonStore, EINVAL}, // would read until memory runs out
        {temp.path(), FileSizeLimit::jsonStore, EISDIR},    {temp.filePath(QStringLiteral("ten.json")), 9, EFBIG},
        {temp.filePath(QStringLiteral("ten.json")), 10, 0}, {linked, 10, 0},
    };
    // Both readers agree on everything but a missing file.
    const auto readers = {
        +[](const QString& path, qint64 limit) { return std::optional<QByteArray>(readFileContents(path, limit)); },
        +[](const QString& path, qint64 limit) { return readFileContentsIfPresent(path, limit); },
    };
    // The unary plus above turns each lambda into a plain function pointer. Without it the two
    // would have different types and could not share one list.
    for (const auto& read : readers) {
        for (const Case& c : cases) {
            try {
                EXPECT_EQ(read(c.path, c.limit), "0123456789") << c.path.toStdString();
                // Fails if a read succeeded where the row expects an error. The opposite mix-up is
                // caught below, where an actual cause is compared with 0.
                EXPECT_EQ(c.underlying, 0) << c.path.toStdString();
            } catch (const Error& error) {
                // The outer code is the same for every refusal in the table; only the wrapped
                // errno tells a pipe from a folder or a file that is too large.
                EXPECT_EQ(error.code(), FileErrorCode::readUnknown) << c.path.toStdString();
                const auto underlying =
                    error.userInfo().value(kUnderlyingErrorKey).value<std::shared_ptr<const Error>>();
                ASSERT_TRUE(underlying);
                EXPECT_EQ(underlying->code(), c.underlying) << c.path.toStdString();
            }
        }
    }
    // A path below a file names no file either.
    for (const QString& missing : {temp.filePath(QStringLiteral("missing.json")), dangling,
                                   temp.filePath(QStringLiteral("ten.json/inside.json"))}) {
        // This is where the two readers part: one returns no value, the other throws. For a path
        // below a regular file the system reports ENOTDIR and not ENOENT, so both have to count as
        // missing.
        EXPECT_EQ(readFileContentsIfPresent(missing), std::nullopt) << missing.toStdString();
        EXPECT_THROW(readFileContents(missing), Error) << missing.toStdString();
    }
}

TEST(FileUtilities, ListingSkipsHiddenEntriesAndLogsFailures)
{
    TempDir temp;
    // Written in reverse order, so that the sorted result can't come from the order of creation.
    temp.write(QStringLiteral("b.json"), "");
    temp.write(QStringLiteral("a.json"), "");
    temp.write(QStringLiteral(".hidden"), "");
    temp.dir().mkdir(QStringLiteral("sub"));
    // The entries are full paths, and the subfolder is listed beside the files without being
    // entered.
    EXPECT_EQ(contentsOfDirectoryLogged(temp.path()),
              (QStringList{temp.filePath(QStringLiteral("a.json")), temp.filePath(QStringLiteral("b.json")),
                           temp.filePath(QStringLiteral("sub"))}));

    LogCapture log;
    // A failed listing gives an empty list, so only the log tells it from an empty folder.
    EXPECT_TRUE(contentsOfDirectoryLogged(temp.filePath(QStringLiteral("missing"))).isEmpty());
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Could not get contents of directory ")).size(), 1);
}

TEST(FileUtilities, RemovalDeletesFoldersAndLogsFailures)
{
    TempDir temp;
    // The nested file makes the folder non-empty at two levels, so a plain rmdir would not be
    // enough.
    temp.write(QStringLiteral("folder/inner/file.txt"), "x");
    removeItemLogged(temp.filePath(QStringLiteral("folder")));
    EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral("folder"))));

    LogCapture log;
    // The folder is already gone, so this second call must fail with a log line and without an
    // exception.
    removeItemLogged(temp.filePath(QStringLiteral("folder")));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Could not delete file: ")).size(), 1);
}

TEST(FileUtilities, ModificationDate)
{
    TempDir temp;
    const QString path = temp.write(QStringLiteral("a"), "x");
    const auto date = modificationDate(path);
    ASSERT_TRUE(date);
    // Compares in whole seconds and leaves a minute for coarse file times and slow machines.
    EXPECT_LE(std::abs(date->secsTo(QDateTime::currentDateTimeUtc())), 60);
    EXPECT_EQ(modificationDate(temp.filePath(QStringLiteral("missing"))), std::nullopt);
}

TEST(FileUtilities, AFileMadeOfPiecesHoldsEveryByteOfRangesLongerThanOneWritebackStep)
{
    TempDir temp;
    // 40 MB of bytes that differ from place to place, so a range copied
    // from the wrong offset shows.
    QByteArray source(40 << 20, Qt::Uninitialized);
    // The factor 7919 is odd, so its low byte runs through all 256 values and then repeats. The
    // term i >> 16 moves the pattern on by one every 64 KiB, so that distant blocks differ too.
    for (qsizetype i = 0; i < source.size(); ++i)
        source[i] = char((i * 7919 + (i >> 16)) & 0xff);
    const QString sourcePath = temp.write(QStringLiteral("source"), source);
    QFile file(sourcePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // 17 MiB plus 3 bytes is 17825795, which is not a multiple of a page or block size, so copying
    // can't depend on aligned offsets.
    const qint64 cut = (17 << 20) + 3;
    // A piece is either a range of the source file or, with offset -1, bytes given directly. The
    // last range starts 11 bytes after the cut, so those bytes must be missing from the target.
    const std::vector<FilePiece> pieces = {
        {0, cut, {}},
        {-1, 0, QByteArrayLiteral("between")},
        {cut + 11, source.size() - cut - 11, {}},
    };
    const QString target = temp.filePath(QStringLiteral("target"));
    // Takes the raw handle, so the QFile has to stay open during the call.
    const FileIdentity written = writePrivateFileFromPieces(target, file.handle(), pieces);
    const QByteArray expected = source.left(cut) + "between" + source.mid(cut + 11);
    // The expected size is 41943040 - 11 + 7 = 41943036 bytes.
    EXPECT_EQ(written.size, expected.size());
    EXPECT_TRUE(temp.read(QStringLiteral("target")) == expected);
}

} // namespace
