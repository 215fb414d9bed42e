#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velm {

/// The private folder shared with the hook program: markers, message files
/// and response files. The application writes only directly inside it, and
/// names files after agent session ids only as the hook program does.
/// Any thread.
class AgentExchangeFolder {
public:
    /// `path` empty: the folder could not be made safe, and nothing is written.
    explicit AgentExchangeFolder(QString path) : m_path(std::move(path)) {}
    /// The folder of this user's session ($XDG_RUNTIME_DIR, else the checked
    /// /tmp fallback), prepared with mode 0700. Empty path on failure, logged.
    static AgentExchangeFolder prepareForSession();

    const QString& path() const { return m_path; }
    bool isUsable() const { return !m_path.isEmpty(); }

    /// True when `file`'s parent folder, links resolved, is this folder.
    bool containsDirectly(const QString& file) const;
    /// Writes `bytes` whole with mode 0600: a new file made beside it
    /// (exclusively, never through a link) is renamed into place, so the hook
    /// program reads the whole answer or none. Refused, with the reason, for a
    /// path not directly inside the folder, or whose file exists and is not a
    /// regular file of this user's (a link, a FIFO, a folder, another user's).
    bool writeWhole(const QString& file, const QByteArray& bytes, QString* error = nullptr) const;

    /// The response file a request may be answered in: the hook program's
    /// "<requestId>-response.txt" directly inside this folder, and only that.
    /// None for any other file the payload may name.
    std::optional<QString> responseFileOf(const QString& requestId, const QString& named) const;

    /// Removes the request's own "<requestId>-message.txt" and
    /// "<requestId>-response.txt" directly inside this folder, each only when
    /// it is a regular file of this user's; anything else standing under those
    /// names stays. Returns how many were removed.
    int removeRequestFiles(const QString& requestId) const;

    /// "<session>-bypass-perms" and "disabled-<session>"; none for a session
    /// id that cannot be part of a file name.
    std::optional<QString> bypassMarker(const QString& sessionId) const;
    std::optional<QString> disabledMarker(const QString& sessionId) const;

    /// The hook program's rule: no "/" and no NUL.
    static bool isSafeNamePart(const QString& name);
    /// Long ids are replaced by their MD5 digest in file names, as the hook does.
    static QString boundedNamePart(const QString& name);

private:
    std::optional<QString> fileNamed(const QString& name) const;
    QString m_path;
};

} // namespace velm
