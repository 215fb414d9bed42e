#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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
    // The wait also ends when `name` appears in `folder` (a socket bound
    // there, a file moved in); nothing when that folder cannot be watched.
    void watchAlso(const std::filesystem::path& folder, std::string name);
    // Returns once the file was created, moved in or closed after writing,
    // after `seconds` at most, or at once when `wakeFd` (if any) is readable.
    // True when a name of watchAlso() appeared.
    bool wait(int seconds, int wakeFd = -1);

private:
    std::string m_name;
    int m_fd = -1;
    int m_watch = -1;
    std::vector<std::pair<int, std::string>> m_others;
};

}  // namespace brontel
