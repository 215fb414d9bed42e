#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

/// The per-user folder for sockets and exchange files, shared with the hook
/// program and the command (which compute the same paths on their own):
/// $XDG_RUNTIME_DIR when it is an absolute path to a folder this user owns
/// and can write in (what `su` leaves is another user's folder), else
/// /tmp/velmorandine-<uid>, or, when another user made that first, a private
/// folder of this user's own beside it (PrivateTmpFolder). Any thread.
class RuntimeFolder {
public:
    /// Where the folder is for this value of XDG_RUNTIME_DIR and this user;
    /// the private folder that takes the usual fallback's place is made here
    /// for the process's own user when it is needed and missing.
    /// `fallbackRoot` is /tmp but in tests.
    static QString location(const QString& xdgRuntimeDir, uint userId,
                            const QString& fallbackRoot = QStringLiteral("/tmp"));
    /// The same for the process environment and user.
    static QString location();
    /// Why XDG_RUNTIME_DIR, set to an absolute path, is not used; empty when
    /// it is used or not set.
    static QString unusableReason(const QString& xdgRuntimeDir, uint userId);
    /// The single-instance sockets where an instance started with another
    /// environment may listen: the session's /run/user/<uid> and the
    /// fallback and its private alternative, each when usable, without
    /// `location`'s own. `runUserRoot`
    /// is /run/user but in tests.
    static QStringList otherSocketPaths(const QString& xdgRuntimeDir, uint userId,
                                        const QString& runUserRoot = QStringLiteral("/run/user"),
                                        const QString& fallbackRoot = QStringLiteral("/tmp"));

    /// The private folder of this user's own under `root` (made when none
    /// exists), where the single-instance socket goes when the runtime
    /// folder cannot take it (another file at its path, no free inodes, a
    /// path too long for a socket address).
    static std::optional<QString> privateAlternative(QString* reason = nullptr,
                                                     const QString& root = QStringLiteral("/tmp"));

    /// The single-instance socket inside `folder`.
    static QString socketPath(const QString& folder);
    /// The coding-agent exchange folder inside `folder`.
    static QString agentExchangePath(const QString& folder);

    /// Makes the folder usable: the runtime folder of the session is taken as
    /// it is; the fallback under /tmp is created with mode 0700 and must be a
    /// real folder owned by this user (never a link another user planted),
    /// its mode tightened when looser. None, with the reason, otherwise.
    static std::optional<QString> prepare(const QString& xdgRuntimeDir, QString* reason = nullptr,
                                          const QString& fallbackRoot = QStringLiteral("/tmp"));
    /// The same for the process environment.
    static std::optional<QString> prepare(QString* reason = nullptr);
    /// The check prepare() makes of the fallback, on any folder.
    static bool prepareOwnFolder(const QString& folder, QString* reason = nullptr);
};

} // namespace velm
