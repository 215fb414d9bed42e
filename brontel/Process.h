#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brontel {

// Runs `git -C <folder> <args...>` (found on the search path, no shell);
// its trimmed standard output, or "" on any failure.
std::string runGit(const std::vector<std::string>& args, const std::string& folder);

// (project name, git branch) of a working folder; both empty for "".
std::pair<std::string, std::string> getProjectInfo(const std::string& cwd);

// Asks the desktop to open a URL with xdg-open and waits for it to finish.
void openURL(const std::string& url);

// True when one of the application's single-instance sockets accepts a connection.
bool isVelmorandineRunning(const std::vector<std::filesystem::path>& endpoints);

// The process id of the application listening on the first of its
// single-instance sockets that accepts a connection (0 when the kernel
// cannot tell it); none when none does.
std::optional<int> runningVelmorandinePid(const std::vector<std::filesystem::path>& endpoints);

}  // namespace brontel
