#pragma once

#include "database/SqliteConnection.h"
#include "util/SerialExecutor.h"

#include <future>
#include <memory>
#include <type_traits>

namespace velm {

/// The one connection to a database file, on its own serial executor. Units
/// of work run one at a time, in the order they were submitted. A write unit
/// runs in one transaction: committed when the body returns, rolled back when
/// it throws (the error then reaches the caller). Work registered with
/// `SqlConnection::afterCommit` runs only after a successful commit.
class DatabaseQueue {
public:
    /// Opens the file on the queue's thread (WAL journal); throws SqliteError.
    explicit DatabaseQueue(const QString& path);
    ~DatabaseQueue();
    DatabaseQueue(const DatabaseQueue&) = delete;
    DatabaseQueue& operator=(const DatabaseQueue&) = delete;

    /// Runs `body(connection)` as a read unit and waits for its result.
    /// Any thread but the main thread (it blocks); on the queue's own thread
    /// it runs inline.
    template <typename Body> auto read(Body body);
    /// Runs `body(connection)` as a write unit and waits for its result.
    /// Any thread but the main thread (it blocks).
    template <typename Body> auto write(Body body);

    /// `co_await queue.readAsync(body)`: the same without blocking the
    /// awaiting thread, which needs an event loop. Main thread.
    template <typename Body> auto readAsync(Body body);
    template <typename Body> auto writeAsync(Body body);

    /// Runs `body(connection)` outside any unit transaction and waits; for
    /// work that manages its own transactions (migrations).
    template <typename Body> auto withConnection(Body body)
    {
        return runAndWait([this, &body] { return body(*m_connection); });
    }

    const QString& path() const { return m_path; }

    /// Runs a write unit on the current (queue) thread. Used by the units above.
    template <typename Body> auto runWriteUnit(Body& body);
    template <typename Body> auto runReadUnit(Body& body);

private:
    template <typename Function> auto runAndWait(Function function);

    QString m_path;
    std::unique_ptr<SerialExecutor> m_executor;
    std::unique_ptr<SqlConnection> m_connection;
};

template <typename Function> auto DatabaseQueue::runAndWait(Function function)
{
    using Result = std::invoke_result_t<Function>;
    if (m_executor->isCurrent())
        return function();
    std::packaged_task<Result()> task(std::move(function));
    auto future = task.get_future();
    m_executor->post([&task] { task(); });
    return future.get();
}

template <typename Body> auto DatabaseQueue::runReadUnit(Body& body)
{
    using Result = std::invoke_result_t<Body&, SqlConnection&>;
    SqlConnection& connection = *m_connection;
    connection.execute(QStringLiteral("BEGIN DEFERRED"));
    try {
        if constexpr (std::is_void_v<Result>) {
            body(connection);
            connection.execute(QStringLiteral("COMMIT"));
        } else {
            Result result = body(connection);
            connection.execute(QStringLiteral("COMMIT"));
            return result;
        }
    } catch (...) {
        try {
            connection.execute(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        throw;
    }
}

template <typename Body> auto DatabaseQueue::runWriteUnit(Body& body)
{
    using Result = std::invoke_result_t<Body&, SqlConnection&>;
    SqlConnection& connection = *m_connection;
    connection.discardAfterCommitWork();
    connection.execute(QStringLiteral("BEGIN IMMEDIATE"));
    auto finish = [&connection] {
        connection.execute(QStringLiteral("COMMIT"));
        for (auto& work : connection.takeAfterCommitWork())
            work();
    };
    try {
        if constexpr (std::is_void_v<Result>) {
            body(connection);
            finish();
        } else {
            Result result = body(connection);
            finish();
            return result;
        }
    } catch (...) {
        connection.discardAfterCommitWork();
        try {
            connection.execute(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        throw;
    }
}

template <typename Body> auto DatabaseQueue::read(Body body)
{
    return runAndWait([this, &body] { return runReadUnit(body); });
}

template <typename Body> auto DatabaseQueue::write(Body body)
{
    return runAndWait([this, &body] { return runWriteUnit(body); });
}

template <typename Body> auto DatabaseQueue::readAsync(Body body)
{
    return m_executor->run([this, body = std::move(body)]() mutable { return runReadUnit(body); });
}

template <typename Body> auto DatabaseQueue::writeAsync(Body body)
{
    return m_executor->run([this, body = std::move(body)]() mutable { return runWriteUnit(body); });
}

} // namespace velm
