#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace velm {

/// Hands the command line's velmorandine:// links to the running instance
/// in plain POSIX, before the program builds anything of Qt: a key bound to
/// "velmorandine velmorandine://record" reaches the running program in
/// milliseconds, with or without a display. The checks are those of the
/// single-instance socket: the runtime folder as RuntimeFolder checks it,
/// the socket a socket of this user's, and the peer that answers this user's
/// process. Any thread; blocks for a connect and a short write.
class LinkHandOver {
public:
    /// Where the command on PATH tells the application it started it: the
    /// command's absolute path.
    static constexpr const char* kCommandVariable = "VELMORANDINE_COMMAND";

    enum class Outcome {
        handedOver, ///< the running instance has the links: end with 0
        noInstance, ///< nobody of ours listens: start and handle them
        refused,    ///< something not ours sits at the socket: start as if none
    };

    /// What a socket path holds, as the hand-over judges it.
    enum class SocketCheck { ownSocket, missing, notASocket, otherOwner };

    /// The velmorandine:// and velmorandine-debug:// arguments, as
    /// linksFromArguments picks them.
    static std::vector<std::string> linksIn(int argc, char** argv);

    /// velmorandine.sock in $XDG_RUNTIME_DIR (absolute), else in
    /// /tmp/velmorandine-<uid> when that is already a real folder of this
    /// user's with mode 0700; empty otherwise (the full start prepares it).
    static std::string socketPath(const char* xdgRuntimeDir, uid_t userId);

    static SocketCheck checkSocket(const std::string& path, uid_t userId);
    /// True when the process at the other end of `descriptor` runs as `userId`.
    static bool peerIsUser(int descriptor, uid_t userId);

    /// Connects to `socketPath` and writes each link on a line of its own,
    /// when the socket and the process behind it are `userId`'s.
    static Outcome handOver(const std::string& socketPath, const std::vector<std::string>& links, uid_t userId);

    /// The program's first step: true when the command line had links and
    /// the running instance of this session took them (the process ends).
    /// False with no link, with --help or --version, or when no instance of
    /// ours answers: the program then starts as usual.
    static bool handOverCommandLine(int argc, char** argv);
};

} // namespace velm
