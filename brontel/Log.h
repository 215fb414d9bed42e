#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brontel {

// The debug log: one line per entry on standard error and, when a file is
// set, appended to it. The file is private to the user, holds only redacted
// summaries of event contents and is rotated when it grows past a cap.
class Log {
public:
    static constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;

    static void setFile(const std::filesystem::path& path);
    static void setStderr(bool enabled);
    // Tests collect the messages (without the time and pid prefix).
    static void setCapture(std::vector<std::string>* sink);

    static void write(std::string_view message);
};

inline void log(std::string_view message) { Log::write(message); }

// "Input (<n> bytes): " followed by a redacted description of the event.
std::string summarizeEvent(std::string_view bytes);

}  // namespace brontel
