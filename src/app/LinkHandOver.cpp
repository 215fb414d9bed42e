#include "app/LinkHandOver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace velm {

namespace {

/// How long a busy instance (its queue of connections full) is given, as
/// the full start's hand-over gives it.
constexpr long kBusyInstanceWaitMs = 2000;
constexpr long kRetryIntervalMs = 10;
/// A write that the instance does not take within this is given up.
constexpr long kWriteTimeoutMs = 500;

bool hasPrefix(const char* text, const char* prefix)
{
    return ::strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

long elapsedMs(const timespec& since)
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000;
}

void sleepMs(long ms)
{
    timespec pause{0, ms * 1000000};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

/// A connected descriptor, -1 when nobody listens; `busy` set when someone
/// does but its queue is full.
int connectTo(const sockaddr_un& address, bool& busy)
{
    busy = false;
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0)
        return -1;
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return descriptor;
    busy = errno == EAGAIN;
    ::close(descriptor);
    return -1;
}

bool writeAll(int descriptor, const std::string& text)
{
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return false;
    timeval timeout{0, kWriteTimeoutMs * 1000};
    ::setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    size_t written = 0;
    while (written < text.size()) {
        // No SIGPIPE when the instance drops the connection.
        const ssize_t sent = ::send(descriptor, text.data() + written, text.size() - written, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        written += size_t(sent);
    }
    return true;
}

} // namespace

std::vector<std::string> LinkHandOver::linksIn(int argc, char** argv)
{
    std::vector<std::string> links;
    for (int i = 1; i < argc; ++i) {
        if (hasPrefix(argv[i], "velmorandine://") || hasPrefix(argv[i], "velmorandine-debug://"))
            links.emplace_back(argv[i]);
    }
    return links;
}

std::string LinkHandOver::socketPath(const char* xdgRuntimeDir, uid_t userId)
{
    // A relative value would make the path depend on the working folder.
    if (xdgRuntimeDir && xdgRuntimeDir[0] == '/')
        return std::string(xdgRuntimeDir) + "/velmorandine.sock";
    const std::string folder = "/tmp/velmorandine-" + std::to_string(userId);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != userId || (st.st_mode & 0777) != 0700)
        return {};
    return folder + "/velmorandine.sock";
}

LinkHandOver::SocketCheck LinkHandOver::checkSocket(const std::string& path, uid_t userId)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return SocketCheck::missing;
    if (!S_ISSOCK(st.st_mode))
        return SocketCheck::notASocket;
    if (st.st_uid != userId)
        return SocketCheck::otherOwner;
    return SocketCheck::ownSocket;
}

bool LinkHandOver::peerIsUser(int descriptor, uid_t userId)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           size == sizeof credentials && credentials.uid == userId;
}

LinkHandOver::Outcome LinkHandOver::handOver(const std::string& socketPath, const std::vector<std::string>& links,
                                             uid_t user)
{
    sockaddr_un address{};
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path)
        return Outcome::noInstance;
    switch (checkSocket(socketPath, user)) {
    case SocketCheck::missing: return Outcome::noInstance;
    case SocketCheck::notASocket:
    case SocketCheck::otherOwner: return Outcome::refused;
    case SocketCheck::ownSocket: break;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());

    timespec started{};
    ::clock_gettime(CLOCK_MONOTONIC, &started);
    bool busy = false;
    int descriptor = connectTo(address, busy);
    while (descriptor < 0 && busy && elapsedMs(started) < kBusyInstanceWaitMs) {
        sleepMs(kRetryIntervalMs);
        descriptor = connectTo(address, busy);
    }
    if (descriptor < 0)
        return Outcome::noInstance;
    if (!peerIsUser(descriptor, user)) {
        ::close(descriptor);
        return Outcome::refused;
    }
    std::string message;
    for (const std::string& link : links)
        message += link + '\n';
    const bool written = writeAll(descriptor, message);
    ::close(descriptor);
    return written ? Outcome::handedOver : Outcome::noInstance;
}

bool LinkHandOver::handOverCommandLine(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h" || argument == "--version" || argument == "-v")
            return false;
    }
    const std::vector<std::string> links = linksIn(argc, argv);
    if (links.empty())
        return false;
    const uid_t user = ::geteuid();
    return handOver(socketPath(std::getenv("XDG_RUNTIME_DIR"), user), links, user) == Outcome::handedOver;
}

} // namespace velm
