#include "brontel/ClaudeHandler.h"
#include "brontel/CodexHandler.h"
#include "brontel/GrokHandler.h"
#include "brontel/HookContext.h"
#include "brontel/Log.h"
#include "brontel/Text.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Reads to the end, keeping at most `maxBytes`: the agent's payload has no
// bound of its own. Past the bound the rest is still read and dropped, so the
// agent's write completes instead of failing on a closed pipe.
std::string readBounded(int fd, std::size_t maxBytes, bool* tooLarge) {
    std::string bytes;
    char buffer[65536];
    *tooLarge = false;
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (*tooLarge) continue;
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            *tooLarge = true;
            std::string().swap(bytes);
            continue;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace brontel;
    const std::string agent = argc < 2 ? std::string() : text::lowerForMatch(argv[1]);
    int (*handler)(HookContext&) = nullptr;
    if (agent == "claude") {
        handler = Claude::run;
    } else if (agent == "codex") {
        handler = Codex::run;
    } else if (agent == "grok") {
        handler = Grok::run;
    } else {
        std::fputs("usage: Brontel <claude|codex|grok>\n", stderr);
        return 64;
    }

    HookContext context;
    context.env = Environment::process();
    context.paths = Paths::resolve(context.env);
    if (context.paths.agentFolder.empty()) {
        std::string reason;
        Paths::prepareAgentFolder(context.env, &reason);
        log("Not using agent folder " + Paths::agentFolderLocation(context.env).string() + ": " + reason);
    } else {
        Log::setFile(context.paths.agentFolder / "debug.log");
    }
    useSystemClock(context);
    FileRelay relay(context.paths, context.env);
    context.relay = &relay;
    context.input = readBounded(STDIN_FILENO, kMaxInputBytes, &context.inputTooLarge);

    int status = handler(context);
    if (status == 0 && relay.hadFailure()) status = 1;
    // An agent reads a decision only from a hook that succeeded; after an
    // error it asks in its own terminal, so a decision printed then would
    // only contradict the status.
    if (status == 0) writeAll(STDOUT_FILENO, context.output);
    return status;
}
