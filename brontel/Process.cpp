#include "brontel/Process.h"

#include "brontel/Text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace brontel {
namespace {

// Spawns `argv[0]` from the search path with standard input and error on the
// null device and standard output on `stdoutFd` (or the null device).
pid_t spawn(const std::vector<std::string>& argv, int stdoutFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (stdoutFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int waitExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string lastComponent(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    return std::filesystem::path(trimmed).filename().string();
}

}  // namespace

std::string runGit(const std::vector<std::string>& args, const std::string& folder) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    std::vector<std::string> argv = {"git", "-C", folder};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = spawn(argv, pipeFds[1]);
    ::close(pipeFds[1]);
    if (pid < 0) {
        ::close(pipeFds[0]);
        return {};
    }
    std::string output;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    if (waitExit(pid) != 0 || !text::isValidUtf8(output)) return {};
    return text::trim(output);
}

std::pair<std::string, std::string> getProjectInfo(const std::string& cwd) {
    if (cwd.empty()) return {};
    const std::string top = runGit({"rev-parse", "--show-toplevel"}, cwd);
    if (!top.empty()) return {lastComponent(top), runGit({"branch", "--show-current"}, top)};
    return {lastComponent(cwd), ""};
}

void openURL(const std::string& url) {
    // Without a desktop's launcher service xdg-open runs the handler in the
    // foreground: started in the background of a short shell, the hook waits
    // only for that shell, never for the application it starts. The link is
    // the shell's argument, never part of its command text.
    const pid_t pid = spawn({"sh", "-c", "xdg-open \"$1\" </dev/null >/dev/null 2>&1 &", "sh", url}, -1);
    if (pid >= 0) waitExit(pid);
}

bool isVelmorandineRunning(const std::vector<std::filesystem::path>& endpoints) {
    return runningVelmorandinePid(endpoints).has_value();
}

std::optional<int> runningVelmorandinePid(const std::vector<std::filesystem::path>& endpoints) {
    for (const auto& endpoint : endpoints) {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const std::string path = endpoint.string();
        if (path.size() >= sizeof address.sun_path) continue;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        std::optional<int> listener;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            // The credentials of the process that listens, as the kernel took them.
            ucred peer {};
            socklen_t size = sizeof peer;
            listener = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid > 0 ? peer.pid : 0;
        }
        ::close(fd);
        if (listener) return listener;
    }
    return std::nullopt;
}

}  // namespace brontel
