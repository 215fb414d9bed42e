#pragma once

#include <string>

#include <sys/types.h>

namespace velm {

/// The per-user runtime folder under a shared temporary folder, in plain
/// POSIX (the command on PATH uses it before anything of Qt; the hook program
/// holds the same rule in its own code). `<root>/velmorandine-<uid>` is the
/// usual one; when another user made it first (a folder, a link or a file),
/// a folder of this user's own takes its place: `<root>/velmorandine-<uid>-`
/// and six random characters, mode 0700. Only this user (or root) can own
/// such a folder, so whoever finds one knows it is ours; when several exist
/// every program takes the same one (the first by name). Any thread.
class PrivateTmpFolder {
public:
    /// `<root>/velmorandine-<uid>`.
    static std::string usual(const std::string& root, uid_t userId);
    /// True when `folder` is a real folder (not a link) of `userId`'s with
    /// mode 0700.
    static bool isPrivate(const std::string& folder, uid_t userId);
    /// True when the usual folder is missing or a real folder of this user's
    /// (its mode is tightened where it is prepared): nobody else holds it.
    static bool usualIsFree(const std::string& root, uid_t userId);
    /// The private folder that takes the usual one's place; empty when none
    /// was made yet.
    static std::string alternative(const std::string& root, uid_t userId);
    /// alternative(), made first when there is none; empty with the reason
    /// when it cannot be made.
    static std::string makeAlternative(const std::string& root, uid_t userId, std::string* reason = nullptr);
    /// The usual folder when it is free, else the alternative, made when
    /// `make` and there is none (empty when there is none).
    static std::string location(const std::string& root, uid_t userId, bool make);
};

} // namespace velm
