#include "brontel/Relay.h"

#include "brontel/AgentInboxPayload.h"
#include "brontel/EndSignals.h"
#include "brontel/FileArrival.h"
#include "brontel/Files.h"
#include "brontel/Log.h"
#include "brontel/Markers.h"
#include "brontel/Process.h"
#include "brontel/Text.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <ctime>
#include <unistd.h>

namespace brontel {
namespace {

const char* signalName(int signal) {
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    }
    return "signal";
}

bool isValidScheme(const std::string& scheme) {
    if (scheme.empty()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = scheme[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && (i == 0 || !other)) return false;
    }
    return true;
}

}  // namespace

std::string agentText(Agent agent) {
    switch (agent) {
    case Agent::ClaudeCode: return "claude-code";
    case Agent::Codex: return "codex";
    case Agent::Grok: return "grok";
    }
    return {};
}

FileRelay::FileRelay(Paths paths, Environment env, Hooks hooks)
    : m_paths(std::move(paths)), m_env(std::move(env)), m_hooks(std::move(hooks)) {
    if (!m_hooks.isAppRunning) {
        m_hooks.isAppRunning = [endpoints = m_paths.appEndpoints] { return isVelmorandineRunning(endpoints); };
    }
    if (!m_hooks.openUrl) m_hooks.openUrl = openURL;
    if (!m_hooks.appInstance) {
        // While the instance seen last lives, its process answers for it:
        // the wait connects to the application only once that one is gone.
        m_hooks.appInstance = [endpoints = m_paths.appEndpoints, seen = std::optional<int>()]() mutable {
            if (seen && *seen > 0 && (::kill(*seen, 0) == 0 || errno == EPERM)) return seen;
            seen = runningVelmorandinePid(endpoints);
            return seen;
        };
    }
}

void FileRelay::fireAgentWake() {
    const std::string scheme = m_env.get("VELMORANDINE_SCHEME").value_or("velmorandine");
    if (!isValidScheme(scheme)) return;
    m_hooks.openUrl(scheme + "://agent-wake");
}

void FileRelay::dismissAgent(const std::string& sessionId) {
    AgentInboxPayload payload;
    payload.kind = AgentInboxPayload::Kind::Dismiss;
    payload.sessionId = sessionId;
    const bool written = writeInboxPayload(payload, m_paths.inboxFolder);
    if (!m_hooks.isAppRunning()) fireAgentWake();
    if (!written) log("Inbox write failed; deeplink fallback may be needed");
}

