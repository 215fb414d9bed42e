#pragma once

#include "agent/AgentRecords.h"
#include "agent/AgentStoreWriter.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace velm {

/// sessions.json: the requests the application keeps. Read once at start
/// (a regular file of at most the store limit; anything else is set aside
/// and the start goes on without it); kept up to date one record at a time
/// and written whole, coalesced, on a thread of its own, so that an update
/// costs the main thread the same however long the history is. The file
/// holds the newest records that fit kMaxFileBytes, the load limit, so that
/// it stays readable. A malformed record is skipped on reading.
class AgentSessionsFile {
public:
    static constexpr qint64 kMaxFileBytes = qint64(6) << 20;

    /// `path` empty: nothing is read or written.
    explicit AgentSessionsFile(QString path);
    ~AgentSessionsFile();
    const QString& path() const { return m_path; }

    /// The readable records in file order; empty when the file is missing or
    /// unusable (logged; an unusable file is renamed "<name>.unreadable-<time>").
    QList<AgentSession> load() const;

    /// Stores the record (its stored form) in place of the one of its request id.
    void upsert(const AgentSession& session);
    void remove(const QStringList& requestIds);
    /// The whole store at once (after loading).
    void replaceAll(const QList<AgentSession>& sessions);
    /// replaceAll() and waits until the file is written: for tools and tests,
    /// never the main thread of the application. False when no file is kept.
    bool save(const QList<AgentSession>& sessions);

    AgentStoreWriter& writer() { return *m_writer; }

private:
    QByteArray render() const;

    QString m_path;
    // The writer's thread's copy: record JSON by request id, in store order.
    QStringList m_order;
    QHash<QString, QByteArray> m_records;
    std::unique_ptr<AgentStoreWriter> m_writer;
};

/// Reads one of the companion's JSON stores: the bytes, or none when it is
/// missing or unusable; an unusable one is set aside ("<name>.unreadable-<time>")
/// and logged. `what` names the store in the log.
std::optional<QByteArray> readAgentStore(const QString& path, const QString& what);
/// Renames a store that could not be used out of the way; the new path.
std::optional<QString> setAgentStoreAside(const QString& path);

/// Writes `bytes` to `path` whole with mode 0600. False with the reason.
bool writeFileWhole(const QString& path, const QByteArray& bytes, QString* error);

} // namespace velm
