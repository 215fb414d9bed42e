/*
 * Gives the hook handlers their common steps: real clocks, logged input, the event filter and the
 * relay of a finished turn. State is kept in the HookContext passed in, and a decision leaves
 * through its emit. The clock functions start out empty and throw when called, so they must be
 * filled before a handler uses them.
 */
#include "brontel/HookContext.h"

#include "brontel/Log.h"
#include "brontel/PermissionResponse.h"
#include "brontel/Process.h"
#include "brontel/Text.h"

#include <chrono>
#include <thread>

namespace brontel {

void useSystemClock(HookContext& context) {
    // Drops the fraction that `now` keeps: at 12.9 seconds this gives 12.
    context.unixTime = [] {
        return static_cast<std::int64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    };
    context.now = [] {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
    context.pause = [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); };
}

std::optional<std::string_view> readAndLogStdin(const HookContext& context) {
    // The flag must be tested first, because `input` is empty in this case and would pass for a
    // run that was sent nothing.
    if (context.inputTooLarge) {
        log("Input past " + std::to_string(kMaxInputBytes) + " bytes, not read");
        return std::nullopt;
    }
    log(summarizeEvent(context.input));
    // The view points into `context.input`, so it holds only while that string lives unchanged.
    return std::string_view(context.input);
}

RelayRequest buildRelayRequest(Agent agent, const std::string& status, const std::string& sessionId,
                               const std::string& cwd, const std::string& summary, const std::string& fullMessage,
                               const std::string& title, std::optional<std::string> fileKey) {
    RelayRequest request;
    request.agent = agent;
    request.status = status;
    request.sessionId = sessionId;
    request.summary = summary;
    request.fullMessage = fullMessage;
    request.cwd = cwd;
    std::tie(request.projectName, request.gitBranch) = getProjectInfo(cwd);
    request.title = title;
    request.fileKey = std::move(fileKey);
    return request;
}

int relayFinishedTurn(HookContext& context, Agent agent, const std::string& sessionId, const std::string& cwd,
                      const std::string& title, const std::string& finalMessage) {
    log("Stop: finalMessage (" + std::to_string(text::charCount(finalMessage)) +
        " chars): " + text::shortSummary(finalMessage));
    // Returns before `context.relay` is used; with a non-empty message the relay must be set.
    if (finalMessage.empty()) return 0;
    log("Stop: notifying velmorandine with final message");
    const RelayReply reply = context.relay->sendToVelmorandineAndWait(
        buildRelayRequest(agent, "completed", sessionId, cwd, "Task complete", finalMessage, title, "stop"));
    if (reply.hasText()) {
        log("Stop: relaying voice response via decision=block reason");
        // emit keeps an earlier decision, so the reply goes out only while `output` is still
        // empty.
        context.emit(stopDecisionJson(reply.text));
    }
    return 0;
}

bool shouldHandleEvent(const HookContext& context, const std::string& sessionId, const std::string& cwd,
                       const std::optional<std::string>& hookEventName, std::optional<bool> stopHookActive) {
    log("Event: " + hookEventName.value_or("nil") + " session=" + sessionId);
    // An absent flag counts as false and an absent name as non-stop. With the flag true, "Stop"
    // goes on to the marker check, while a nameless event is skipped.
    if (stopHookActive == true && (!hookEventName || normalizedEventName(*hookEventName) != "stop")) {
        log("Non-stop event with stop_hook_active=true, skipping");
        return false;
    }
    return !context.markers().isAgentDisabled(sessionId, cwd);
}

std::string normalizedEventName(const std::string& name) {
    std::string out;
    for (char c : text::lowerForMatch(name)) {
        // "PreToolUse" and "pre_tool_use" both become "pretooluse", so callers must compare with
        // the lower-case form without underscores.
        if (c != '_') out += c;
    }
    return out;
}

}  // namespace brontel
