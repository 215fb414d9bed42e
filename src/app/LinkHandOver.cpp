#include "app/LinkHandOver.h"

#include "util/PrivateTmpFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace velm {

namespace {

constexpr long kRetryIntervalMs = 10;
/// A write that the instance does not take within this is given up; the
/// message fits the socket's buffer, so only a peer that went away blocks.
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

long long monotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

/// The instance's lines, one at a time: an instance that quits right after
/// its greeting writes both lines before the command reads, and what came
/// behind a line belongs to the next.
class InstanceLines {
public:
    explicit InstanceLines(int descriptor) : m_descriptor(descriptor) {}

    /// The next line within `timeoutMs`, with its line end; what arrived
    /// so far when the instance closes or the time runs out. A line that
    /// has arrived already is given even when no time is left.
    std::string next(long timeoutMs)
    {
        timespec started{};
        ::clock_gettime(CLOCK_MONOTONIC, &started);
        while (m_received.find('\n') == std::string::npos && m_received.size() < kMostBytes) {
            const long left = std::max(0L, timeoutMs - elapsedMs(started));
            pollfd waiting{m_descriptor, POLLIN, 0};
            const int ready = ::poll(&waiting, 1, int(left));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            char buffer[kMostBytes];
            const ssize_t count = ::recv(m_descriptor, buffer, kMostBytes - m_received.size(), 0);
            if (count < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (count <= 0)
                break;
            m_received.append(buffer, size_t(count));
        }
        const size_t end = m_received.find('\n');
        std::string line = end == std::string::npos ? m_received : m_received.substr(0, end + 1);
        m_received.erase(0, line.size());
        return line;
    }

private:
    static constexpr size_t kMostBytes = 64;
    int m_descriptor;
    std::string m_received;
};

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

namespace {

bool isUsableFolder(const std::string& folder, uid_t userId)
{
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == userId &&
           (userId != ::geteuid() || ::access(folder.c_str(), W_OK | X_OK) == 0);
}

/// The folder the full start uses; empty when it would still have to make it.
std::string runtimeFolder(const char* xdgRuntimeDir, uid_t userId, const std::string& fallbackRoot = "/tmp")
{
    // A relative value would make the path depend on the working folder.
    if (xdgRuntimeDir && xdgRuntimeDir[0] == '/' && isUsableFolder(xdgRuntimeDir, userId)) {
        std::string folder = xdgRuntimeDir;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    const std::string usual = PrivateTmpFolder::usual(fallbackRoot, userId);
    if (PrivateTmpFolder::isPrivate(usual, userId))
        return usual;
    // Another user holds the usual one: the full start made its own beside it.
    if (!PrivateTmpFolder::usualIsFree(fallbackRoot, userId))
        return PrivateTmpFolder::alternative(fallbackRoot, userId);
    return {};
}

} // namespace

std::string LinkHandOver::socketPath(const char* xdgRuntimeDir, uid_t userId, const std::string& fallbackRoot)
{
    const std::string folder = runtimeFolder(xdgRuntimeDir, userId, fallbackRoot);
    return folder.empty() ? std::string() : folder + "/velmorandine.sock";
}

std::vector<std::string> LinkHandOver::otherSocketPaths(const char* xdgRuntimeDir, uid_t userId,
                                                        const std::string& runUserRoot, const std::string& fallbackRoot)
{
    const std::string own = runtimeFolder(xdgRuntimeDir, userId, fallbackRoot);
    std::vector<std::string> paths;
    const std::string session = runUserRoot + "/" + std::to_string(userId);
    if (session != own && isUsableFolder(session, userId))
        paths.push_back(session + "/velmorandine.sock");
    const std::string usual = PrivateTmpFolder::usual(fallbackRoot, userId);
    if (usual != own && PrivateTmpFolder::isPrivate(usual, userId))
        paths.push_back(usual + "/velmorandine.sock");
    // Where the full start listens when its own folder cannot take the socket.
    const std::string alternative = PrivateTmpFolder::alternative(fallbackRoot, userId);
    if (!alternative.empty() && alternative != own)
        paths.push_back(alternative + "/velmorandine.sock");
    return paths;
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
    return ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && size == sizeof credentials &&
           credentials.uid == userId;
}

LinkHandOver::Outcome LinkHandOver::handOver(const std::string& socketPath, const std::vector<std::string>& links,
                                             uid_t user, long long startedAtMs, long takenTimeoutMs)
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
    while (descriptor < 0 && busy && elapsedMs(started) < kAnswerTimeoutMs) {
        sleepMs(kRetryIntervalMs);
        descriptor = connectTo(address, busy);
    }
    if (descriptor < 0)
        return busy ? Outcome::notAnswering : Outcome::noInstance;
    if (!peerIsUser(descriptor, user)) {
        ::close(descriptor);
        return Outcome::refused;
    }
    // Closed without a word when the greeting does not come: a stopped
    // instance that wakes later finds an empty connection, not a press.
    InstanceLines lines(descriptor);
    if (lines.next(kAnswerTimeoutMs - elapsedMs(started)) != kGreeting) {
        ::close(descriptor);
        return Outcome::notAnswering;
    }
    std::string message;
    if (startedAtMs >= 0)
        message += kStartedAtPrefix + std::to_string(startedAtMs) + '\n';
    for (const std::string& link : links)
        message += link + '\n';
    message += kMessageEnd;
    // Only the instance's word counts: a peer that takes the bytes and
    // closes, or one that never reads them, has not taken the links. One
    // that began quitting may have closed before the links were written.
    const bool written = writeAll(descriptor, message);
    const std::string answer = lines.next(written ? takenTimeoutMs : 0);
    ::close(descriptor);
    if (answer == kTaken)
        return Outcome::handedOver;
    if (answer == kQuitting)
        return Outcome::quitting;
    return Outcome::unconfirmed;
}

bool LinkHandOver::holdsControlCharacter(const std::string& link)
{
    for (const char character : link) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte < 0x20 || byte == 0x7f)
            return true;
    }
    return false;
}

