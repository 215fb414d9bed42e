#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace brontel {

// The record that carries a request or a withdrawal to the application.
struct AgentInboxPayload {
    enum class Kind { Update, Dismiss };

    Kind kind = Kind::Update;
    std::optional<std::string> sessionId;
    std::optional<std::string> requestId;
    std::optional<std::string> agent;
    std::optional<std::string> status;
    std::optional<std::string> summary;
    std::optional<std::string> message;
    std::optional<std::string> messageFile;
    std::optional<std::string> responseFile;
    std::optional<std::string> cwd;
    std::optional<std::string> project;
    std::optional<std::string> branch;
    std::optional<std::string> title;
    std::optional<std::int32_t> hookPid;

    // Compact JSON with sorted keys; absent fields are left out.
    std::string toJson() const;
};

// A new random UUID in its upper-case 36-character form.
std::string makeUuid();

// Writes the payload as <UUID>.json.tmp, then renames it to <UUID>.json in the
// inbox folder (created when missing). False, with the reason logged, on failure;
// on success the file's path goes to `written` when one is given.
bool writeInboxPayload(const AgentInboxPayload& payload, const std::filesystem::path& inboxFolder,
                       std::filesystem::path* written = nullptr);

}  // namespace brontel
