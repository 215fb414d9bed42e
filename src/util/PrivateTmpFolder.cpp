/*
 * Finds or makes the one folder under a shared root that belongs to a given user. location() takes
 * the usual name when usualIsFree() allows it, and otherwise turns to alternative(), which scans
 * the root, or to makeAlternative(), which scans, creates and scans again. Nothing is kept in
 * memory between calls: the file system is the only record, and separate programs agree because
 * they apply the same rules to it.
 */
#include "util/PrivateTmpFolder.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velm {

namespace {

constexpr size_t kRandomPartLength = 6;

// The closing dash keeps user 100 from matching the folders of user 1000.
std::string alternativePrefix(uid_t userId)
{
    return "velmorandine-" + std::to_string(userId) + "-";
}

} // namespace

std::string PrivateTmpFolder::usual(const std::string& root, uid_t userId)
{
    return root + "/velmorandine-" + std::to_string(userId);
}

bool PrivateTmpFolder::isPrivate(const std::string& folder, uid_t userId)
{
    struct stat st {};
    // lstat does not follow links, so even a link to a folder of this user's is refused.
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == userId &&
           (st.st_mode & 0777) == 0700;
}

bool PrivateTmpFolder::usualIsFree(const std::string& root, uid_t userId)
{
    struct stat st {};
    // Failures other than a missing entry count as not free.
    if (::lstat(usual(root, userId).c_str(), &st) != 0)
        return errno == ENOENT;
    return S_ISDIR(st.st_mode) && st.st_uid == userId;
}

std::string PrivateTmpFolder::alternative(const std::string& root, uid_t userId)
{
    DIR* folder = ::opendir(root.c_str());
    if (!folder)
        return {};
    const std::string prefix = alternativePrefix(userId);
    std::string chosen;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        // For user 1000 the prefix has 18 characters, so only names of 24 pass.
        if (name.size() != prefix.size() + kRandomPartLength || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // Another user may name a folder so, but cannot make it this user's.
        if (!isPrivate(root + "/" + name, userId))
            continue;
        // readdir promises no order, so the smallest name is kept to give every caller the same
        // answer.
        if (chosen.empty() || name < chosen)
            chosen = name;
    }
    ::closedir(folder);
    return chosen.empty() ? std::string() : root + "/" + chosen;
}

std::string PrivateTmpFolder::makeAlternative(const std::string& root, uid_t userId, std::string* reason)
{
    if (std::string found = alternative(root, userId); !found.empty())
        return found;
    std::string pattern = root + "/" + alternativePrefix(userId) + std::string(kRandomPartLength, 'X');
    // mkdtemp writes the chosen name over the X's, so it needs a writable, zero-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp makes it with mode 0700, under a name nobody holds.
    if (!::mkdtemp(buffer.data())) {
        if (reason)
            *reason = root + ": cannot create a private folder: " + std::strerror(errno);
        return {};
    }
    const std::string made = buffer.data();
    // Two programs made one at once: all take the first by name, the other goes.
    const std::string chosen = alternative(root, userId);
    if (chosen != made)
        ::rmdir(made.c_str());
    if (chosen.empty() && reason)
        *reason = made + ": the folder made is not private";
    return chosen;
}

std::string PrivateTmpFolder::location(const std::string& root, uid_t userId, bool make)
{
    if (usualIsFree(root, userId))
        return usual(root, userId);
    return make ? makeAlternative(root, userId) : alternative(root, userId);
}

} // namespace velm
