#include "database/DatabaseQueue.h"

namespace velm {

DatabaseQueue::DatabaseQueue(const QString& path)
    : m_path(path), m_executor(std::make_unique<SerialExecutor>(QStringLiteral("velm.database")))
{
    runAndWait([this] {
        auto connection = std::make_unique<SqlConnection>(m_path);
        // Readers never wait for the writer, and a crash never leaves a
        // half-written page behind.
        connection->execute(QStringLiteral("PRAGMA journal_mode=WAL"));
        connection->execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
        // 32 MB of page cache keeps the recording table and the index pages
        // that searches touch in memory.
        connection->execute(QStringLiteral("PRAGMA cache_size=-32768"));
        m_connection = std::move(connection);
    });
}

DatabaseQueue::~DatabaseQueue()
{
    // Units already queued still run; the connection closes on its own thread.
    m_executor->post([this] { m_connection.reset(); });
    m_executor.reset();
}

} // namespace velm
