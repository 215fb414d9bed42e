#pragma once

#include <filesystem>
#include <string>

namespace brontel {

// Waits for one file of a folder to be written: the application renames the
// answer into place, so inotify tells the moment it is there. Where inotify
// cannot be had, the wait is a plain sleep and the caller's polling finds
// the file as before.
class FileArrival {
public:
    FileArrival(const std::filesystem::path& folder, std::string name);
    ~FileArrival();
    FileArrival(const FileArrival&) = delete;
    FileArrival& operator=(const FileArrival&) = delete;

    bool watching() const { return m_watch >= 0; }
    // Returns once the file was created, moved in or closed after writing,
    // after `seconds` at most, or at once when `wakeFd` (if any) is readable.
    void wait(int seconds, int wakeFd = -1);

private:
    std::string m_name;
    int m_fd = -1;
    int m_watch = -1;
};

}  // namespace brontel
