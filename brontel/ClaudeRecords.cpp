#include "brontel/ClaudeRecords.h"

#include <type_traits>

namespace brontel::Claude {
namespace {

using json::Json;

const Json* present(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// Every item of an array read by `read`; nothing when it is not an array or
// any item fails.
template <typename Read>
auto readEach(const Json& value, Read read)
    -> std::optional<std::vector<typename std::invoke_result_t<Read, const Json&>::value_type>> {
    if (!value.is_array()) return std::nullopt;
    std::vector<typename std::invoke_result_t<Read, const Json&>::value_type> items;
    for (const Json& item : value) {
        auto parsed = read(item);
        if (!parsed) return std::nullopt;
        items.push_back(std::move(*parsed));
    }
    return items;
}

std::optional<ElicitationOption> readOption(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    ElicitationOption option;
    std::optional<std::string> label;
    if (!json::strictString(value, "label", label) || !label) return std::nullopt;
    option.label = *label;
    if (!json::strictString(value, "description", option.description)) return std::nullopt;
    return option;
}

std::optional<std::vector<ElicitationOption>> readOptions(const Json& value) { return readEach(value, readOption); }

std::optional<PermissionSuggestion> readSuggestion(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    PermissionSuggestion suggestion;
    if (!json::strictString(value, "type", suggestion.type) ||
        !json::strictString(value, "behavior", suggestion.behavior) ||
        !json::strictString(value, "tool", suggestion.tool)) {
        return std::nullopt;
    }
    if (const Json* rules = present(value, "rules")) {
        suggestion.rules = readEach(*rules, [](const Json& item) { return json::stringMap(item); });
        if (!suggestion.rules) return std::nullopt;
    }
    return suggestion;
}

std::optional<TranscriptEntry::ContentBlock> readBlock(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    TranscriptEntry::ContentBlock block;
    if (!json::strictString(value, "type", block.type) || !json::strictString(value, "text", block.text) ||
        !json::strictString(value, "name", block.name)) {
        return std::nullopt;
    }
    if (const Json* input = present(value, "input")) {
        if (!input->is_object()) return std::nullopt;
        if (const Json* questions = present(*input, "questions"); questions && !readQuestions(*questions)) {
            return std::nullopt;
        }
    }
    return block;
}

TranscriptEntry::ContentValue readContent(const Json& value) {
    TranscriptEntry::ContentValue content;
    if (value.is_string()) {
        content.string = value.get<std::string>();
        return content;
    }
    if (auto blocks = readEach(value, readBlock)) {
        content.isArray = true;
        content.array = std::move(*blocks);
    }
    return content;
}

}  // namespace

std::optional<ElicitationQuestion> readQuestion(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    ElicitationQuestion question;
    std::optional<std::string> text;
    if (!json::strictString(value, "question", text) || !text) return std::nullopt;
    question.question = *text;
    if (!json::strictString(value, "header", question.header)) return std::nullopt;
    const Json* options = present(value, "options");
    if (options == nullptr) return std::nullopt;
    auto parsed = readOptions(*options);
    if (!parsed) return std::nullopt;
    question.options = std::move(*parsed);
    if (!json::strictBool(value, "multiSelect", question.multiSelect)) return std::nullopt;
    return question;
}

std::optional<std::vector<ElicitationQuestion>> readQuestions(const Json& value) {
    return readEach(value, readQuestion);
}

std::optional<ToolInputData> readToolInput(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    ToolInputData input;
    if (const Json* questions = present(value, "questions")) {
        input.questions = readQuestions(*questions);
        if (!input.questions) return std::nullopt;
    }
    if (const Json* options = present(value, "options")) {
        input.options = readOptions(*options);
        if (!input.options) return std::nullopt;
    }
    const bool ok = json::strictString(value, "question", input.question) &&
                    json::strictString(value, "header", input.header) &&
                    json::strictBool(value, "multiSelect", input.multiSelect) &&
                    json::strictString(value, "command", input.command) &&
                    json::strictString(value, "description", input.description) &&
                    json::strictString(value, "file_path", input.filePath) &&
                    json::strictString(value, "old_string", input.oldString) &&
                    json::strictString(value, "new_string", input.newString) &&
                    json::strictString(value, "content", input.content) &&
                    json::strictString(value, "pattern", input.pattern) &&
                    json::strictString(value, "path", input.path) && json::strictString(value, "url", input.url) &&
                    json::strictString(value, "query", input.query) &&
                    json::strictStringMap(value, "answers", input.answers);
    if (!ok) return std::nullopt;
    return input;
}

std::optional<std::vector<ElicitationQuestion>> ToolInputData::elicitationQuestions() const {
    if (questions && !questions->empty()) return questions;
    if (question && !question->empty()) {
        return std::vector<ElicitationQuestion> {
            {*question, header, options.value_or(std::vector<ElicitationOption> {}), multiSelect}};
    }
    return std::nullopt;
}

std::optional<HookInput> HookInput::read(std::string_view bytes, std::int64_t unixTime) {
    const auto object = json::parseObject(bytes);
    if (!object) return std::nullopt;
    HookInput input;
    input.sessionId = json::keyString(*object, "session_id").value_or("claude_" + std::to_string(unixTime));
    input.transcriptPath = json::keyString(*object, "transcript_path");
    input.cwd = json::keyString(*object, "cwd").value_or("");
    input.stopHookActive = json::keyBool(*object, "stop_hook_active");
    input.hookEventName = json::keyString(*object, "hook_event_name");
    input.message = json::keyString(*object, "message");
    input.notificationType = json::keyString(*object, "notification_type");
    input.toolName = json::keyString(*object, "tool_name").value_or("unknown");
    if (const Json* toolInput = present(*object, "tool_input")) input.toolInput = readToolInput(*toolInput);
    if (const Json* suggestions = present(*object, "permission_suggestions")) {
        input.permissionSuggestions = readEach(*suggestions, readSuggestion);
    }
    input.permissionMode = json::keyString(*object, "permission_mode");
    input.lastAssistantMessage = json::keyString(*object, "last_assistant_message");
    return input;
}

std::string TranscriptEntry::ContentValue::text() const {
    if (!isArray) return string;
    std::string out;
    bool first = true;
    for (const ContentBlock& block : array) {
        if (block.type != "text" || !block.text) continue;
        if (!first) out += '\n';
        out += *block.text;
        first = false;
    }
    return out;
}

std::optional<TranscriptEntry> TranscriptEntry::read(std::string_view line) {
    const auto object = json::parseObject(line);
    if (!object) return std::nullopt;
    TranscriptEntry entry;
    if (!json::strictString(*object, "type", entry.type) || !json::strictString(*object, "slug", entry.slug)) {
        return std::nullopt;
    }
    if (const Json* message = present(*object, "message")) {
        if (!message->is_object()) return std::nullopt;
        Message parsed;
        if (const Json* content = present(*message, "content")) parsed.content = readContent(*content);
        entry.message = std::move(parsed);
    }
    return entry;
}

Json toJson(const ElicitationQuestion& question) {
    Json options = Json::array();
    for (const ElicitationOption& option : question.options) {
        Json item = {{"label", option.label}};
        if (option.description) item["description"] = *option.description;
        options.push_back(std::move(item));
    }
    Json out = {{"question", question.question}, {"options", std::move(options)}};
    if (question.header) out["header"] = *question.header;
    if (question.multiSelect) out["multiSelect"] = *question.multiSelect;
    return out;
}

Json toJson(const ElicitationData& data) {
    Json questions = Json::array();
    for (const ElicitationQuestion& question : data.questions) questions.push_back(toJson(question));
    Json out = {{"questions", std::move(questions)}};
    if (data.context) out["context"] = *data.context;
    return out;
}

}  // namespace brontel::Claude