RelayReply FileRelay::sendToVelmorandineAndWait(const RelayRequest& request) {
    if (m_paths.agentFolder.empty()) {
        log("No private agent folder; not relaying session=" + request.sessionId);
        return {};
    }
    if (!isSafeNamePart(request.sessionId) || (request.fileKey && !isSafeNamePart(*request.fileKey))) {
        log("Refusing to relay: session id or file key is not a plain file name");
        return {};
    }
    const std::string key = boundedNamePart(request.sessionId) + "-" +
                            (request.fileKey ? boundedNamePart(*request.fileKey) : std::to_string(::getpid()));
    const fs::path messageFile = m_paths.agentFolder / (key + "-message.txt");
    const fs::path responseFile = m_paths.agentFolder / (key + "-response.txt");
    // Watched before the request goes out, so that no answer comes unseen.
    std::unique_ptr<FileArrival> arrival;
    if (!m_hooks.sleep) {
        arrival = std::make_unique<FileArrival>(m_paths.agentFolder, responseFile.filename().string());
        // An application that starts while the request waits is given it at once.
        for (const fs::path& endpoint : m_paths.appEndpoints)
            arrival->watchAlso(endpoint.parent_path(), endpoint.filename().string());
    }

    // From the first file on, an agent that ends the hook (its timeout, its
    // terminal closing) finds the files gone with it. Files of a fixed key
    // are shared with the next request of that key, which overwrites them:
    // they are never removed here.
    EndSignals signals {SIGTERM, SIGHUP};
    const auto removeOwnFiles = [&] {
        if (request.fileKey) return;
        files::remove(messageFile);
        files::remove(responseFile);
    };
    const auto endIfSignalled = [&] {
        if (const int signal = signals.caught(); signal != 0 && signal != SIGINT) {
            log(std::string(signalName(signal)) + " received \xE2\x80\x94 ending requestId=" + key + " and exiting");
            removeOwnFiles();
            EndSignals::endBy(signal);
        }
    };

    // Without both files in order the application could never answer: say so
    // now instead of announcing the request and waiting for nothing.
    std::string error;
    if (!files::writeAtomic(messageFile, request.fullMessage, 0600, &error)) {
        log("Relay failed: cannot write " + messageFile.string() + ": " + error);
        endIfSignalled();
        m_failed = true;
        return {};
    }
    if (::unlink(responseFile.c_str()) != 0 && errno != ENOENT) {
        log("Relay failed: cannot clear " + responseFile.string() + ": " + std::strerror(errno));
        files::remove(messageFile);
        endIfSignalled();
        m_failed = true;
        return {};
    }

    AgentInboxPayload payload;
    payload.kind = AgentInboxPayload::Kind::Update;
    payload.sessionId = request.sessionId;
    payload.requestId = key;
    payload.agent = agentText(request.agent);
    payload.status = request.status;
    payload.summary = request.summary;
    payload.messageFile = messageFile.string();
    payload.responseFile = responseFile.string();
    payload.cwd = request.cwd;
    payload.project = request.projectName;
    payload.branch = request.gitBranch;
    payload.title = request.title;
    payload.hookPid = static_cast<std::int32_t>(::getpid());

    log("Notification sent: agent=" + agentText(request.agent) + " status=" + request.status +
        " session=" + request.sessionId + " requestId=" + key + " summary=" + text::prefixChars(request.summary, 80));
    fs::path postedFile;
    const bool written = writeInboxPayload(payload, m_paths.inboxFolder, &postedFile);
    if (!m_hooks.isAppRunning()) fireAgentWake();
    if (!written) {
        // Nobody can answer a request the application never received: waiting
        // would only hold the agent for half an hour.
        log("Inbox write failed; deeplink fallback may be needed");
        files::remove(messageFile);
        endIfSignalled();
        m_failed = true;
        return {};
    }

    // The instance that has the request: the one running now, or the first
    // to come (a woken or started one reads the inbox it finds).
    std::optional<int> postedTo = m_hooks.appInstance();
    // An application that ended (quit, its session's end, its display lost)
    // took the request with it unanswered. The request still waits: the
    // next instance is given it again, never an answer in the user's stead.
    const auto postAgainToANewInstance = [&] {
        const std::optional<int> instance = m_hooks.appInstance();
        if (!instance || instance == postedTo) return;
        // Still in the inbox: the new instance reads it there.
        if (postedTo && !files::exists(postedFile)) {
            log("The application ended without an answer; posting requestId=" + key + " again");
            if (!writeInboxPayload(payload, m_paths.inboxFolder, &postedFile))
                log("Inbox write failed; the request waits for the next instance");
        }
        postedTo = instance;
    };

    signals.catchAlso(SIGINT);
    const auto started = std::chrono::steady_clock::now();
    int waited = 0;
    // An application's socket just appeared: it listens a moment later, so
    // the next checks come at the fast pace.
    constexpr int kFastChecksAfterASocket = 3;
    int fastChecks = 0;
    while (true) {
        if (waited >= kGiveUpSeconds) {
            log("Poll timeout after " + std::to_string(waited) + "s for session=" + request.sessionId +
                " requestId=" + key);
            dismissAgent(request.sessionId);
            if (!request.fileKey) files::remove(messageFile);
            endIfSignalled();
            return {};
        }
        endIfSignalled();
        if (signals.caught() == SIGINT) {
            log("SIGINT received \xE2\x80\x94 dismissing session=" + request.sessionId + " and exiting");
            dismissAgent(request.sessionId);
            removeOwnFiles();
            return {RelayReply::Outcome::Interrupted, {}};
        }
        if (files::exists(responseFile)) {
            if (auto answer = files::readUtf8(responseFile)) {
                log("Poll got response (" + std::to_string(text::charCount(*answer)) + " chars) for session=" +
                    request.sessionId + " requestId=" + key);
                if (!request.fileKey) {
                    files::remove(messageFile);
                    files::remove(responseFile);
                }
                endIfSignalled();
                return {RelayReply::Outcome::Answered, std::move(*answer)};
            }
        }
        postAgainToANewInstance();
        const int interval = waited < kSlowAfterSeconds || fastChecks > 0 ? kFastPollSeconds : kSlowPollSeconds;
        if (fastChecks > 0) --fastChecks;
        if (m_hooks.sleep) {
            m_hooks.sleep(interval);
            waited += interval;
        } else {
            // The answer usually ends the wait at once; the interval is the
            // fallback poll, and the time waited is the clock's.
            if (arrival->wait(interval, signals.wakeFd())) fastChecks = kFastChecksAfterASocket;
            waited = static_cast<int>(
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count());
        }
    }
}

}  // namespace brontel
