#pragma once

#include "agent/AgentRecords.h"

#include <QList>
#include <QString>

namespace velm {

/// sessions.json: every request the application has stored. Written whole
/// (temporary file, then rename) so that a crash never leaves a torn file;
/// a malformed record is skipped on reading and the others are kept.
class AgentSessionsFile {
public:
    explicit AgentSessionsFile(QString path) : m_path(std::move(path)) {}
    const QString& path() const { return m_path; }

    /// The readable records in file order; empty when the file is missing or
    /// unreadable (logged).
    QList<AgentSession> load() const;
    /// False, logged, when the folder or file cannot be written.
    bool save(const QList<AgentSession>& sessions) const;

private:
    QString m_path;
};

/// Writes `bytes` to `path` whole, creating the folder. False with the reason.
bool writeFileWhole(const QString& path, const QByteArray& bytes, QString* error);

} // namespace velm
