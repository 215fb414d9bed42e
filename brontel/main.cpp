#include "brontel/ClaudeHandler.h"
#include "brontel/CodexHandler.h"
#include "brontel/GrokHandler.h"
#include "brontel/HookContext.h"
#include "brontel/Log.h"
#include "brontel/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Reads to the end, or stops one byte past `maxBytes`: the agent's payload has
// no bound of its own, and a hook must answer at once.
std::string readBounded(int fd, std::size_t maxBytes, bool* tooLarge) {
    std::string bytes;
    char buffer[65536];
    *tooLarge = false;
    while (true) {
        const std::size_t want = std::min(sizeof buffer, maxBytes + 1 - bytes.size());
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > maxBytes) {
            *tooLarge = true;
            return {};
        }
    }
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
