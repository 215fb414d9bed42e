/*
 * Downloads a release archive, checks its digest, unpacks the one program in it and places that at
 * the destination. installCLI drives the steps in a fixed order: nothing is written to disk or
 * parsed as an archive until verifySHA256 has passed. The program is then built in a private
 * working folder beside the destination and appears under its final name only through a last hard
 * link. Failures are thrown, and the working folder is removed on success and on failure alike.
 */
#include "agent/AgentCLIInstaller.h"

#include "util/Encryption.h"
#include "util/FileUtilities.h"
#include "util/Logger.h"
#include "util/http/HttpClient.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include "util/ArchiveLibrary.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velm {

namespace {

// Libarchive's functions are called through this shared object rather than directly.
const ArchiveLibrary& archives()
{
    return ArchiveLibrary::get();
}

const QString kGenericFailure = QStringLiteral("Couldn't install the Velmorandine CLI. Try again.");
const QString kProgramName = QStringLiteral("velmorandine");

// Ties the libarchive handle to a scope, so it is freed on each of the throws in
// unpackSingleMember.
struct ArchiveReader {
    archive* handle = archives().archive_read_new();
    ~ArchiveReader() { archives().archive_read_free(handle); }
};

/// Writes the whole buffer to a new file (never through a link, never over one).
bool writeNewFile(const QString& path, const QByteArray& data)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    // write may take only part of the buffer, so the loop continues from the count reached. An
    // interrupted call is repeated, and a result of 0 counts as failure because it would otherwise
    // loop forever.
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t step = ::write(descriptor, data.constData() + written, size_t(data.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0) {
            ::close(descriptor);
            return false;
        }
        written += step;
    }
    // Some file systems report a failed write only on close, so its result decides too. On failure
    // a partial file may remain; installCLI removes it with the working folder.
    return ::close(descriptor) == 0;
}

} // namespace

AgentCLIInstaller::AgentCLIInstaller(Options options) : m_options(std::move(options))
{
    // A client passed in is used but not owned here. Otherwise m_ownHttp keeps one alive, and
    // m_options.http merely points to it.
    if (!m_options.http) {
        m_ownHttp = std::make_unique<HttpClient>(HttpClient::Mode::ephemeral);
        m_options.http = m_ownHttp.get();
    }
}

AgentCLIInstaller::AgentCLIInstaller() : AgentCLIInstaller(Options()) {}

// Defined here, where HttpClient is a complete type, as the unique_ptr needs to delete it.
AgentCLIInstaller::~AgentCLIInstaller() = default;

QList<CompanionRelease> AgentCLIInstaller::releaseTable()
{
    // The maker's only build is for macOS; its digest is not pinned here, so
    // that entry installs nothing (an empty digest matches no download).
    return {{QStringLiteral("macos"),
             QUrl(QStringLiteral("https://github.com/velmorandine/velmorandine-cli-release/releases/download/v0.2.0/"
                                 "velmorandine-v0.2.0-macos-universal.tar.gz")),
             QString()}};
}

QString AgentCLIInstaller::defaultDestination()
{
    return QDir::homePath() + QStringLiteral("/.local/bin/velmorandine");
}

// Logs the detail and returns only the general message for the user. It does not throw; callers
// wrap the result in a SetupError.
QString AgentCLIInstaller::installFailure(const QString& detail)
{
    logError(QStringLiteral("[AgentCLIInstaller] ") + detail);
    return kGenericFailure;
}

