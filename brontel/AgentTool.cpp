/*
 * Decides one tool request of an agent session. requestAgentPermission first looks for the
 * session's bypass marker, then relays a message built by agentPermissionMessage and passes a text
 * reply to resolveAgentPermissionResponse. That function creates the marker on "bypass", which is
 * how one answer reaches later requests of the same session. An empty optional means that no
 * decision was made, which is different from a denial.
 */
#include "brontel/AgentTool.h"

#include "brontel/Log.h"
#include "brontel/Text.h"

namespace brontel {

// All or nothing: the && chain stops at the first field that strictString refuses, and the fields
// read before it are dropped with the rest.
std::optional<AgentToolInput> AgentToolInput::read(const json::Json& value) {
    if (!value.is_object()) return std::nullopt;
    AgentToolInput input;
    const bool ok = json::strictString(value, "command", input.command) &&
                    json::strictString(value, "description", input.description) &&
                    json::strictString(value, "url", input.url) && json::strictString(value, "query", input.query) &&
                    json::strictString(value, "path", input.path);
    if (!ok) return std::nullopt;
    return input;
}

std::pair<std::string, std::string> agentPermissionDetails(const std::string& toolName,
                                                           const std::optional<AgentToolInput>& toolInput,
                                                           std::span<const AgentToolPrompt> prompts) {
    // Without tool input all fields are absent, so the code below falls through to the prompts or
    // the general question.
    const AgentToolInput in = toolInput.value_or(AgentToolInput {});
    // An empty description counts as none. With the description "List files", no command and a
    // url, the result is "List files" and that url.
    if (in.description && !in.description->empty()) {
        return {*in.description, in.command ? *in.command : in.url ? *in.url : in.path ? *in.path : toolName};
    }
    for (const AgentToolPrompt& prompt : prompts) {
        for (std::string_view name : prompt.toolNames) {
            // Names are compared exactly, and the first prompt that lists the tool wins, so the
            // order of `prompts` matters when a name occurs twice.
            if (toolName != name) continue;
            if (prompt.shows == AgentToolPrompt::Shows::Command) {
                return {std::string(prompt.summary), in.command.value_or("")};
            }
            return {std::string(prompt.summary), in.path.value_or(toolName)};
        }
    }
    // Reached when no prompt names the tool: a tool "X" with the command "ls" gives "Permission
    // needed for X" and "ls".
    return {"Permission needed for " + toolName, in.command ? *in.command : in.url ? *in.url : toolName};
}

std::string agentPermissionMessage(const std::string& toolName, const std::string& summary,
                                   const std::string& details) {
    // Each choice repeats the tool name beside its label and behavior.
    const json::Json suggestions = json::Json::array({
        {{"label", "Yes"}, {"behavior", "allow"}, {"tool", toolName}},
        {{"label", "Bypass permissions for this session"}, {"behavior", "bypass-perms"}, {"tool", toolName}},
        {{"label", "No"}, {"behavior", "deny"}, {"tool", toolName}},
    });
    return json::compact(
        {{"toolName", toolName}, {"summary", summary}, {"details", details}, {"suggestions", suggestions}});
}

PermissionResponse resolveAgentPermissionResponse(const std::string& response, const Markers& markers,
                                                  const std::string& sessionId, const std::string& agentName) {
    // Trimming and lower-casing serve only the comparison; the last return passes on the response
    // as it came.
    const std::string word = text::lowerForMatch(text::trim(response));
    // The application writes "always" for "always allow"; these agents have no
    // remembered rules, so it allows this request.
    if (word == "allow" || word == "always") return PermissionResponse::allow();
    if (word == "bypass") {
        // This request is allowed either way; later ones ask again without a marker.
        if (markers.createBypass(sessionId)) log("Bypass-perms mode enabled for " + agentName + " session=" + sessionId);
        return PermissionResponse::allow();
    }
    if (word == "deny") return PermissionResponse::deny();
    return PermissionResponse::deny(response);
}

std::optional<PermissionResponse> requestAgentPermission(HookContext& context, Agent agent,
                                                         const std::string& sessionId, const std::string& cwd,
                                                         const std::string& toolName,
                                                         const std::pair<std::string, std::string>& summaryAndDetails) {
    const Markers markers = context.markers();
    // Checked before anything is relayed, so a session in bypass mode neither sends a request nor
    // waits.
    if (markers.hasBypass(sessionId)) {
        log("Bypass-perms mode active for session=" + sessionId + ", auto-allowing " + toolName);
        return PermissionResponse::allow();
    }
    const auto& [summary, details] = summaryAndDetails;
    const RelayReply reply = context.relay->sendToVelmorandineAndWait(buildRelayRequest(
        agent, "permission", sessionId, cwd, summary, agentPermissionMessage(toolName, summary, details), "", std::nullopt));
    // Tested before the text, so an interrupted wait never counts as an answer, nor as the
    // dismissal logged below.
    if (reply.interrupted()) return std::nullopt;
    if (reply.hasText()) return resolveAgentPermissionResponse(reply.text, markers, sessionId, agentText(agent));
    log("Permission dismissed, yielding to TUI for session=" + sessionId);
    return std::nullopt;
}

}  // namespace brontel