bool LinkHandOver::hasDisplay(const char* display, const char* waylandDisplay, const char* qtPlatform)
{
    const auto isSet = [](const char* value) { return value && value[0] != '\0'; };
    if (isSet(display) || isSet(waylandDisplay))
        return true;
    // A platform that draws off screen or on a framebuffer needs neither.
    if (!isSet(qtPlatform))
        return false;
    const std::string platform = qtPlatform;
    return platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0;
}

LinkHandOver::Verdict LinkHandOver::handOverCommandLine(int argc, char** argv)
{
    const long long startedAt = monotonicMs();
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h" || argument == "--version" || argument == "-v")
            return {};
    }
    const std::vector<std::string> links = linksIn(argc, argv);
    size_t messageBytes = std::strlen(kStartedAtPrefix) + 24;
    for (const std::string& link : links) {
        if (holdsControlCharacter(link))
            return {true, 2,
                    "velmorandine: a link may not hold a line break or other control character; "
                    "nothing was handed over."};
        messageBytes += link.size() + 1;
    }
    if (messageBytes > kMaxMessageBytes)
        return {true, 2,
                "velmorandine: the link is longer than Velmorandine takes (" + std::to_string(kMaxMessageBytes / 1024) +
                    " KiB); nothing was handed over."};
    const bool display =
        hasDisplay(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM"));
    if (links.empty()) {
        if (!display)
            return {true, 1, "Velmorandine cannot start: there is no display to start it on."};
        return {};
    }
    const uid_t user = ::geteuid();
    const char* xdgRuntimeDir = std::getenv("XDG_RUNTIME_DIR");
    // Where the full start would listen first, then where an instance started
    // from another environment (su, a terminal without the session) may.
    // The others only when the first has no instance: a look through /tmp costs time.
    std::vector<std::string> paths{socketPath(xdgRuntimeDir, user)};
    bool unanswered = false;
    for (size_t index = 0; index < paths.size(); ++index) {
        const Outcome outcome = handOver(paths[index], links, user, startedAt);
        if (index == 0 && outcome != Outcome::handedOver) {
            for (std::string& other : otherSocketPaths(xdgRuntimeDir, user))
                paths.push_back(std::move(other));
        }
        switch (outcome) {
        case Outcome::handedOver: return {true, 0, {}};
        // An instance of ours had the links: no other may get them too.
        case Outcome::unconfirmed:
            return {true, 1, "Velmorandine did not confirm that it took the link; it may not be carried out."};
        case Outcome::quitting: return {true, 1, "Velmorandine is quitting; the link was not handled."};
        case Outcome::notAnswering: unanswered = true; break;
        case Outcome::noInstance:
        case Outcome::refused: break;
        }
    }
    if (unanswered)
        return {true, 1, "Velmorandine is running but not answering; the link was not handed over."};
    if (!display)
        return {true, 1, "Velmorandine is not running and there is no display to start it on."};
    return {};
}

std::optional<int> LinkHandOver::endStatusForCommandLine(int argc, char** argv)
{
    const Verdict verdict = handOverCommandLine(argc, argv);
    if (!verdict.message.empty())
        std::fprintf(stderr, "%s\n", verdict.message.c_str());
    if (!verdict.end)
        return std::nullopt;
    return verdict.status;
}

} // namespace velm
