/*
 * Builds the paths of the marker and rule files in one exchange folder, and tests for markers or
 * creates them there. A marker speaks by its presence alone, since nothing here reads its content.
 * Names pass through fileNamed, which yields no path while the folder is unset or the finished
 * name is unsafe, so callers treat a missing path like a missing file.
 */
#include "brontel/Markers.h"

#include "brontel/Files.h"
#include "brontel/Log.h"
#include "brontel/Paths.h"

// The one-shot digest links only the MD5 code; the EVP interface would pull
// OpenSSL's provider machinery into every start of this short-lived program.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

namespace brontel {

std::optional<std::filesystem::path> Markers::fileNamed(std::string_view name) const {
    if (m_folder.empty() || !isSafePathComponent(name)) return std::nullopt;
    return m_folder / std::string(name);
}

bool Markers::isAgentDisabled(const std::string& sessionId, const std::string& cwd) const {
    // An unsafe session id skips only this check; a marker for the working folder still counts.
    if (isSafeNamePart(sessionId)) {
        if (auto marker = fileNamed("disabled-" + sessionId); marker && files::exists(*marker)) {
            log("Exiting: velmorandine disabled for session=" + sessionId);
            return true;
        }
    }
    if (cwd.empty()) return false;
    // A cwd contains slashes, so its digest stands in for it. The digest covers the exact bytes:
    // /a and /a/ have different markers.
    if (auto marker = fileNamed("disabled-" + md5Hex(cwd)); marker && files::exists(*marker)) {
        log("Exiting: velmorandine disabled for cwd=" + cwd);
        return true;
    }
    return false;
}

std::optional<std::filesystem::path> Markers::bypassMarker(const std::string& sessionId) const {
    if (!isSafeNamePart(sessionId)) return std::nullopt;
    return fileNamed(boundedNamePart(sessionId) + "-bypass-perms");
}

bool Markers::hasBypass(const std::string& sessionId) const {
    const auto marker = bypassMarker(sessionId);
    return marker && files::exists(*marker);
}

bool Markers::createBypass(const std::string& sessionId) const {
    const auto marker = bypassMarker(sessionId);
    if (!marker) return false;
    std::string error;
    if (files::writeAtomic(*marker, "", 0600, &error)) return true;
    log("Cannot write the bypass marker " + marker->string() + ": " + error);
    return false;
}

std::optional<std::filesystem::path> Markers::autoAcceptRulesFile(const std::string& sessionId,
                                                                   const std::string& toolName) const {
    if (!isSafeNamePart(sessionId) || !isSafeNamePart(toolName)) return std::nullopt;
    // Each part is bounded on its own, so two parts at the limit give 100 + 12 + 100 = 212 bytes.
    return fileNamed(boundedNamePart(sessionId) + "-autoaccept-" + boundedNamePart(toolName));
}

std::string md5Hex(std::string_view bytes) {
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : digest) {
        // High half first: 0x3A gives "3", then "a".
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
    return out;
}

std::string boundedNamePart(std::string_view value) {
    return value.size() <= kMaxNamePartBytes ? std::string(value) : md5Hex(value);
}

}  // namespace brontel
