#pragma once

#include "brontel/ClaudeRecords.h"
#include "brontel/HookContext.h"
#include "brontel/PermissionResponse.h"

#include <optional>
#include <string>

// One Claude Code hook event: the Stop road, questions, plan review and
// permission requests. Every function returns the process's exit status.
namespace brontel::Claude {

enum class PreToolUseDecision { Allow, Ask };

int run(HookContext& context);

int handleStopEvent(HookContext& context, const HookInput& input);
int handlePreAskUserQuestionToolUseEvent(HookContext& context, const HookInput& input);
int handleAskUserQuestionPermission(HookContext& context, const HookInput& input);
int handleExitPlanModePermission(HookContext& context, const HookInput& input);
int handlePermissionRequestEvent(HookContext& context, const HookInput& input);

std::string preToolUseDecisionJson(PreToolUseDecision decision, const std::optional<json::Json>& updatedInput);

// "Approve" or "allow" as the first answer approves; "Reject" or "deny"
// rejects; other words reject with those words as the message.
PermissionResponse resolveExitPlanModeResponse(const std::string& reply);

}  // namespace brontel::Claude
