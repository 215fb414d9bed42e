#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Reading Claude Code's own files: the transcript, the session title and the
// plan under review. Every failure means that nothing was found.
namespace brontel::Claude {

// The last non-empty assistant text of a transcript.
std::optional<std::string> extractLastAssistantMessage(const std::filesystem::path& transcriptPath);

// The session's custom title, else its summary in the session index.
std::optional<std::string> getSessionTitle(const std::filesystem::path& home, const std::string& sessionId,
                                           const std::string& cwd);

// The last "slug" named in a transcript.
std::optional<std::string> extractPlanSlug(const std::filesystem::path& transcriptPath);

// Every slug named in a text, in order.
std::vector<std::string> findSlugs(std::string_view text);

// The trimmed plan text: the plan of the transcript's slug (fresh unless the
// check is skipped), or without a slug the newest plan of this project.
std::optional<std::string> findMostRecentPlanContent(const std::filesystem::path& home, const std::string& cwd,
                                                     const std::optional<std::string>& transcriptPath,
                                                     bool skipStalenessCheck, double now);

// ~/.claude/projects/<cwd with "/" replaced by "-">, when cwd gives a usable name.
std::optional<std::filesystem::path> projectFolder(const std::filesystem::path& home, const std::string& cwd);

}  // namespace brontel::Claude
