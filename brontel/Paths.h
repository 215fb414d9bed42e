#pragma once

#include "brontel/Environment.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brontel {

namespace fs = std::filesystem;

// The folders and endpoints Brontel shares with the application.
struct Paths {
    // The private exchange folder; empty when it could not be made safe, in
    // which case nothing is read from or written to it.
    fs::path agentFolder;
    // $XDG_DATA_HOME/velmorandine/agent/inbox (not created here).
    fs::path inboxFolder;
    fs::path home;
    // The application's single-instance sockets (release, then development build).
    std::vector<fs::path> appEndpoints;

    // Resolves every path from the environment and prepares the agent folder.
    static Paths resolve(const Environment& env);

    // The per-user folder of sockets and exchange files, shared with the
    // application (which computes it on its own, by the same rule):
    // $XDG_RUNTIME_DIR when it is usable, else /tmp/velmorandine-<uid>, or,
    // when another user made that first (a folder, a link, a file), this
    // user's own private folder beside it (made when missing).
    // `fallbackRoot` is /tmp but in tests.
    static fs::path runtimeFolderLocation(const Environment& env, const fs::path& fallbackRoot = "/tmp");
    // The exchange folder: velmorandine-agent in the runtime folder.
    static fs::path agentFolderLocation(const Environment& env, const fs::path& fallbackRoot = "/tmp");
    // The application's single-instance sockets in the runtime folder, and
    // in the private folder where it listens when its own cannot take one.
    static std::vector<fs::path> appEndpointLocations(const Environment& env, const fs::path& fallbackRoot = "/tmp");
    // <root>/velmorandine-<uid>-XXXXXX: a real folder of this user's with
    // mode 0700 (the first by name when several); empty when none.
    static fs::path privateAlternative(const fs::path& root);
    // The same, made when none exists; empty when it cannot be made.
    static fs::path makePrivateAlternative(const fs::path& root);
    // Prepares the runtime folder when it is the fallback under /tmp (made
    // with mode 0700, and refused unless it is this user's own real folder),
    // then the exchange folder inside it.
    static bool prepareAgentFolder(const Environment& env, std::string* reason, const fs::path& fallbackRoot = "/tmp");
    // Creates the folder with mode 0700 when missing and checks that it is a
    // real folder (not a symbolic link) owned by this user, tightening its mode
    // when needed. Returns false, with the reason, when it must not be used.
    static bool prepareAgentFolder(const fs::path& folder, std::string* reason);
    // Creates the inbox and the application's data folders above it when
    // missing and checks each the same way (mode left as the application set
    // it). The data home itself is the user's choice and may be a link.
    static bool prepareInboxFolder(const fs::path& inboxFolder, std::string* reason);
};

// A name from the agent may become part of a file name only without "/" and NUL.
bool isSafeNamePart(std::string_view name);
// ... and a whole path component only when, besides, it is not empty, "." or "..".
bool isSafePathComponent(std::string_view name);

}  // namespace brontel
