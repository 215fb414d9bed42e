/*
 * Turns one Codex hook event, read as JSON from standard input, into a call on the code shared
 * between agents. run() reads the bytes, HookInput::read() parses them, and the event name picks
 * the branch. A finished turn goes to relayFinishedTurn(); a permission request gets its wording
 * from buildPermissionDetails() and puts out a decision only if a response came back. A new user
 * prompt dismisses what the relay holds for the session, and the remaining events are only logged.
 */
#include "brontel/CodexHandler.h"

#include "brontel/Log.h"
#include "brontel/Text.h"

namespace brontel::Codex {

// Only bytes that do not parse to an object give nullopt; a missing key leaves its field empty.
// Without a session id one is made from the time, so 1000 gives "codex_1000" and events of
// different seconds get different ids.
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
    // A JSON null counts like a missing key, so toolInput stays empty instead of being read from
    // null.
    if (const auto it = object->find("tool_input"); it != object->end() && !it->is_null()) {
        input.toolInput = ToolInputData::read(*it);
    }
    return input;
}

std::pair<std::string, std::string> buildPermissionDetails(const std::string& toolName,
                                                           const std::optional<ToolInputData>& toolInput) {
    static constexpr std::string_view kShell[] = {"Bash"};
    static constexpr std::string_view kPatch[] = {"apply_patch"};
    // "Bash" is asked about by its command and "apply_patch" by its path; a name in neither list
    // is left to agentPermissionDetails().
    static constexpr AgentToolPrompt kPrompts[] = {
        {kShell, "Run command?", AgentToolPrompt::Shows::Command},
        {kPatch, "Apply patch?", AgentToolPrompt::Shows::Path},
    };
    return agentPermissionDetails(toolName, toolInput, kPrompts);
}

int handleStop(HookContext& context, const HookInput& input) {
    return relayFinishedTurn(context, Agent::Codex, input.sessionId, input.cwd, "",
                             input.lastAssistantMessage.value_or(""));
}

int handlePermissionRequest(HookContext& context, const HookInput& input) {
    // The fallback name is fixed once here, so the request and its details speak of the same tool.
    const std::string toolName = input.toolName.value_or("unknown");
    const auto response = requestAgentPermission(context, Agent::Codex, input.sessionId, input.cwd, toolName,
                                                 buildPermissionDetails(toolName, input.toolInput));
    // Without a response nothing is emitted and the status is still 0, so this hook leaves the
    // decision open.
    if (response) context.emit(permissionDecisionJson(*response));
    return 0;
}

int run(HookContext& context) {
    log("Hook started (codex)");
    const auto bytes = readAndLogStdin(context);
    const auto input = bytes ? HookInput::read(*bytes, context.unixTime()) : std::nullopt;
    // Must come before the dispatch: the code below dereferences `input` unchecked and relies on a
    // status being returned here whenever it is empty.
    if (const auto status = exitBeforeDispatch(context, input)) return *status;
    if (!input->hookEventName) {
        log("Unknown codex event nil, exiting");
        return 0;
    }
    // Names are compared exactly, case included: "stop" would end in the unknown branch at the
    // bottom.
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
