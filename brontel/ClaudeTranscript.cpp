#include "brontel/ClaudeTranscript.h"

#include "brontel/ClaudeRecords.h"
#include "brontel/Files.h"
#include "brontel/Json.h"
#include "brontel/Log.h"
#include "brontel/Paths.h"
#include "brontel/Text.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace brontel::Claude {
namespace {

constexpr double kPlanStaleSeconds = 15.0;
// Transcripts grow with the session; what is looked for sits near their end.
constexpr std::size_t kTranscriptTailBytes = 8 * 1024 * 1024;

bool isSlugChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

// Skips white space (ASCII and the Unicode space separators) from `pos`.
std::size_t skipSpace(std::string_view text, std::size_t pos) {
    while (pos < text.size()) {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
            ++pos;
            continue;
        }
        if (c >= 0x80) {
            std::size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
            const std::u32string decoded = text::decode(text.substr(pos, len));
            if (decoded.size() == 1 && text::isWhitespaceOrLineBreak(decoded[0])) {
                pos += len;
                continue;
            }
        }
        break;
    }
    return pos;
}

std::optional<std::string> readTrimmed(const std::filesystem::path& path) {
    auto content = files::readUtf8(path);
    if (!content) return std::nullopt;
    std::string trimmed = text::trim(*content);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

}  // namespace

std::optional<std::string> extractLastAssistantMessage(const std::filesystem::path& transcriptPath) {
    const auto content = files::readTail(transcriptPath, kTranscriptTailBytes);
    if (!content) return std::nullopt;
    const std::vector<std::string> pieces = text::splitLines(*content);
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        if (it->empty()) continue;
        const auto entry = TranscriptEntry::read(*it);
        if (!entry || entry->type != "assistant" || !entry->message || !entry->message->content) continue;
        std::string message = entry->message->content->text();
        if (!message.empty()) return message;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> projectFolder(const std::filesystem::path& home, const std::string& cwd) {
    if (home.empty() || cwd.empty()) return std::nullopt;
    std::string name = cwd;
    std::replace(name.begin(), name.end(), '/', '-');
    if (!isSafePathComponent(name)) return std::nullopt;
    return home / ".claude" / "projects" / name;
}

std::optional<std::string> getSessionTitle(const std::filesystem::path& home, const std::string& sessionId,
                                           const std::string& cwd) {
    if (sessionId.empty() || cwd.empty()) return std::nullopt;
    const auto folder = projectFolder(home, cwd);
    if (!folder) return std::nullopt;
    if (isSafeNamePart(sessionId)) {
        if (const auto content = files::readTail(*folder / (sessionId + ".jsonl"), kTranscriptTailBytes)) {
            const std::vector<std::string> lines = text::split(*content, '\n');
            for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
                const auto object = json::parseObject(*it);
                if (!object || json::keyString(*object, "type") != "custom-title") continue;
                auto title = json::keyString(*object, "customTitle");
                if (title && !title->empty()) return title;
            }
        }
    }
    const auto index = files::readUtf8(*folder / "sessions-index.json");
    const auto object = index ? json::parseObject(*index) : std::nullopt;
    if (!object) return std::nullopt;
    const auto entries = object->find("entries");
    if (entries == object->end() || !entries->is_array()) return std::nullopt;
    for (const json::Json& entry : *entries) {
        if (!entry.is_object()) return std::nullopt;
    }
    for (const json::Json& entry : *entries) {
        if (json::keyString(entry, "sessionId") != sessionId) continue;
        auto summary = json::keyString(entry, "summary");
        if (summary && !summary->empty()) return summary;
    }
    return std::nullopt;
}

std::vector<std::string> findSlugs(std::string_view text) {
    static constexpr std::string_view kKey = "\"slug\"";
    std::vector<std::string> slugs;
    for (std::size_t at = text.find(kKey); at != std::string_view::npos; at = text.find(kKey, at + 1)) {
        std::size_t pos = skipSpace(text, at + kKey.size());
        if (pos >= text.size() || text[pos] != ':') continue;
        pos = skipSpace(text, pos + 1);
        if (pos >= text.size() || text[pos] != '"') continue;
        const std::size_t begin = ++pos;
        while (pos < text.size() && isSlugChar(text[pos])) ++pos;
        if (pos > begin && pos < text.size() && text[pos] == '"') slugs.emplace_back(text.substr(begin, pos - begin));
    }
    return slugs;
}

std::optional<std::string> extractPlanSlug(const std::filesystem::path& transcriptPath) {
    const auto content = files::readTail(transcriptPath, kTranscriptTailBytes);
    if (!content) return std::nullopt;
    std::vector<std::string> slugs = findSlugs(*content);
    if (slugs.empty()) return std::nullopt;
    return slugs.back();
}

std::optional<std::string> findMostRecentPlanContent(const std::filesystem::path& home, const std::string& cwd,
                                                     const std::optional<std::string>& transcriptPath,
                                                     bool skipStalenessCheck, double now) {
    const std::filesystem::path plans = home / ".claude" / "plans";
    if (transcriptPath) {
        if (const auto slug = extractPlanSlug(*transcriptPath)) {
            const std::filesystem::path planFile = plans / (*slug + ".md");
            const auto plan = readTrimmed(planFile);
            if (!plan) {
                log("findPlanContent: transcript slug '" + *slug + "' but file not found at " + planFile.string());
                return std::nullopt;
            }
            if (!skipStalenessCheck) {
                const auto modified = files::modificationTime(planFile);
                if (modified && now - *modified > kPlanStaleSeconds) {
                    log("findPlanContent: plan file '" + *slug + "' is stale (" +
                        std::to_string(static_cast<long long>(now - *modified)) + "s old), skipping");
                    return std::nullopt;
                }
            }
            log("findPlanContent: matched plan via transcript slug '" + *slug + "'");
            return plan;
        }
    }

    // Without a slug, only plans named by this project's own transcripts count.
    std::set<std::string> projectSlugs;
    std::error_code ec;
    if (const auto folder = projectFolder(home, cwd)) {
        for (const auto& entry : std::filesystem::directory_iterator(*folder, ec)) {
            if (entry.path().extension() != ".jsonl") continue;
            if (const auto content = files::readTail(entry.path(), kTranscriptTailBytes)) {
                for (std::string& slug : findSlugs(*content)) projectSlugs.insert(std::move(slug));
            }
        }
    }
    std::optional<std::filesystem::path> newest;
    double newestTime = 0;
    for (const auto& entry : std::filesystem::directory_iterator(plans, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".md") || !projectSlugs.contains(name.substr(0, name.size() - 3))) continue;
        const auto modified = files::modificationTime(entry.path());
        if (!modified) continue;
        if (!newest || *modified > newestTime) {
            newest = entry.path();
            newestTime = *modified;
        }
    }
    if (!newest) return std::nullopt;
    auto plan = readTrimmed(*newest);
    if (plan) log("findPlanContent: fell back to most recent plan file: " + newest->string());
    return plan;
}

}  // namespace brontel::Claude
