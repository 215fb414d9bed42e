#pragma once

#include "brontel/ClaudeRecords.h"
#include "brontel/Markers.h"
#include "brontel/PermissionResponse.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// What a relayed Claude Code permission request shows, the choices offered,
// how the answer becomes a decision and how "always" is remembered.
namespace brontel::Claude {

// (summary, details) for the tool.
std::pair<std::string, std::string> buildPermissionDetails(const std::string& toolName,
                                                           const std::optional<ToolInputData>& toolInput);

// The four choice objects: allow, the always choice, bypass, deny.
json::Json permissionPayloadSuggestions(const std::optional<std::vector<PermissionSuggestion>>& suggestions,
                                        const std::string& toolName,
                                        const std::optional<std::string>& filePath);

// The short target named on the always button, if any.
std::optional<std::string> permissionRuleTarget(const std::optional<std::vector<RuleMap>>& rules);

// The permission message relayed to the application (compact JSON).
std::string permissionMessage(const std::string& toolName, const std::string& summary, const std::string& details,
                              const json::Json& suggestions, const std::optional<std::string>& context);

// The target the remembered rules are tested against: file_path, else
// command, else url, else query, else "".
std::string rememberedRuleTarget(const std::optional<ToolInputData>& toolInput);

// The matched target when the session's rule file accepts the request.
std::optional<std::string> matchRememberedRules(const Markers& markers, const std::string& sessionId,
                                                const std::string& toolName,
                                                const std::optional<ToolInputData>& toolInput);

std::vector<std::string> extractAutoAcceptRules(const std::optional<std::vector<PermissionSuggestion>>& suggestions);

void writeAlwaysAllowFlag(const Markers& markers, const std::string& sessionId, const std::string& toolName,
                          const std::optional<std::vector<PermissionSuggestion>>& suggestions, bool isSetMode);

std::vector<std::string> buildSettingsAllowRules(const std::optional<std::vector<PermissionSuggestion>>& suggestions,
                                                 const std::string& toolName, bool isSetMode);

// Adds the rules to <cwd>/.claude/settings.local.json under a lock, keeping
// every other member; a file of another shape is left untouched.
void persistAllowRules(const std::string& cwd, const std::vector<std::string>& rules);

// The application's reply turned into the decision (with the side effects of
// "always" and "bypass"). Free text denies with the trimmed reply, case kept.
PermissionResponse resolvePermissionDecisionFromResponse(
    const std::string& response, const Markers& markers, const std::string& sessionId, const std::string& toolName,
    const std::optional<std::vector<PermissionSuggestion>>& permissionSuggestions, const std::string& cwd);

}  // namespace brontel::Claude
