/*
 * Reads, checks and replaces files through plain POSIX calls, reporting failure by return value.
 * The three readers share openRegularFile() and readAtMost(), which bound what is opened and how
 * much is read. Writing goes through a temporary file and a rename, and FolderLock lets
 * cooperating processes take turns on a folder.
 */
#include "brontel/Files.h"

#include "brontel/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brontel::files {

namespace {

// A descriptor of a regular file, opened without blocking; -1 for anything else.
int openRegularFile(const fs::path& path, off_t& size) {
    struct stat st {};
    // Refused before opening: opening some devices already has effects.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    // O_NONBLOCK matters if a FIFO took the path's place since the stat: opening it for reading
    // would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // The path may have been swapped between the two looks.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    size = st.st_size;
    return fd;
}

// Appends at most `limit` bytes from the descriptor's position; false on a read error.
bool readAtMost(int fd, std::size_t limit, std::string& out) {
    char buffer[65536];
    std::size_t total = 0;
    while (total < limit) {
        // A read may return fewer bytes than asked for, so the request is worked out anew each
        // round and never passes the limit.
        const std::size_t want = std::min(sizeof buffer, limit - total);
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // End of file before the limit is a success; the caller sees it from the length of `out`.
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
        total += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// With maxBytes 10, a file of 11 bytes is refused by its size alone. One that had 10 when opened
// and then grew yields 11 bytes from the read and is refused by the second check.
std::optional<std::string> readFile(const fs::path& path, std::size_t maxBytes) {
    off_t size = 0;
    const int fd = openRegularFile(path, size);
    if (fd < 0) return std::nullopt;
    std::string content;
    // One byte more than allowed tells a file that grew past the bound.
    const bool ok = static_cast<std::uintmax_t>(size) <= maxBytes && readAtMost(fd, maxBytes + 1, content);
    ::close(fd);
    if (!ok || content.size() > maxBytes) return std::nullopt;
    return content;
}

std::optional<std::string> readUtf8(const fs::path& path, std::size_t maxBytes) {
    auto content = readFile(path, maxBytes);
    // Nothing is repaired: a single invalid sequence rejects the whole file.
    if (!content || !text::isValidUtf8(*content)) return std::nullopt;
    return content;
}

std::optional<std::string> readTail(const fs::path& path, std::size_t maxBytes) {
    off_t end = 0;
    const int fd = openRegularFile(path, end);
    if (fd < 0) return std::nullopt;
    const std::size_t size = end > 0 ? static_cast<std::size_t>(end) : 0;
    // For "one\ntwo\n", 8 bytes, and maxBytes 6, the read starts at offset 2 and gets "e\ntwo\n";
    // dropping through the first line feed leaves "two\n".
    const bool cut = size > maxBytes;
    std::string bytes;
    const bool ok = ::lseek(fd, cut ? static_cast<off_t>(size - maxBytes) : 0, SEEK_SET) >= 0 &&
                    readAtMost(fd, maxBytes, bytes);
    ::close(fd);
    if (!ok) return std::nullopt;
    if (cut) {
        if (const auto lineFeed = bytes.find('\n'); lineFeed != std::string::npos) {
            bytes.erase(0, lineFeed + 1);
        } else {
            // One long line: at least start on a character boundary.
            std::size_t skip = 0;
            while (skip < bytes.size() && (static_cast<unsigned char>(bytes[skip]) & 0xC0) == 0x80) ++skip;
            bytes.erase(0, skip);
        }
    }
    // Checked only after the cut start is gone, since half a character there would make the whole
    // tail invalid.
    if (!text::isValidUtf8(bytes)) return std::nullopt;
    return bytes;
}

// stat() follows symbolic links, so a link whose target is gone counts as absent.
bool exists(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool isRegularFile(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<double> modificationTime(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
}

// unlink() does not remove directories, and a file already gone gives false.
bool remove(const fs::path& path) { return ::unlink(path.c_str()) == 0; }

bool writeAtomic(const fs::path& path, std::string_view content, mode_t mode, std::string* error) {
    // The temporary name extends the target's path, which keeps both in one folder and so lets
    // rename() replace the target in one step. mkostemp() fills in the X's in place, hence the
    // mutable string.
    std::string tmpl = path.string() + ".XXXXXX";
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    // mkostemp() creates the file for its owner only; fchmod() is not subject to the umask, so
    // `mode` applies exactly.
    bool ok = ::fchmod(fd, mode) == 0;
    std::size_t written = 0;
    while (ok && written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // Kept now because close() and unlink() below may overwrite errno.
    int savedErrno = ok ? 0 : errno;
    // Some file systems report a failed write only at close, so this must be known before the
    // rename puts the file in place.
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && ::rename(tmpl.c_str(), path.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlink(tmpl.c_str());
        if (error) *error = std::strerror(savedErrno);
    }
    return ok;
}

// Blocks until the lock is free. A folder that cannot be opened or locked leaves m_fd at -1, so
// callers have to ask locked().
FolderLock::FolderLock(const fs::path& folder) {
    m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) return;
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
    }
}

FolderLock::~FolderLock() {
    // Closing the descriptor also releases the flock.
    if (m_fd >= 0) ::close(m_fd);
}

}  // namespace brontel::files
