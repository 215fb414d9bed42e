#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brontel {

// The marker and rule files of the exchange folder. Every file is named from
// agent-supplied text only when that text is safe as a file-name part; an
// unsafe or missing name means the file is absent and nothing is written.
class Markers {
public:
    explicit Markers(std::filesystem::path agentFolder) : m_folder(std::move(agentFolder)) {}

    // "disabled-<session>" or "disabled-<md5 of cwd>" exists (logs which one).
    bool isAgentDisabled(const std::string& sessionId, const std::string& cwd) const;

    std::optional<std::filesystem::path> bypassMarker(const std::string& sessionId) const;
    bool hasBypass(const std::string& sessionId) const;
    // Creates the empty marker; false when it could not be written.
    bool createBypass(const std::string& sessionId) const;

    // "<session>-autoaccept-<tool>"
    std::optional<std::filesystem::path> autoAcceptRulesFile(const std::string& sessionId,
                                                              const std::string& toolName) const;

    const std::filesystem::path& folder() const { return m_folder; }

private:
    std::optional<std::filesystem::path> fileNamed(std::string_view name) const;

    std::filesystem::path m_folder;
};

// 32 lower-case hexadecimal digits.
std::string md5Hex(std::string_view bytes);

// Agent text that becomes part of a file name: itself up to this length, else
// its MD5 digest, so that every name built from it stays within the file
// system's 255-byte limit (a longer name could never be written or found).
constexpr std::size_t kMaxNamePartBytes = 100;
std::string boundedNamePart(std::string_view value);

}  // namespace brontel
