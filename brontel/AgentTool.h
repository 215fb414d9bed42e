#pragma once

#include "brontel/HookContext.h"
#include "brontel/Json.h"
#include "brontel/Markers.h"
#include "brontel/PermissionResponse.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace brontel {

// The tool input of a Codex or Grok request: five optional strings, strict.
struct AgentToolInput {
    std::optional<std::string> command;
    std::optional<std::string> description;
    std::optional<std::string> url;
    std::optional<std::string> query;
    std::optional<std::string> path;

    static std::optional<AgentToolInput> read(const json::Json& value);
};

// One kind of tool an agent asks about by name: the question, and whether the
// details show the command ("" when absent) or the path (else the tool name).
struct AgentToolPrompt {
    enum class Shows { Command, Path };

    std::span<const std::string_view> toolNames;
    std::string_view summary;
    Shows shows;
};

// Summary and details of a Codex or Grok request: the tool's description with
// its command, url or path when described, else the agent's prompt for the
// tool, else "Permission needed for <tool>" with its command or url.
std::pair<std::string, std::string> agentPermissionDetails(const std::string& toolName,
                                                           const std::optional<AgentToolInput>& toolInput,
                                                           std::span<const AgentToolPrompt> prompts);

// The permission message of a Codex or Grok request: tool, summary, details
// and the three choices Yes, Bypass permissions for this session, No.
std::string agentPermissionMessage(const std::string& toolName, const std::string& summary,
                                   const std::string& details);

// The answer of a Codex or Grok request: "allow" and "always" allow, "bypass"
// allows and creates the session's bypass marker, "deny" denies, anything else
// denies with the answer unchanged as the message.
PermissionResponse resolveAgentPermissionResponse(const std::string& response, const Markers& markers,
                                                  const std::string& sessionId, const std::string& agentName);

// Answers at once in bypass mode, else relays the request and resolves the
// answer; nothing when the request was dismissed or interrupted.
std::optional<PermissionResponse> requestAgentPermission(HookContext& context, Agent agent,
                                                         const std::string& sessionId, const std::string& cwd,
                                                         const std::string& toolName,
                                                         const std::pair<std::string, std::string>& summaryAndDetails);

}  // namespace brontel
