/*
 * Works out where the exchange folder, the inbox and the application's sockets lie, and prepares
 * the folders for use. The runtime folder is settled first, from the environment or below a
 * fallback root, and the agent folder and endpoints are derived from it. The location functions
 * keep no state and compute the choice afresh on each call, so repeated calls agree only while the
 * environment and the folders on disk stay the same. The prepare functions then create folders and
 * check their type and owner, and an empty path tells callers that a location is not available.
 */
#include "brontel/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <cstring>
#include <pwd.h>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace brontel {
namespace {

// HOME wins over the account entry of the effective user. An empty result leaves resolve without a
// default data home.
fs::path homeFolder(const Environment& env) {
    if (auto home = env.nonEmpty("HOME")) return *home;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return {};
}

// XDG_RUNTIME_DIR when it is a folder of this user's that it can write in,
// as the application decides: what `su` leaves is another user's folder.
fs::path runtimeFolder(const Environment& env) {
    auto runtime = env.nonEmpty("XDG_RUNTIME_DIR");
    if (!runtime || !fs::path(*runtime).is_absolute()) return {};
    struct stat st {};
    // stat follows a link here, while the checks of the fallback folders use lstat and refuse one.
    if (::stat(runtime->c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        ::access(runtime->c_str(), W_OK | X_OK) != 0)
        return {};
    return *runtime;
}

// Shared by the search and the mkdtemp pattern, so that a folder made here is found again by its
// length.
constexpr std::size_t kRandomPartLength = 6;

// The closing dash ends the number: the prefix for user 100 does not match a folder of user 1000.
std::string alternativePrefix() { return "velmorandine-" + std::to_string(::geteuid()) + "-"; }

// The mode must be exactly 0700; 0750 and 0500 both fail.
bool isPrivateFolder(const fs::path& folder) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 0777) == 0700;
}

// True when /tmp/velmorandine-<uid> is missing or a real folder of this user's.
bool usualIsFree(const fs::path& usual) {
    struct stat st {};
    // Only a missing entry counts as free; after any other error the path is taken to be in use.
    if (::lstat(usual.c_str(), &st) != 0) return errno == ENOENT;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace

fs::path Paths::privateAlternative(const fs::path& root) {
    DIR* folder = ::opendir(root.c_str());
    if (folder == nullptr) return {};
    const std::string prefix = alternativePrefix();
    std::string chosen;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kRandomPartLength || name.compare(0, prefix.size(), prefix) != 0) continue;
        // Another user may name a folder so, but cannot make it this user's.
        if (!isPrivateFolder(root / name)) continue;
        // readdir promises no order, so the smallest name is kept: programs that see the same
        // folders choose the same one.
        if (chosen.empty() || name < chosen) chosen = name;
    }
    ::closedir(folder);
    return chosen.empty() ? fs::path() : root / chosen;
}

fs::path Paths::makePrivateAlternative(const fs::path& root) {
    if (fs::path found = privateAlternative(root); !found.empty()) return found;
    // mkdtemp replaces the X's in place, so this must be a writable string, and afterwards it
    // holds the real name.
    std::string pattern = (root / (alternativePrefix() + std::string(kRandomPartLength, 'X'))).string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    // Two programs made one at once: all take the first by name, the other goes.
    const fs::path chosen = privateAlternative(root);
    // With folders ending in aB3xYz and Zk91Qa, both programs choose Zk91Qa, as capitals sort
    // first. rmdir removes only an empty folder.
    if (chosen != fs::path(pattern)) ::rmdir(pattern.c_str());
    return chosen;
}

fs::path Paths::runtimeFolderLocation(const Environment& env, const fs::path& fallbackRoot) {
    const fs::path runtime = runtimeFolder(env);
    if (!runtime.empty()) return runtime;
    const fs::path usual = fallbackRoot / ("velmorandine-" + std::to_string(::geteuid()));
    if (usualIsFree(usual)) return usual;
    // Another user made it first: the application's own folder beside it.
    const fs::path own = makePrivateAlternative(fallbackRoot);
    // With no folder of its own to offer, this returns the taken path and leaves the refusal, with
    // its reason, to prepareAgentFolder.
    return own.empty() ? usual : own;
}

fs::path Paths::agentFolderLocation(const Environment& env, const fs::path& fallbackRoot) {
    return runtimeFolderLocation(env, fallbackRoot) / "velmorandine-agent";
}

