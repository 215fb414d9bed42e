#pragma once

#include "brontel/Json.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// Grok's own session files, read to find the last assistant message of a turn.
namespace brontel::Grok {

constexpr std::size_t kChatHistoryTailBytes = 65536;
constexpr std::size_t kUpdatesTailBytes = 131072;
constexpr double kRetryPauseSeconds = 0.04;

// $GROK_HOME, or ~/.grok.
struct SessionFiles {
    std::filesystem::path grokHome;

    std::optional<std::filesystem::path> findSessionFile(const std::string& sessionId, const std::string& name) const;
    std::optional<std::string> lastFromChatHistory(const std::string& sessionId) const;
    std::string lastFromUpdates(const std::string& sessionId, const std::optional<std::string>& promptId,
                                const std::optional<std::string>& transcriptPath) const;
    // Both sources with two short pauses between attempts; "" when nothing is found.
    std::string lastAssistantMessage(const std::string& sessionId, const std::optional<std::string>& promptId,
                                     const std::optional<std::string>& transcriptPath,
                                     const std::function<void(double)>& pause) const;
};

// The text of an entry's content: a string, or the "text" of every object of
// an array joined with nothing; "" for anything else.
std::string extractText(const json::Json* content);

}  // namespace brontel::Grok
