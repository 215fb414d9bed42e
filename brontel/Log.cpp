/*
 * Writes log lines to standard error, a rotating file and an optional in-memory sink, and reduces
 * a hook event to a one-line summary of its shape. Settings sit in one process-wide state without
 * a lock. The file is opened anew for each entry, and inode comparisons show whether the name
 * still refers to the file that was opened. Failures to open or write are silent, so logging does
 * not change a run's result.
 */
#include "brontel/Log.h"

#include "brontel/Json.h"
#include "brontel/Text.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brontel {
namespace {

struct LogState {
    std::filesystem::path file;
    bool toStderr = true;
    // Borrowed, not owned: the vector must outlive its use here or be unset with
    // setCapture(nullptr).
    std::vector<std::string>* capture = nullptr;
};

LogState& state() {
    // Built on first use, so logging also works while other static objects are being initialised.
    static LogState s;
    return s;
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    ::gmtime_r(&now, &utc);
    std::array<char, 32> buffer {};
    std::strftime(buffer.data(), buffer.size(), "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer.data();
}

void writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    // write may take only part of the data: after 60 of 100 bytes the next call starts at byte 60.
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Moves a full log aside to "<file>.1" unless another process already did.
void rotateIfFull(const std::filesystem::path& file, int fd, std::size_t incoming) {
    struct stat open {};
    if (::fstat(fd, &open) != 0) return;
    if (static_cast<std::uintmax_t>(open.st_size) + incoming <= Log::kMaxFileBytes) return;
    struct stat named {};
    // A different inode means the name already refers to a new file, and renaming that one would
    // replace the full log just saved as ".1".
    if (::stat(file.c_str(), &named) != 0 || named.st_ino != open.st_ino) return;
    ::rename(file.c_str(), (file.string() + ".1").c_str());
}

void appendToFile(const std::filesystem::path& file, const std::string& entry) {
    // O_APPEND puts each write at the current end, even after other processes have added entries.
    // O_NOFOLLOW refuses a symbolic link as the file itself, and the mode matters only on
    // creation.
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    struct stat before {};
    ::fstat(fd, &before);
    rotateIfFull(file, fd, entry.size());
    struct stat named {};
    // After a rename the descriptor still refers to the old file, so the entry would land in ".1".
    // A missing name or another inode therefore means opening again.
    if (::stat(file.c_str(), &named) != 0 || named.st_ino != before.st_ino) {
        ::close(fd);
        fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return;
    }
    writeAll(fd, entry);
    ::close(fd);
}

// Keys whose values identify the event without revealing commands or files.
bool isPlainKey(std::string_view key) {
    // The size must match the list: unfilled places would be empty views, making an empty key
    // plain.
    static constexpr std::array<std::string_view, 14> kKeys = {
        "hook_event_name", "hookEventName", "session_id", "sessionId", "tool_name", "toolName",
        "permission_mode", "permissionMode", "notification_type", "reason", "source",
        "stop_hook_active", "stopHookActive", "turn_id"};
    for (std::string_view plain : kKeys) {
        if (plain == key) return true;
    }
    return false;
}

std::string describeValue(const json::Json& value) {
    switch (value.type()) {
    case json::Json::value_t::null: return "null";
    case json::Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case json::Json::value_t::string:
        // Gives the length, never the text: "abc" becomes <string 3>.
        return "<string " + std::to_string(text::charCount(value.get_ref<const std::string&>())) + ">";
    case json::Json::value_t::object: return "<object>";
    case json::Json::value_t::array: return "<array " + std::to_string(value.size()) + ">";
    default: return "<number>";
    }
}

}  // namespace

void Log::setFile(const std::filesystem::path& path) { state().file = path; }
void Log::setStderr(bool enabled) { state().toStderr = enabled; }
void Log::setCapture(std::vector<std::string>* sink) { state().capture = sink; }

void Log::write(std::string_view message) {
    LogState& s = state();
    // The sink gets the bare message, without time, process id or newline.
    if (s.capture != nullptr) s.capture->emplace_back(message);
    std::string entry = "[" + timestamp() + "] [" + std::to_string(::getpid()) + "] ";
    entry.append(message);
    entry += '\n';
    if (s.toStderr) writeAll(STDERR_FILENO, entry);
    if (!s.file.empty()) appendToFile(s.file, entry);
}

std::string summarizeEvent(std::string_view bytes) {
    std::string out = "Input (" + std::to_string(bytes.size()) + " bytes): ";
    // Checked before anything below counts or cuts characters.
    if (!text::isValidUtf8(bytes)) return out + "(binary)";
    if (bytes.empty()) return out;
    json::Refusal refusal = json::Refusal::NotJson;
    const auto event = json::parse(bytes, &refusal);
    // A refusal for depth or cost falls through to the next test, which names the bound.
    if (!event && refusal == json::Refusal::NotJson) {
        return out + "(not JSON, " + std::to_string(text::charCount(bytes)) + " chars)";
    }
    if (!event) return out + "(refused: " + json::describe(refusal) + ")";
    if (!event->is_object()) return out + "(JSON " + describeValue(*event) + ")";
    std::vector<std::string> parts;
    for (const auto& [key, value] : event->items()) {
        std::string part = text::prefixChars(key, 40) + "=";
        // A plain key shows its value only if that is a string; others are described by type.
        // {"tool_name":"Bash","tool_input":{}} gives {tool_input=<object>, tool_name="Bash"}, in
        // key order.
        if (isPlainKey(key) && value.is_string()) {
            part += "\"" + text::prefixChars(value.get_ref<const std::string&>(), 64) + "\"";
        } else {
            part += describeValue(value);
        }
        parts.push_back(std::move(part));
    }
    return out + "{" + text::join(parts, ", ") + "}";
}

}  // namespace brontel