std::vector<fs::path> Paths::appEndpointLocations(const Environment& env, const fs::path& fallbackRoot) {
    const fs::path folder = runtimeFolderLocation(env, fallbackRoot);
    // The order matters: runningVelmorandinePid stops at the first socket that accepts a
    // connection.
    std::vector<fs::path> endpoints {folder / "velmorandine.sock", folder / "velmorandine-debug.sock"};
    // Where the application listens when its own folder cannot take the socket.
    if (const fs::path alternative = privateAlternative(fallbackRoot); !alternative.empty() && alternative != folder)
        endpoints.push_back(alternative / "velmorandine.sock");
    return endpoints;
}

namespace {

// Creates the folder when missing; true when it is then a real folder (not a
// symbolic link) owned by this user.
bool prepareOwnedFolder(const fs::path& folder, mode_t mode, std::string* reason) {
    // An existing entry is no failure yet; the checks below decide whether it will do.
    if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) {
        if (reason) *reason = std::string("cannot create: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // lstat describes the link itself; stat would describe its target, and the link test below
    // could never succeed.
    if (::lstat(folder.c_str(), &st) != 0) {
        if (reason) *reason = std::string("cannot inspect: ") + std::strerror(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        if (reason) *reason = "it is a symbolic link";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (reason) *reason = "it is not a folder";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        if (reason) *reason = "it is owned by another user";
        return false;
    }
    return true;
}

}  // namespace

bool Paths::prepareAgentFolder(const fs::path& folder, std::string* reason) {
    if (!prepareOwnedFolder(folder, 0700, reason)) return false;
    struct stat st {};
    // A folder found with 0755 is tightened to 0700; one that already has the right mode is left
    // alone.
    if (::lstat(folder.c_str(), &st) == 0 && (st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        if (reason) *reason = std::string("cannot restrict its mode: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool Paths::prepareAgentFolder(const Environment& env, std::string* reason, const fs::path& fallbackRoot) {
    // The session's runtime folder is the system's; only our own fallback is checked.
    if (runtimeFolder(env).empty()) {
        const fs::path runtime = runtimeFolderLocation(env, fallbackRoot);
        std::string why;
        // The parent comes first, because mkdir creates a single level.
        if (!prepareAgentFolder(runtime, &why)) {
            if (reason) *reason = runtime.string() + ": " + why;
            return false;
        }
    }
    return prepareAgentFolder(agentFolderLocation(env, fallbackRoot), reason);
}

bool Paths::prepareInboxFolder(const fs::path& inboxFolder, std::string* reason) {
    // Two levels up from <data>/velmorandine/agent/inbox is <data>/velmorandine.
    const fs::path appFolder = inboxFolder.parent_path().parent_path();
    std::error_code ec;
    fs::create_directories(appFolder.parent_path(), ec);
    if (ec) {
        if (reason) *reason = appFolder.parent_path().string() + ": cannot create: " + ec.message();
        return false;
    }
    // Outermost first, as each mkdir needs its parent. The umask narrows 0777 for new folders.
    for (const fs::path& folder : {appFolder, inboxFolder.parent_path(), inboxFolder}) {
        std::string why;
        if (!prepareOwnedFolder(folder, 0777, &why)) {
            if (reason) *reason = folder.string() + ": " + why;
            return false;
        }
    }
    return true;
}

Paths Paths::resolve(const Environment& env) {
    Paths paths;
    paths.home = homeFolder(env);
    // On failure agentFolder stays empty, which makes FileRelay refuse to relay.
    if (prepareAgentFolder(env, nullptr)) paths.agentFolder = agentFolderLocation(env);

    fs::path dataHome;
    // A relative value is ignored as if unset.
    if (auto xdg = env.nonEmpty("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute()) {
        dataHome = *xdg;
    } else if (!paths.home.empty()) {
        dataHome = paths.home / ".local" / "share";
    }
    if (!dataHome.empty()) paths.inboxFolder = dataHome / "velmorandine" / "agent" / "inbox";

    paths.appEndpoints = appEndpointLocations(env);
    return paths;
}

bool isSafeNamePart(std::string_view name) {
    // ".." passes here, since callers join the part to other text; a NUL would cut the name short
    // in a system call.
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool isSafePathComponent(std::string_view name) {
    return isSafeNamePart(name) && !name.empty() && name != "." && name != "..";
}

}  // namespace brontel
