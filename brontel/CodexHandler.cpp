#include "brontel/CodexHandler.h"

#include "brontel/Log.h"
#include "brontel/Process.h"
#include "brontel/Text.h"

namespace brontel::Codex {

std::optional<HookInput> HookInput::read(std::string_view bytes, std::int64_t unixTime) {
    const auto object = json::parseObject(bytes);
    if (!object) return std::nullopt;
    HookInput input;
    input.sessionId = json::keyString(*object, "session_id").value_or("codex_" + std::to_string(unixTime));
    input.transcriptPath = json::keyString(*object, "transcript_path");
    input.cwd = json::keyString(*object, "cwd").value_or("");
    input.hookEventName = json::keyString(*object, "hook_event_name");
    input.model = json::keyString(*object, "model");
    input.turnId = json::keyString(*object, "turn_id");
    input.stopHookActive = json::keyBool(*object, "stop_hook_active");
    input.lastAssistantMessage = json::keyString(*object, "last_assistant_message");
    input.prompt = json::keyString(*object, "prompt");
    input.source = json::keyString(*object, "source");
    input.toolName = json::keyString(*object, "tool_name");
    input.toolUseId = json::keyString(*object, "tool_use_id");
    if (const auto it = object->find("tool_input"); it != object->end() && !it->is_null()) {
        input.toolInput = ToolInputData::read(*it);
    }
    return input;
}

std::pair<std::string, std::string> buildPermissionDetails(const std::string& toolName,
                                                           const std::optional<ToolInputData>& toolInput) {
    const ToolInputData in = toolInput.value_or(ToolInputData {});
    if (in.description && !in.description->empty()) {
        return {*in.description, in.command ? *in.command : in.url ? *in.url : in.path ? *in.path : toolName};
    }
    if (toolName == "Bash") return {"Run command?", in.command.value_or("")};
    if (toolName == "apply_patch") return {"Apply patch?", in.path.value_or(toolName)};
    return {"Permission needed for " + toolName, in.command ? *in.command : in.url ? *in.url : toolName};
}

int handleStop(HookContext& context, const HookInput& input) {
    const std::string finalMessage = input.lastAssistantMessage.value_or("");
    log("Stop: finalMessage (" + std::to_string(text::charCount(finalMessage)) +
        " chars): " + text::shortSummary(finalMessage));
    if (finalMessage.empty()) return 0;
    log("Stop: notifying velmorandine with final message");
    RelayRequest request;
    request.agent = Agent::Codex;
    request.status = "completed";
    request.sessionId = input.sessionId;
    request.summary = "Task complete";
    request.fullMessage = finalMessage;
    request.cwd = input.cwd;
    std::tie(request.projectName, request.gitBranch) = getProjectInfo(input.cwd);
    request.fileKey = "stop";
    const RelayReply reply = context.relay->sendToVelmorandineAndWait(request);
    if (reply.hasText()) {
        log("Stop: relaying voice response via decision=block reason");
        context.emit(stopDecisionJson(reply.text));
    }
    return 0;
}

int handlePermissionRequest(HookContext& context, const HookInput& input) {
    const std::string toolName = input.toolName.value_or("unknown");
    const Markers markers = context.markers();
    if (markers.hasBypass(input.sessionId)) {
        log("Bypass-perms mode active for session=" + input.sessionId + ", auto-allowing " + toolName);
        context.emit(permissionDecisionJson(PermissionResponse::allow()));
        return 0;
    }
    RelayRequest request;
    request.agent = Agent::Codex;
    request.status = "permission";
    request.sessionId = input.sessionId;
    std::tie(request.projectName, request.gitBranch) = getProjectInfo(input.cwd);
    std::string details;
    std::tie(request.summary, details) = buildPermissionDetails(toolName, input.toolInput);
    request.fullMessage = agentPermissionMessage(toolName, request.summary, details);
    request.cwd = input.cwd;
    const RelayReply reply = context.relay->sendToVelmorandineAndWait(request);
    if (reply.interrupted()) return 0;
    if (reply.hasText()) {
        context.emit(permissionDecisionJson(resolveAgentPermissionResponse(reply.text, markers, input.sessionId, "codex")));
    } else {
        log("Permission dismissed, yielding to TUI for session=" + input.sessionId);
    }
    return 0;
}

int run(HookContext& context) {
    log("Hook started (codex)");
    const auto input = HookInput::read(readAndLogStdin(context), context.unixTime());
    if (!input) {
        log("Failed to decode JSON");
        return 1;
    }
    log("Event: " + input->hookEventName.value_or("nil") + " session=" + input->sessionId);
    if (input->stopHookActive == true &&
        (!input->hookEventName || normalizedEventName(*input->hookEventName) != "stop")) {
        log("Non-stop event with stop_hook_active=true, skipping");
        return 0;
    }
    if (context.markers().isAgentDisabled(input->sessionId, input->cwd)) return 0;
    if (!input->hookEventName) {
        log("Unknown codex event nil, exiting");
        return 0;
    }
    const std::string& event = *input->hookEventName;
    if (event == "Stop") return handleStop(context, *input);
    if (event == "UserPromptSubmit") {
        context.relay->dismissAgent(input->sessionId);
        return 0;
    }
    if (event == "SessionStart") {
        log("SessionStart: source=" + input->source.value_or("nil") + ", no-op");
        return 0;
    }
    if (event == "PermissionRequest") return handlePermissionRequest(context, *input);
    if (event == "PreToolUse" || event == "PostToolUse") {
        log(event + " not yet handled for codex, passing through");
        return 0;
    }
    log("Unknown codex event " + text::prefixChars(event, 64) + ", exiting");
    return 0;
}

}  // namespace brontel::Codex