QCoro::Task<QString> AgentCLIInstaller::installCLI()
{
    const QString destination = m_options.destination.isEmpty() ? defaultDestination() : m_options.destination;
    const auto release = std::find_if(m_options.releases.begin(), m_options.releases.end(),
                                      [&](const CompanionRelease& r) { return r.platform == m_options.platform; });
    if (release == m_options.releases.end())
        throw SetupError(QStringLiteral("The Velmorandine command-line program is not available for Linux"));
    // A copy, so that nothing after the download depends on the iterator into the release list.
    const CompanionRelease chosen = *release;

    const QFileInfo existing(destination);
    // An existing executable ends the work without a download or a version check. QFileInfo
    // follows links, so a link to an executable file counts as well.
    if (existing.isFile() && existing.isExecutable())
        co_return destination;
    // exists() is false for a link whose target is missing, so the link itself is tested too.
    if (existing.exists() || existing.isSymLink())
        throw SetupError(QStringLiteral("A file already exists at %1. Move it and try again.").arg(destination));

    auto downloading = download(chosen.url);
    const QByteArray archive = co_await std::move(downloading);
    verifySHA256(archive, chosen.sha256);

    const QString folder = existing.absolutePath();
    if (!QDir().mkpath(folder))
        throw fileWriteError(folder, errno ? errno : EACCES);
    // The working folder lies next to the destination because a hard link cannot cross file
    // systems. The random name keeps parallel installs apart, and mode 0700 shuts out other users
    // while the file is being built.
    const QString working =
        QDir(folder).filePath(QStringLiteral(".velmorandine-install-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    if (::mkdir(QFile::encodeName(working).constData(), 0700) != 0)
        throw fileWriteError(working, errno);
    try {
        const QString unpacked = unpackSingleMember(archive, working);
        // lstat looks at the name itself, so a symbolic link is refused here instead of being
        // followed.
        struct stat status {};
        if (::lstat(QFile::encodeName(unpacked).constData(), &status) != 0 || !S_ISREG(status.st_mode))
            throw SetupError(installFailure(QStringLiteral("CLI download did not contain a regular executable")));
        // The file was created with mode 0600 and becomes executable only now, before it gets its
        // final name.
        if (::chmod(QFile::encodeName(unpacked).constData(), 0755) != 0)
            throw fileWriteError(unpacked, errno);
        // A hard link fails when something has appeared at the destination meanwhile.
        if (::link(QFile::encodeName(unpacked).constData(), QFile::encodeName(destination).constData()) != 0)
            throw fileWriteError(destination, errno);
    } catch (...) {
        // The link is the last step in the block that can fail, so an exception means this run has
        // put nothing at the destination.
        QDir(working).removeRecursively();
        throw;
    }
    // This deletes only the working name. The destination is a second link to the same file, so
    // the data stays.
    QDir(working).removeRecursively();
    logMessage(QStringLiteral("[AgentCLIInstaller] installed the companion program"));
    co_return destination;
}

QCoro::Task<QByteArray> AgentCLIInstaller::download(QUrl url)
{
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = 180;
    request.maxResponseBytes = kMaxArchiveBytes;
    auto sending = m_options.http->send(request);
    const HttpResponse response = co_await std::move(sending);
    // Other statuses are failures even if they carry a body, so an error page never reaches the
    // digest check.
    if (response.status != 200)
        throw SetupError(QStringLiteral("Couldn't download the Velmorandine CLI. Check your connection and try again."));
    co_return response.body;
}

void AgentCLIInstaller::verifySHA256(const QByteArray& bytes, const QString& expected)
{
    // toHex gives 64 lower-case digits for the 32 bytes, so an expected digest written in capitals
    // would not match.
    const QString digest = QString::fromLatin1(sha256(bytes).toHex());
    if (expected.size() != 64 || digest != expected)
        throw SetupError(installFailure(QStringLiteral("CLI download failed its integrity check, nothing was installed")));
}

QString AgentCLIInstaller::unpackSingleMember(const QByteArray& bytes, const QString& folder)
{
    ArchiveReader reader;
    // Only gzip and tar are enabled, so libarchive rejects other formats instead of detecting
    // them.
    archives().archive_read_support_filter_gzip(reader.handle);
    archives().archive_read_support_format_tar(reader.handle);
    if (archives().archive_read_open_memory(reader.handle, bytes.constData(), size_t(bytes.size())) != ARCHIVE_OK)
        throw SetupError(installFailure(QStringLiteral("CLI download is not a tar archive")));
    std::optional<QByteArray> program;
    archive_entry* entry = nullptr;
    int result = ARCHIVE_OK;
    while ((result = archives().archive_read_next_header(reader.handle, &entry)) == ARCHIVE_OK) {
        const QString name = QString::fromUtf8(archives().archive_entry_pathname(entry));
        const bool ours = name == kProgramName || name == QStringLiteral("./") + kProgramName;
        // The archive must hold exactly one entry. A folder entry such as "./", a readme or a
        // second copy of the program fails the install.
        if (!ours || program)
            throw SetupError(installFailure(QStringLiteral("CLI download holds more than the program")));
        if (archives().archive_entry_filetype(entry) != AE_IFREG || archives().archive_entry_hardlink(entry) ||
            archives().archive_entry_symlink(entry))
            throw SetupError(installFailure(QStringLiteral("CLI download did not contain a regular executable")));
        // The download limit applies to compressed bytes, so the unpacked size is checked again
        // before memory is reserved for it.
        const la_int64_t size = archives().archive_entry_size(entry);
        if (size < 0 || size > kMaxArchiveBytes)
            throw SetupError(installFailure(QStringLiteral("CLI download did not contain a regular executable")));
        QByteArray data(qsizetype(size), Qt::Uninitialized);
        // A short count means the archive ends before the size its header declares.
        if (archives().archive_read_data(reader.handle, data.data(), size_t(size)) != la_ssize_t(size))
            throw SetupError(installFailure(QStringLiteral("CLI download is damaged")));
        program = data;
    }
    // The loop also ends on errors and warnings. Only ARCHIVE_EOF shows that the whole archive was
    // read and no further entry follows.
    if (result != ARCHIVE_EOF)
        throw SetupError(installFailure(QStringLiteral("CLI download is damaged: ") +
                                        QString::fromUtf8(archives().archive_error_string(reader.handle))));
    if (!program)
        throw SetupError(installFailure(QStringLiteral("CLI download did not contain a regular executable")));
    // The path uses the fixed program name and not the archive's own, so an entry cannot choose
    // where it is written.
    const QString path = QDir(folder).filePath(kProgramName);
    if (!writeNewFile(path, *program))
        throw fileWriteError(path, errno ? errno : EIO);
    return path;
}

} // namespace velm
