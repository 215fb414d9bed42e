#pragma once

#include "util/Error.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace velm {

/// A failure reported by SQLite; `code()` is SQLite's extended result code.
class SqliteError : public Error {
public:
    SqliteError(int code, QString message);
    QString domain() const override { return QStringLiteral("SQLite"); }
    int code() const override { return m_code; }
    /// The primary result code (SQLITE_CORRUPT, SQLITE_NOTADB, ...).
    int primaryCode() const { return m_code & 0xff; }
    QString localizedDescription() const override;
    const QString& message() const { return m_message; }

private:
    int m_code;
    QString m_message;
};

/// One SQLite value: NULL, integer, real, text or blob.
using SqlValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;

inline SqlValue sqlNull()
{
    return std::monostate{};
}
inline SqlValue sqlInt(qint64 value)
{
    return value;
}
inline SqlValue sqlText(const QString& value)
{
    return value;
}

/// A prepared statement. Values are always bound, never spliced into the
/// SQL text. Used on the connection's thread only.
class SqlStatement {
public:
    SqlStatement(sqlite3* db, const QString& sql);
    ~SqlStatement();
    SqlStatement(SqlStatement&& other) noexcept;
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    /// Binds `value` to the 1-based parameter `index`.
    void bind(int index, const SqlValue& value);
    void bindAll(const std::vector<SqlValue>& values, int firstIndex = 1);
    /// Steps once: true when a row is available.
    bool step();
    /// Runs the statement to its end (for statements without rows); its
    /// bound values are cleared after.
    void run();
    void reset();

    int columnCount() const;
    QString columnName(int index) const;
    /// Column position by name; -1 when the result has no such column.
    int columnIndex(const QString& name) const;
    SqlValue value(int index) const;
    /// NULL when the result has no column of that name.
    SqlValue value(const QString& name) const;
    qint64 int64(int index) const;
    double real(int index) const;
    QString text(int index) const;
    /// The column's text as UTF-8, without a copy: valid until the next step.
    std::string_view utf8(int index) const;
    bool isNull(int index) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    mutable std::optional<std::vector<QString>> m_names;
};

/// One open SQLite database file. Not thread-safe: the database queue owns
/// it and uses it from its own thread.
class SqlConnection {
public:
    /// Opens (creating when missing) the file; throws SqliteError.
    explicit SqlConnection(const QString& path);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    /// Runs one or more statements without bound values (fixed schema text).
    void execute(const QString& sql);
    /// Runs one statement with bound values; returns the number of changes.
    qint64 execute(const QString& sql, const std::vector<SqlValue>& values);
    SqlStatement prepare(const QString& sql);
    /// A statement prepared once per connection and reset for each use; the
    /// least recently used of more than kStatementCacheSize is finalised, so
    /// a returned statement stays valid only until the next call.
    SqlStatement& cached(const QString& sql);
    static constexpr std::size_t kStatementCacheSize = 64;
    /// First column of the first row, or NULL without a row.
    SqlValue scalar(const QString& sql, const std::vector<SqlValue>& values = {});
    qint64 changes() const;
    /// Column names of a table, in table order.
    std::vector<QString> tableColumns(const QString& table);

    /// Work to run after the current write unit committed; dropped when it
    /// rolls back. Called by the unit's body, on the queue's thread.
    void afterCommit(std::function<void()> work);
    /// Used by the database queue around each write unit.
    std::vector<std::function<void()>> takeAfterCommitWork();
    void discardAfterCommitWork();
    /// The page cache lets go of the pages it holds: after megabytes read or
    /// written they would stay cached for nothing.
    void releaseCache();
    /// Once the current write unit committed (its pages are held until
    /// then), the cache lets go of them, and the heap of the copies that
    /// writing large values took.
    void releaseMemoryAfterCommit();

    sqlite3* handle() const { return m_db; }
    const QString& path() const { return m_path; }

private:
    sqlite3* m_db = nullptr;
    QString m_path;
    std::vector<std::pair<QString, std::unique_ptr<SqlStatement>>> m_cache;
    std::vector<std::function<void()>> m_afterCommit;
    bool m_releaseAfterCommit = false;
};

/// Reads a value the forgiving way the row readers need.
std::optional<qint64> sqlInteger(const SqlValue& value);
std::optional<QString> sqlString(const SqlValue& value); ///< Text, or a blob holding UTF-8.

} // namespace velm
