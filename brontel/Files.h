#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Small POSIX file helpers; none of them throws.
namespace brontel::files {

namespace fs = std::filesystem;

// Whole files are read only up to this size; a larger one counts as unreadable.
constexpr std::size_t kMaxWholeFileBytes = 16 * 1024 * 1024;

// Paths come from the agent's event, so a read opens without blocking (a FIFO
// must not stall the hook), accepts only a regular file (a device such as
// /dev/zero reports size 0 yet never ends) and never reads past its bound.

// The whole content of a regular file of at most `maxBytes` bytes.
std::optional<std::string> readFile(const fs::path& path, std::size_t maxBytes = kMaxWholeFileBytes);
// The file's text when it is readable as above and valid UTF-8.
std::optional<std::string> readUtf8(const fs::path& path, std::size_t maxBytes = kMaxWholeFileBytes);
// The UTF-8 text of a regular file's last `maxBytes` bytes. When the read
// starts inside the file, the cut first line is dropped at its line feed before
// the bytes are decoded, so a cut inside a character loses nothing else.
std::optional<std::string> readTail(const fs::path& path, std::size_t maxBytes);
bool exists(const fs::path& path);
bool isRegularFile(const fs::path& path);
// Modification time in seconds since 1970, when it can be read.
std::optional<double> modificationTime(const fs::path& path);
bool remove(const fs::path& path);

// Writes the whole content to a temporary file in the same folder and renames
// it over the target, so a reader sees the old file or the new one, never a
// part. `mode` is the new file's permission bits.
bool writeAtomic(const fs::path& path, std::string_view content, mode_t mode, std::string* error = nullptr);

// An exclusive advisory lock on a folder, held while the object lives.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool locked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

}  // namespace brontel::files
