#pragma once

#include "brontel/AgentTool.h"
#include "brontel/HookContext.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// One Grok hook event: finished turns, PreToolUse and PermissionRequest.
namespace brontel::Grok {

using ToolInputData = AgentToolInput;

struct HookInput {
    std::string sessionId;
    std::string cwd;
    std::optional<std::string> hookEventName;
    std::optional<std::string> reason;
    std::optional<std::string> promptId;
    std::optional<std::string> transcriptPath;
    std::optional<bool> stopHookActive;
    std::optional<std::string> lastAssistantMessage;
    std::optional<std::string> prompt;
    std::optional<std::string> source;
    std::optional<std::string> toolName;
    std::optional<ToolInputData> toolInput;
    std::optional<std::string> permissionMode;

    // Keys win over GROK_SESSION_ID and GROK_WORKSPACE_ROOT; GROK_HOOK_EVENT
    // wins over the key.
    static std::optional<HookInput> read(std::string_view bytes, const Environment& env, std::int64_t unixTime);
};

int run(HookContext& context);
int handleStop(HookContext& context, const HookInput& input);
int handlePreToolUse(HookContext& context, const HookInput& input);
// Nothing when the request was dismissed and Grok is to ask itself.
std::optional<PermissionResponse> requestPermissionDecision(HookContext& context, const HookInput& input);

// {"decision":"allow"|"deny"[,"reason":..]}
std::string preToolUseDecisionJson(const PermissionResponse& response);

std::pair<std::string, std::string> buildPermissionDetails(const std::string& toolName,
                                                           const std::optional<ToolInputData>& toolInput);

}  // namespace brontel::Grok
