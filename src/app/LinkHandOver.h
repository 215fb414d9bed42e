#pragma once

#include <optional>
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
        handedOver,   ///< the running instance said it took the links: end with 0
        noInstance,   ///< nobody of ours listens: start and handle them
        refused,      ///< something not ours sits at the socket: start as if none
        notAnswering, ///< ours listens but did not greet in time: nothing was sent
        unconfirmed,  ///< greeted, sent, but no answer came: the links may be lost
        quitting,     ///< the instance answered that it is quitting: not handled
    };

    /// Longest message one connection may send, links and their line ends.
    static constexpr size_t kMaxMessageBytes = 64 * 1024;
    /// What the instance writes first on each connection it accepts: links
    /// go only to an instance that answers, so a stopped one is never handed
    /// a press it would carry out whenever it wakes.
    static constexpr const char* kGreeting = "velmorandine-ready\n";
    /// How long the hand-over waits, connecting and for the greeting together.
    static constexpr long kAnswerTimeoutMs = 800;
    /// The line after the last link: the message is whole once it arrived.
    static constexpr const char* kMessageEnd = "end\n";
    /// The instance's answer once it has read the whole message and queued
    /// its links; the command ends with 0 only on it.
    static constexpr const char* kTaken = "velmorandine-taken\n";
    /// The instance's answer when it is quitting and handles no link.
    static constexpr const char* kQuitting = "velmorandine-quitting\n";
    /// How long the command waits for the answer once it sent the links:
    /// the instance's main thread may be busy for seconds (a model loading).
    static constexpr long kTakenTimeoutMs = 20000;
    /// The line before the links that says when the command started, in
    /// milliseconds of CLOCK_MONOTONIC; an instance that knows no such line
    /// skips it as it skips any line that is not a link.
    static constexpr const char* kStartedAtPrefix = "started-at ";

    /// What the program does after its first step.
    struct Verdict {
        bool end = false; ///< the process ends now with `status`
        int status = 0;
        std::string message; ///< a sentence for the user on stderr; empty: none
    };

    /// What a socket path holds, as the hand-over judges it.
    enum class SocketCheck { ownSocket, missing, notASocket, otherOwner };

    /// The velmorandine:// and velmorandine-debug:// arguments, as
    /// linksFromArguments picks them.
    static std::vector<std::string> linksIn(int argc, char** argv);

    /// velmorandine.sock in $XDG_RUNTIME_DIR (absolute, a folder of this
    /// user's that it can write in), else in /tmp/velmorandine-<uid> when
    /// that is already a real folder of this user's with mode 0700, or in the
    /// private folder that takes its place when another user made it first;
    /// empty otherwise (the full start prepares it). `fallbackRoot` is /tmp
    /// but in tests.
    static std::string socketPath(const char* xdgRuntimeDir, uid_t userId, const std::string& fallbackRoot = "/tmp");
    /// Where an instance started with another environment may listen, as
    /// RuntimeFolder::otherSocketPaths gives them.
    static std::vector<std::string> otherSocketPaths(const char* xdgRuntimeDir, uid_t userId,
                                                     const std::string& runUserRoot = "/run/user",
                                                     const std::string& fallbackRoot = "/tmp");

    static SocketCheck checkSocket(const std::string& path, uid_t userId);
    /// True when the process at the other end of `descriptor` runs as `userId`.
    static bool peerIsUser(int descriptor, uid_t userId);

    /// Connects to `socketPath` and, once the instance greeted, writes the
    /// start time (when given, >= 0), each link on a line of its own and the
    /// end line, when the socket and the process behind it are `userId`'s;
    /// then waits for the instance's answer (up to `takenTimeoutMs`).
    static Outcome handOver(const std::string& socketPath, const std::vector<std::string>& links, uid_t userId,
                            long long startedAtMs = -1, long takenTimeoutMs = kTakenTimeoutMs);

    /// True when a link holds a byte below 0x20 or 0x7f: a line break would
    /// make it two links on the socket.
    static bool holdsControlCharacter(const std::string& link);
    /// True when the environment names a display the program can start on
    /// (or a platform that needs none).
    static bool hasDisplay(const char* display, const char* waylandDisplay, const char* qtPlatform);

    /// The program's first step, in plain POSIX: with links on the command
    /// line, hands them to the running instance of this session. Ends the
    /// process with 0 when it took them; with a message and a non-zero
    /// status when a link is refused, the instance does not answer, or none
    /// runs and there is no display to start one on. Otherwise (no link,
    /// --help or --version, no instance) the program starts as usual.
    static Verdict handOverCommandLine(int argc, char** argv);
    /// handOverCommandLine, printing the message; the status to end with.
    static std::optional<int> endStatusForCommandLine(int argc, char** argv);
};

} // namespace velm
