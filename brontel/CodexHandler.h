/*
 * Declares the parsed form of a Codex event and the functions that act on it. run() is the entry:
 * it fills a HookInput through read() and hands it to the handler for the event, whose int result
 * becomes its own.
 */
#pragma once

#include "brontel/AgentTool.h"
#include "brontel/HookContext.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// One Codex hook event: finished turns and permission requests.
namespace brontel::Codex {

using ToolInputData = AgentToolInput;

// sessionId and cwd always hold a string, cwd an empty one when the event names none; the optional
// fields tell an absent key from a present one.
struct HookInput {
    std::string sessionId;
    std::optional<std::string> transcriptPath;
    std::string cwd;
    std::optional<std::string> hookEventName;
    std::optional<std::string> model;
    std::optional<std::string> turnId;
    std::optional<bool> stopHookActive;
    std::optional<std::string> lastAssistantMessage;
    std::optional<std::string> prompt;
    std::optional<std::string> source;
    std::optional<std::string> toolName;
    std::optional<std::string> toolUseId;
    std::optional<ToolInputData> toolInput;

    // `unixTime` is used only to build a session id when the event carries none.
    static std::optional<HookInput> read(std::string_view bytes, std::int64_t unixTime);
};

int run(HookContext& context);
int handleStop(HookContext& context, const HookInput& input);
int handlePermissionRequest(HookContext& context, const HookInput& input);

std::pair<std::string, std::string> buildPermissionDetails(const std::string& toolName,
                                                           const std::optional<ToolInputData>& toolInput);

}  // namespace brontel::Codex
