/*
 * Queues two equally long channels of float samples on disk, one nameless spill file per channel,
 * so that audio can be read back later in the order it came. Appending writes both channels at the
 * same sample offset, and reading takes the next stretch from both. Two shared counters, samples
 * written and samples read, are the only record of what the files hold. Each moves only after both
 * channels succeed, which keeps the channels aligned when a call throws.
 */
#include "meeting/MeetingDiarizationAudioBacklog.h"

#include "util/FileUtilities.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velm {

QString MeetingDiarizationAudioBacklog::Error::localizedDescription() const
{
    switch (m_kind) {
    case Kind::mismatchedChannelLengths:
        return QStringLiteral("Diarization backlog channels must have equal sample counts.");
    case Kind::quotaExceeded: return QStringLiteral("Diarization backlog disk quota exceeded.");
    case Kind::invalidReadSize: return QStringLiteral("Diarization backlog read size must be positive.");
    case Kind::shortRead:
        return QStringLiteral("Diarization backlog file ended before the requested samples were read.");
    }
    return {};
}

// Both functions must keep the contract of the system calls: a negative return with errno set for
// failure, otherwise the number of bytes moved, which may be fewer than asked.
MeetingDiarizationAudioBacklog::FileIO MeetingDiarizationAudioBacklog::FileIO::system()
{
    return {[](int fd, const void* data, size_t bytes, off_t offset) { return ::pwrite(fd, data, bytes, offset); },
            [](int fd, void* data, size_t bytes, off_t offset) { return ::pread(fd, data, bytes, offset); }};
}

int MeetingDiarizationAudioBacklog::makeSpillFile(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // The file never gets a name: nothing else can open it, and it goes with the handle.
    int fd = ::open(path.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // These errors mean that the folder's filesystem or the kernel cannot make nameless files, so
    // the named way below is tried. Others, such as a missing folder or no permission, are thrown.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        throw fileWriteError(folder, errno);
    // Filesystems without O_TMPFILE: a private temporary file, unlinked at once.
    QByteArray pattern = QFile::encodeName(QDir(folder).filePath(QStringLiteral("velm-diar-XXXXXX")));
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        throw fileWriteError(folder, errno);
    // mkostemp has put the real name into pattern, so this removes the file just made while the
    // descriptor stays usable.
    if (::unlink(pattern.constData()) != 0) {
        // Kept before close, which may change errno.
        const int error = errno;
        ::close(fd);
        throw fileWriteError(QFile::decodeName(pattern), error);
    }
    return fd;
}

QString MeetingDiarizationAudioBacklog::defaultSpillFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                           QStringLiteral("/velmorandine/meeting-audio");
    // lstat looks at the path itself, where stat would follow a link and report its target.
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    // Only a real folder of this user's, never one a link points to.
    if (QDir().mkpath(folder) && ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid() && ::chmod(path.constData(), 0700) == 0)
        return folder;
    return QDir::tempPath();
}

MeetingDiarizationAudioBacklog::MeetingDiarizationAudioBacklog(std::uint64_t maxBytes, QString folder, FileIO io)
    : m_maxBytes(maxBytes), m_io(std::move(io))
{
    if (folder.isEmpty())
        folder = defaultSpillFolder();
    m_systemFile = makeSpillFile(folder);
    try {
        m_microphoneFile = makeSpillFile(folder);
    } catch (...) {
        ::close(m_systemFile);
        throw;
    }
}

MeetingDiarizationAudioBacklog::~MeetingDiarizationAudioBacklog()
{
    ::close(m_systemFile);
    ::close(m_microphoneFile);
}

// The quota covers everything ever appended, at 8 bytes per sample pair; reading gives nothing
// back. With a quota of 80 and 6 samples written, 4 more fit (80 − 32 = 48, not below 48) but 5 do
// not (40 < 48).
void MeetingDiarizationAudioBacklog::append(const std::vector<float>& system, const std::vector<float>& microphone)
{
    if (system.size() != microphone.size())
        throw Error(Error::Kind::mismatchedChannelLengths);
    if (system.empty())
        return;
    const std::uint64_t n = system.size();
    // Arranged so that nothing overflows: 8 n > max, or max − 8 n < 8 written.
    if (n > m_maxBytes / 8 || m_maxBytes - 8 * n < 8 * std::uint64_t(m_writtenSamples))
        throw Error(Error::Kind::quotaExceeded);
    writeSamples(system, m_systemFile, m_writtenSamples);
    writeSamples(microphone, m_microphoneFile, m_writtenSamples);
    // If either write throws, the count stays, and the next append overwrites whatever was partly
    // written.
    m_writtenSamples += std::int64_t(n);
}

std::optional<std::pair<std::vector<float>, std::vector<float>>>
MeetingDiarizationAudioBacklog::readNext(std::int64_t maxSamples)
{
    if (maxSamples < 1)
        throw Error(Error::Kind::invalidReadSize);
    if (m_readSamples == m_writtenSamples)
        return std::nullopt;
    // With 10 written, 8 read and a maximum of 4, this gives the 2 that are left.
    const std::int64_t n = std::min(m_writtenSamples - m_readSamples, maxSamples);
    std::vector<float> system = readSamples(n, m_systemFile, m_readSamples);
    std::vector<float> microphone = readSamples(n, m_microphoneFile, m_readSamples);
    // Reached only once both reads succeed, so a failed call can be repeated from the same place.
    m_readSamples += n;
    return std::make_pair(std::move(system), std::move(microphone));
}

void MeetingDiarizationAudioBacklog::writeSamples(const std::vector<float>& samples, int fd, std::int64_t frame)
{
    const char* data = reinterpret_cast<const char*>(samples.data());
    std::size_t remaining = samples.size() * sizeof(float);
    off_t offset = off_t(frame) * off_t(sizeof(float));
    while (remaining > 0) {
        const ssize_t written = m_io.pwrite(fd, data, remaining, offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw posixError(errno);
        }
        // Without this, a call that keeps writing nothing would loop forever; it is reported as a
        // full disk.
        if (written == 0)
            throw posixError(ENOSPC);
        data += written;
        remaining -= std::size_t(written);
        offset += written;
    }
}

std::vector<float> MeetingDiarizationAudioBacklog::readSamples(std::int64_t count, int fd, std::int64_t frame)
{
    std::vector<float> samples(static_cast<std::size_t>(count));
    char* data = reinterpret_cast<char*>(samples.data());
    std::size_t remaining = samples.size() * sizeof(float);
    off_t offset = off_t(frame) * off_t(sizeof(float));
    while (remaining > 0) {
        const ssize_t got = m_io.pread(fd, data, remaining, offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw posixError(errno);
        }
        // pread returns 0 at the end of the file, where trying again would not bring more bytes.
        if (got == 0)
            throw Error(Error::Kind::shortRead);
        data += got;
        remaining -= std::size_t(got);
        offset += got;
    }
    return samples;
}

} // namespace velm
