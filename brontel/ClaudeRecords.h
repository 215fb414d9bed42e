#pragma once

#include "brontel/Json.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The Claude Code hook input, its transcript lines and the question set
// Brontel relays. HookInput is read key by key with fallbacks; every nested
// record is strict: one wrongly typed key makes the whole record absent.
namespace brontel::Claude {

using RuleMap = std::map<std::string, std::string>;

struct ElicitationOption {
    std::string label;
    std::optional<std::string> description;
};

struct ElicitationQuestion {
    std::string question;
    std::optional<std::string> header;
    std::vector<ElicitationOption> options;
    std::optional<bool> multiSelect;
};

struct ElicitationData {
    std::vector<ElicitationQuestion> questions;
    std::optional<std::string> context;
};

struct PermissionSuggestion {
    std::optional<std::string> type;
    std::optional<std::vector<RuleMap>> rules;
    std::optional<std::string> behavior;
    std::optional<std::string> tool;
};

struct ToolInputData {
    std::optional<std::vector<ElicitationQuestion>> questions;
    std::optional<std::string> question;
    std::optional<std::string> header;
    std::optional<std::vector<ElicitationOption>> options;
    std::optional<bool> multiSelect;
    std::optional<std::string> command;
    std::optional<std::string> description;
    std::optional<std::string> filePath;
    std::optional<std::string> oldString;
    std::optional<std::string> newString;
    std::optional<std::string> content;
    std::optional<std::string> pattern;
    std::optional<std::string> path;
    std::optional<std::string> url;
    std::optional<std::string> query;
    std::optional<std::map<std::string, std::string>> answers;

    // The questions to relay: "questions" when not empty, else the single
    // question keys when "question" is not empty, else nothing.
    std::optional<std::vector<ElicitationQuestion>> elicitationQuestions() const;
};

struct HookInput {
    std::string sessionId;
    std::optional<std::string> transcriptPath;
    std::string cwd;
    std::optional<bool> stopHookActive;
    std::optional<std::string> hookEventName;
    std::optional<std::string> message;
    std::optional<std::string> notificationType;
    std::string toolName;
    std::optional<ToolInputData> toolInput;
    std::optional<std::vector<PermissionSuggestion>> permissionSuggestions;
    std::optional<std::string> permissionMode;
    std::optional<std::string> lastAssistantMessage;

    // Fails only when the bytes are not a JSON object. `unixTime` feeds the
    // session id fallback.
    static std::optional<HookInput> read(std::string_view bytes, std::int64_t unixTime);
};

struct TranscriptEntry {
    struct ContentBlock {
        std::optional<std::string> type;
        std::optional<std::string> text;
        std::optional<std::string> name;
    };
    struct ContentValue {
        bool isArray = false;
        std::string string;
        std::vector<ContentBlock> array;

        // The string, or the "text" blocks' texts joined with a line feed.
        std::string text() const;
    };
    struct Message {
        std::optional<ContentValue> content;
    };

    std::optional<std::string> type;
    std::optional<Message> message;
    std::optional<std::string> slug;

    static std::optional<TranscriptEntry> read(std::string_view line);
};

std::optional<ElicitationQuestion> readQuestion(const json::Json& value);
std::optional<std::vector<ElicitationQuestion>> readQuestions(const json::Json& value);
std::optional<ToolInputData> readToolInput(const json::Json& value);

json::Json toJson(const ElicitationQuestion& question);
json::Json toJson(const ElicitationData& data);

}  // namespace brontel::Claude
