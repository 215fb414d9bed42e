/*
 * Recovers the text of a turn's last assistant message from the JSON Lines files kept per session.
 * The search alternates between the chat history, where the last non-empty assistant entry wins,
 * and the updates, whose streamed chunks are joined per prompt. Both readers take just the tail of
 * a file and skip lines that don't parse as objects, so a line cut by the tail is dropped. Nothing
 * is cached, so every attempt reads the files anew.
 */
#include "brontel/GrokSessionFiles.h"

#include "brontel/Files.h"
#include "brontel/Paths.h"
#include "brontel/Text.h"

#include <map>
#include <system_error>
#include <vector>

namespace brontel::Grok {

std::string extractText(const json::Json* content) {
    if (content == nullptr) return {};
    if (content->is_string()) return content->get<std::string>();
    if (!content->is_array()) return {};
    std::string out;
    // The whole array is checked before any text is taken, so one item that is not an object
    // empties the result: [{"text":"a"}, 3] gives "", not "a".
    for (const json::Json& item : *content) {
        if (!item.is_object()) return {};
    }
    for (const json::Json& item : *content) {
        if (auto textValue = json::keyString(item, "text")) out += *textValue;
    }
    return out;
}

std::optional<std::filesystem::path> SessionFiles::findSessionFile(const std::string& sessionId,
                                                                   const std::string& name) const {
    // The id is joined into a path below, so it is checked first; one that fails is treated as
    // having no file.
    if (!isSafePathComponent(sessionId)) return std::nullopt;
    std::error_code ec;
    // The group folder is not known, so each is tried as sessions/<group>/<sessionId>/<name>, and
    // the first hit in directory order wins. With `ec` passed, a missing sessions folder gives an
    // empty range instead of throwing.
    for (const auto& group : std::filesystem::directory_iterator(grokHome / "sessions", ec)) {
        const std::filesystem::path candidate = group.path() / sessionId / name;
        if (files::exists(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> SessionFiles::lastFromChatHistory(const std::string& sessionId) const {
    const auto path = findSessionFile(sessionId, "chat_history.jsonl");
    if (!path) return std::nullopt;
    const auto content = files::readTail(*path, kChatHistoryTailBytes);
    if (!content) return std::nullopt;
    std::optional<std::string> result;
    for (const std::string& line : text::split(*content, '\n')) {
        const auto entry = json::parseObject(line);
        if (!entry) continue;
        auto speaker = json::keyString(*entry, "type");
        // "role" counts only when "type" is missing or not a string. An entry with type "message"
        // and role "assistant" is skipped, as is one with neither key.
        if (!speaker) speaker = json::keyString(*entry, "role");
        if (speaker != "assistant") continue;
        const auto it = entry->find("content");
        std::string message = extractText(it != entry->end() ? &*it : nullptr);
        // Later entries overwrite earlier ones, but an entry without text leaves the previous
        // message standing.
        if (!message.empty()) result = std::move(message);
    }
    return result;
}

std::string SessionFiles::lastFromUpdates(const std::string& sessionId, const std::optional<std::string>& promptId,
                                          const std::optional<std::string>& transcriptPath) const {
    std::optional<std::filesystem::path> path;
    // A given transcript wins only if it is a regular file; otherwise the session folders are
    // searched.
    if (transcriptPath && files::isRegularFile(*transcriptPath)) {
        path = *transcriptPath;
    } else {
        path = findSessionFile(sessionId, "updates.jsonl");
    }
    if (!path) return {};
    const auto content = files::readTail(*path, kUpdatesTailBytes);
    if (!content) return {};
    // The map sorts by id, so `order` separately keeps the ids as they first appeared.
    std::map<std::string, std::string> textByPrompt;
    std::vector<std::string> order;
    for (const std::string& line : text::split(*content, '\n')) {
        const auto entry = json::parseObject(line);
        if (!entry) continue;
        const auto params = entry->find("params");
        if (params == entry->end() || !params->is_object()) continue;
        const auto update = params->find("update");
        if (update == params->end() || !update->is_object()) continue;
        if (json::keyString(*update, "sessionUpdate") != "agent_message_chunk") continue;
        const auto chunkContent = update->find("content");
        if (chunkContent == update->end() || !chunkContent->is_object()) continue;
        const auto chunk = json::keyString(*chunkContent, "text");
        if (!chunk) continue;
        const json::Json* meta = nullptr;
        if (const auto it = params->find("_meta"); it != params->end() && it->is_object()) {
            meta = &*it;
        } else if (const auto inner = update->find("_meta"); inner != update->end() && inner->is_object()) {
            meta = &*inner;
        }
        // Chunks without a prompt id share the "" key and are joined together.
        const std::string id = meta ? json::keyString(*meta, "promptId").value_or("") : "";
        // This test must come before the line below, where operator[] inserts the id and would
        // keep it out of `order`.
        if (!textByPrompt.contains(id)) order.push_back(id);
        textByPrompt[id] += *chunk;
    }
    if (promptId) {
        const auto it = textByPrompt.find(*promptId);
        if (it != textByPrompt.end() && !it->second.empty()) return it->second;
    }
    // Also reached when the wanted prompt has no text. The last prompt to first appear wins:
    // chunks for p1, p2, p1 give p2's text.
    return order.empty() ? std::string() : textByPrompt[order.back()];
}

std::string SessionFiles::lastAssistantMessage(const std::string& sessionId, const std::optional<std::string>& promptId,
                                               const std::optional<std::string>& transcriptPath,
                                               const std::function<void(double)>& pause) const {
    const auto fromHistory = [&]() { return lastFromChatHistory(sessionId).value_or(""); };
    const auto fromUpdates = [&]() { return lastFromUpdates(sessionId, promptId, transcriptPath); };
    // History is read first on the first attempt only; every attempt then tries updates and
    // history. With nothing found that makes seven reads and two pauses, 0.08 s in all, and text
    // written meanwhile is picked up.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) {
            pause(kRetryPauseSeconds);
        }
        if (attempt == 0) {
            if (std::string found = fromHistory(); !found.empty()) return found;
        }
        if (std::string found = fromUpdates(); !found.empty()) return found;
        if (std::string found = fromHistory(); !found.empty()) return found;
    }
    return {};
}

}  // namespace brontel::Grok
