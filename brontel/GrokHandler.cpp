/*
 * Turns one Grok hook event into a relayed turn, a permission question or a dismissal. run() reads
 * standard input, HookInput::read() merges the JSON with GROK_ environment variables, and the
 * normalized event name picks the branch. Both permission events ask through
 * requestPermissionDecision() but answer in different JSON shapes. A finished turn whose event
 * carries no message has its text looked up in Grok's session files.
 */
#include "brontel/GrokHandler.h"

#include "brontel/GrokSessionFiles.h"
#include "brontel/Log.h"
#include "brontel/Text.h"

namespace brontel::Grok {
namespace {

// A GROK_HOME that is set but empty counts as unset, so the folder falls back to ".grok" in the
// home folder.
std::filesystem::path grokHome(const HookContext& context) {
    if (auto home = context.env.nonEmpty("GROK_HOME")) return *home;
    return context.paths.home / ".grok";
}

}  // namespace

// The sources differ in rank: session id and folder come from the JSON first and the environment
// second, the event name the other way round. Only bytes that are no JSON object give nullopt.
std::optional<HookInput> HookInput::read(std::string_view bytes, const Environment& env, std::int64_t unixTime) {
    const auto object = json::parseObject(bytes);
    if (!object) return std::nullopt;
    HookInput input;
    if (auto id = json::keyString(*object, "sessionId")) {
        input.sessionId = *id;
    } else {
        // The last resort is made from the time: 1000 gives "grok_1000".
        input.sessionId = env.nonEmpty("GROK_SESSION_ID").value_or("grok_" + std::to_string(unixTime));
    }
    if (auto cwd = json::keyString(*object, "cwd")) {
        input.cwd = *cwd;
    } else if (auto root = json::keyString(*object, "workspaceRoot")) {
        input.cwd = *root;
    } else {
        input.cwd = env.nonEmpty("GROK_WORKSPACE_ROOT").value_or("");
    }
    if (auto event = env.nonEmpty("GROK_HOOK_EVENT")) {
        input.hookEventName = event;
    } else {
        input.hookEventName = json::keyString(*object, "hookEventName");
    }
    input.reason = json::keyString(*object, "reason");
    input.promptId = json::keyString(*object, "promptId");
    input.transcriptPath = json::keyString(*object, "transcriptPath");
    input.stopHookActive = json::keyBool(*object, "stopHookActive");
    input.lastAssistantMessage = json::keyString(*object, "lastAssistantMessage");
    input.prompt = json::keyString(*object, "prompt");
    input.source = json::keyString(*object, "source");
    input.toolName = json::keyString(*object, "toolName");
    // A JSON null is treated as no tool input at all.
    if (const auto it = object->find("toolInput"); it != object->end() && !it->is_null()) {
        input.toolInput = ToolInputData::read(*it);
    }
    input.permissionMode = json::keyString(*object, "permissionMode");
    return input;
}

// Anything but Allow is written as "deny". A denial with the message "no" gives a decision of
// "deny" and a reason of "no"; an empty message adds no reason key.
std::string preToolUseDecisionJson(const PermissionResponse& response) {
    json::Json decision = {{"decision", response.behavior == PermissionBehavior::Allow ? "allow" : "deny"}};
    if (response.message && !response.message->empty()) decision["reason"] = *response.message;
    return json::compact(decision);
}

std::pair<std::string, std::string> buildPermissionDetails(const std::string& toolName,
                                                           const std::optional<ToolInputData>& toolInput) {
    // Each list gathers the names that share one question; commands are shown for the first, paths
    // for the other two.
    static constexpr std::string_view kShell[] = {"Bash", "run_terminal_command", "Shell"};
    static constexpr std::string_view kEdit[] = {"apply_patch", "search_replace", "Edit", "Write", "MultiEdit"};
    static constexpr std::string_view kRead[] = {"read_file", "Read"};
    static constexpr AgentToolPrompt kPrompts[] = {
        {kShell, "Run command?", AgentToolPrompt::Shows::Command},
        {kEdit, "Edit file?", AgentToolPrompt::Shows::Path},
        {kRead, "Read file?", AgentToolPrompt::Shows::Path},
    };
    return agentPermissionDetails(toolName, toolInput, kPrompts);
}

// Shared by both permission events, so they ask the same question; nullopt means there is no
// answer to emit.
std::optional<PermissionResponse> requestPermissionDecision(HookContext& context, const HookInput& input) {
    const std::string toolName = input.toolName.value_or("unknown");
    return requestAgentPermission(context, Agent::Grok, input.sessionId, input.cwd, toolName,
                                  buildPermissionDetails(toolName, input.toolInput));
}

int handleStop(HookContext& context, const HookInput& input) {
    // An event without a reason counts as a finished turn; only a reason other than "end_turn" is
    // skipped.
    if (input.reason && text::lowerForMatch(*input.reason) != "end_turn") {
        log("Stop reason=" + text::prefixChars(text::lowerForMatch(*input.reason), 64) + ", skipping");
        return 0;
    }
    std::string finalMessage;
    // A message in the event wins, and an empty one counts as missing. Only then are the session
    // files searched, with the prompt id and transcript path from the event passed along to the
    // lookup.
    if (input.lastAssistantMessage && !input.lastAssistantMessage->empty()) {
        finalMessage = *input.lastAssistantMessage;
    } else {
        const SessionFiles sessionFiles {grokHome(context)};
        finalMessage =
            sessionFiles.lastAssistantMessage(input.sessionId, input.promptId, input.transcriptPath, context.pause);
    }
    return relayFinishedTurn(context, Agent::Grok, input.sessionId, input.cwd, "", finalMessage);
}

int handlePreToolUse(HookContext& context, const HookInput& input) {
    // An empty optional equals neither string, so an event without a permission mode goes on to
    // ask. In these two modes the user is not to be asked, so the hook returns without emitting a
    // decision.
    if (input.permissionMode == "bypassPermissions" || input.permissionMode == "dontAsk") {
        log("permissionMode=" + *input.permissionMode + " never asks, passing through " +
            input.toolName.value_or("unknown"));
        return 0;
    }
    if (const auto response = requestPermissionDecision(context, input)) context.emit(preToolUseDecisionJson(*response));
    return 0;
}

int run(HookContext& context) {
    log("Hook started (grok)");
    const auto bytes = readAndLogStdin(context);
    // Empty input becomes an empty object, so an event described by environment variables alone is
    // still handled. Input that could not be had stays nullopt.
    const auto input =
        bytes ? HookInput::read(bytes->empty() ? std::string_view("{}") : *bytes, context.env, context.unixTime())
              : std::nullopt;
    // Has to return a status for an empty `input`, which is dereferenced from here on.
    if (const auto status = exitBeforeDispatch(context, input)) return *status;
    // The names below are in normalized form, lower case without separators. A missing event name
    // stays nullopt, matches none of them and reaches the last log line as "nil".
    const std::optional<std::string> event =
        input->hookEventName ? std::optional(normalizedEventName(*input->hookEventName)) : std::nullopt;
    if (event == "stop") return handleStop(context, *input);
    // Both a new prompt and the session's end make what was shown for the session out of date.
    if (event == "userpromptsubmit" || event == "sessionend") {
        context.relay->dismissAgent(input->sessionId);
        return 0;
    }
    if (event == "sessionstart") {
        log("SessionStart: source=" + input->source.value_or("nil") + ", no-op");
        return 0;
    }
    if (event == "pretooluse") return handlePreToolUse(context, *input);
    // Answers with the same JSON builder as the Codex handler, not with preToolUseDecisionJson().
    if (event == "permissionrequest") {
        if (const auto response = requestPermissionDecision(context, *input)) {
            context.emit(permissionDecisionJson(*response));
        }
        return 0;
    }
    if (event == "posttooluse") {
        log("PostToolUse not yet handled for grok, passing through");
        return 0;
    }
    // Logs the name as it was received, not the normalized one, and shortens it because its length
    // is up to the sender.
    log("Unknown grok event " + text::prefixChars(input->hookEventName.value_or("nil"), 64) + ", exiting");
    return 0;
}

}  // namespace brontel::Grok
