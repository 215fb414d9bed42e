/*
 * Turns a payload into JSON and hands it over as one file in an inbox folder. writeInboxPayload
 * prepares the folder, names the file with a fresh makeUuid value, writes the toJson text under a
 * temporary name and then renames it, so a file ending in ".json" appears only with its full
 * content. Each failing step logs its reason and returns false.
 */
#include "brontel/AgentInboxPayload.h"

#include "brontel/Files.h"
#include "brontel/Json.h"
#include "brontel/Log.h"
#include "brontel/Paths.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <random>

namespace brontel {

std::string AgentInboxPayload::toJson() const {
    json::Json object = json::Json::object();
    object["kind"] = kind == Kind::Update ? "update" : "dismiss";
    // An optional that holds "" still writes its key, so an empty value and an absent one stay
    // different in the JSON.
    const auto put = [&object](const char* key, const std::optional<std::string>& value) {
        if (value) object[key] = *value;
    };
    put("sessionId", sessionId);
    put("requestId", requestId);
    put("agent", agent);
    put("status", status);
    put("summary", summary);
    put("message", message);
    put("messageFile", messageFile);
    put("responseFile", responseFile);
    put("cwd", cwd);
    put("project", project);
    put("branch", branch);
    put("title", title);
    // Stored as a JSON number, so it can't go through the string helper above.
    if (hookPid) object["hookPid"] = *hookPid;
    return json::compact(object);
}

std::string makeUuid() {
    std::random_device device;
    std::array<unsigned char, 16> bytes {};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t word = device();
        // Takes each word apart from its low byte up: 0x11223344 fills four bytes with 44, 33, 22,
        // 11.
        for (std::size_t j = 0; j < 4; ++j) bytes[i + j] = static_cast<unsigned char>(word >> (8 * j));
    }
    // For example 0xAB in byte 6 becomes 0x4B and 0xFF in byte 8 becomes 0xBF; the other 122 bits
    // stay random.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the groups 8-4-4-4-12.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0x0F];
    }
    return out;
}

bool writeInboxPayload(const AgentInboxPayload& payload, const std::filesystem::path& inboxFolder,
                       std::filesystem::path* written) {
    // Joining a file name to an empty path would give a relative path, which points into the
    // working folder.
    if (inboxFolder.empty()) {
        log("Failed to create inbox directory: no data folder");
        return false;
    }
    std::string reason;
    if (!Paths::prepareInboxFolder(inboxFolder, &reason)) {
        log("Failed to create inbox directory: " + reason);
        return false;
    }
    const std::string uuid = makeUuid();
    const auto tmpPath = inboxFolder / (uuid + ".json.tmp");
    const auto finalPath = inboxFolder / (uuid + ".json");
    std::string error;
    if (!files::writeAtomic(tmpPath, payload.toJson(), 0600, &error)) {
        log("Failed to write inbox payload: " + error);
        files::remove(tmpPath);
        return false;
    }
    // Both names lie in one folder, so the rename never crosses file systems. The errno text is
    // logged before the cleanup, which could change errno.
    if (std::rename(tmpPath.c_str(), finalPath.c_str()) != 0) {
        log(std::string("Failed to write inbox payload: ") + std::strerror(errno));
        files::remove(tmpPath);
        return false;
    }
    if (written) *written = finalPath;
    return true;
}

}  // namespace brontel
