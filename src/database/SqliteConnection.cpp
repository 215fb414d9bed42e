/*
 * Wraps the SQLite C interface. A connection owns the database handle and a small cache of
 * compiled statements; a statement goes through bind, step and value, and needs a reset before it
 * is bound again. Errors from opening, compiling, binding and stepping become SqliteError
 * exceptions. Values read as SqlValue are copies and outlive the row they came from. The
 * connection also queues work for after a commit, but hands that queue over instead of running it.
 */
#include "database/SqliteConnection.h"

#include "util/FreedMemory.h"

#include <QStringDecoder>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velm {

namespace {

// Has to run right after the failed call, as the handle describes its latest one. The extended
// code is finer: a broken UNIQUE constraint gives 2067 rather than 19.
[[noreturn]] void throwError(sqlite3* db, int code)
{
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    const int extended = db ? sqlite3_extended_errcode(db) : code;
    throw SqliteError(extended ? extended : code, message);
}

void check(sqlite3* db, int code)
{
    if (code != SQLITE_OK)
        throwError(db, code);
}

} // namespace

SqliteError::SqliteError(int code, QString message) : m_code(code), m_message(std::move(message)) {}

QString SqliteError::localizedDescription() const
{
    return QStringLiteral("SQLite error %1: %2").arg(m_code).arg(m_message);
}

SqlStatement::SqlStatement(sqlite3* db, const QString& sql) : m_db(db)
{
    const QByteArray text = sql.toUtf8();
    const int code = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_statement, nullptr);
    if (code != SQLITE_OK) {
        // The destructor does not run for a constructor that throws, so the handle is given up
        // here.
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        throwError(db, code);
    }
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(m_statement);
}

SqlStatement::SqlStatement(SqlStatement&& other) noexcept
    : m_db(other.m_db), m_statement(std::exchange(other.m_statement, nullptr)), m_names(std::move(other.m_names))
{
}

// Parameters count from 1. SQLite refuses a bind after a step until reset() was called, and check
// turns that into an exception.
void SqlStatement::bind(int index, const SqlValue& value)
{
    int code = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value)) {
        code = sqlite3_bind_null(m_statement, index);
    } else if (const auto* integer = std::get_if<qint64>(&value)) {
        code = sqlite3_bind_int64(m_statement, index, *integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
        code = sqlite3_bind_double(m_statement, index, *real);
    } else if (const auto* text = std::get_if<QString>(&value)) {
        // These bytes end with the branch, so SQLITE_TRANSIENT has SQLite take its own copy.
        const QByteArray utf8 = text->toUtf8();
        code = sqlite3_bind_text64(m_statement, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    } else if (const auto* blob = std::get_if<QByteArray>(&value)) {
        code =
            sqlite3_bind_blob64(m_statement, index, blob->constData(), sqlite3_uint64(blob->size()), SQLITE_TRANSIENT);
    }
    check(m_db, code);
}

void SqlStatement::bindAll(const std::vector<SqlValue>& values, int firstIndex)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        bind(firstIndex + int(i), values[i]);
}

bool SqlStatement::step()
{
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    throwError(m_db, code);
}

// Steps to the end and drops any rows. It does not reset, so a statement that is kept needs
// reset() before its next bind.
void SqlStatement::run()
{
    while (step()) {
    }
    // A cached statement lives on: it would hold its copies of the values
    // it wrote (a meeting's megabytes of notes) until its next use.
    sqlite3_clear_bindings(m_statement);
}

void SqlStatement::reset()
{
    // Resetting repeats the error of the last step, which step() has already thrown, so the result
    // is not checked. Bindings survive it, hence the second call.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

int SqlStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QString SqlStatement::columnName(int index) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, index));
}

int SqlStatement::columnIndex(const QString& name) const
{
    if (!m_names) {
        std::vector<QString> names;
        for (int i = 0; i < columnCount(); ++i)
            names.push_back(columnName(i));
        m_names = std::move(names);
    }
    // The first column of that name wins, as "r.*, fts.x" lists the row's own
    // columns first.
    for (std::size_t i = 0; i < m_names->size(); ++i)
        if ((*m_names)[i] == name)
            return int(i);
    return -1;
}

SqlValue SqlStatement::value(int index) const
{
    switch (sqlite3_column_type(m_statement, index)) {
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(m_statement, index));
    case SQLITE_FLOAT: return sqlite3_column_double(m_statement, index);
    case SQLITE_TEXT: {
        // The text is fetched before its length, since fetching may convert the value and change
        // the byte count.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, index));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, index));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, index));
        return QByteArray(data, sqlite3_column_bytes(m_statement, index));
    }
    default: return std::monostate{};
    }
}

SqlValue SqlStatement::value(const QString& name) const
{
    const int index = columnIndex(name);
    return index < 0 ? SqlValue{} : value(index);
}

qint64 SqlStatement::int64(int index) const
{
    return sqlite3_column_int64(m_statement, index);
}

double SqlStatement::real(int index) const
{
    return sqlite3_column_double(m_statement, index);
}

QString SqlStatement::text(int index) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, index));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_statement, index)) : QString();
}

// The view points into SQLite's buffer and ends with the next step, reset or finalise; text()
// returns a copy instead.
std::string_view SqlStatement::utf8(int index) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, index));
    return text ? std::string_view(text, std::size_t(sqlite3_column_bytes(m_statement, index))) : std::string_view();
}

bool SqlStatement::isNull(int index) const
{
    return sqlite3_column_type(m_statement, index) == SQLITE_NULL;
}

SqlConnection::SqlConnection(const QString& path) : m_path(path)
{
    // SQLITE_OPEN_NOMUTEX leaves out the lock on the handle, so two threads must not use one
    // connection at the same time.
    const QByteArray file = path.toUtf8();
    const int code = sqlite3_open_v2(file.constData(), &m_db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        const QString message =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(code));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw SqliteError(code, message);
    }
    sqlite3_extended_result_codes(m_db, 1);
    // A locked database is retried for up to about 5 seconds before the call fails as busy.
    sqlite3_busy_timeout(m_db, 5000);
}

SqlConnection::~SqlConnection()
{
    // close_v2 puts off the real close while statements are alive, so the cached ones are
    // finalised first.
    m_cache.clear();
    sqlite3_close_v2(m_db);
}

// The text may hold several statements. A failure stops there, and earlier ones keep their effect
// unless a surrounding transaction is rolled back.
void SqlConnection::execute(const QString& sql)
{
    char* message = nullptr;
    const int code = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(code));
        sqlite3_free(message);
        throw SqliteError(sqlite3_extended_errcode(m_db), text);
    }
}

qint64 SqlConnection::execute(const QString& sql, const std::vector<SqlValue>& values)
{
    SqlStatement statement(m_db, sql);
    statement.bindAll(values);
    statement.run();
    return changes();
}

SqlStatement SqlConnection::prepare(const QString& sql)
{
    return SqlStatement(m_db, sql);
}

// The reference is good while its entry is cached: a later call with other SQL may evict it, and
// one with the same SQL resets it in the middle of its rows. With A, B, C cached, asking for A
// leaves B, C, A, so B is evicted next.
SqlStatement& SqlConnection::cached(const QString& sql)
{
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->first == sql) {
            // Most recently used last, so that eviction takes the oldest.
            std::rotate(it, it + 1, m_cache.end());
            m_cache.back().second->reset();
            return *m_cache.back().second;
        }
    }
    if (m_cache.size() >= kStatementCacheSize)
        m_cache.erase(m_cache.begin());
    m_cache.emplace_back(sql, std::make_unique<SqlStatement>(m_db, sql));
    return *m_cache.back().second;
}

SqlValue SqlConnection::scalar(const QString& sql, const std::vector<SqlValue>& values)
{
    SqlStatement& statement = cached(sql);
    statement.bindAll(values);
    // The value is copied out before the reset. Without the reset, an unfinished SELECT would keep
    // its read transaction open. No row and a stored NULL give the same answer.
    const SqlValue value = statement.step() ? statement.value(0) : SqlValue{};
    statement.reset();
    return value;
}

qint64 SqlConnection::changes() const
{
    return sqlite3_changes64(m_db);
}

std::vector<QString> SqlConnection::tableColumns(const QString& table)
{
    // pragma_table_info takes the table name as a bound value.
    SqlStatement statement(m_db, QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"));
    statement.bind(1, table);
    std::vector<QString> names;
    while (statement.step())
        names.push_back(statement.text(0));
    return names;
}

void SqlConnection::afterCommit(std::function<void()> work)
{
    m_afterCommit.push_back(std::move(work));
}

// The queue is empty before the caller runs the work, so work that queues more does not change the
// list being run. The flag is cleared with it, or the next releaseMemoryAfterCommit would queue
// nothing.
std::vector<std::function<void()>> SqlConnection::takeAfterCommitWork()
{
    m_releaseAfterCommit = false;
    return std::exchange(m_afterCommit, {});
}

void SqlConnection::discardAfterCommitWork()
{
    m_releaseAfterCommit = false;
    m_afterCommit.clear();
}

void SqlConnection::releaseCache()
{
    sqlite3_db_release_memory(m_db);
}

// However often it is asked, one release is queued: the first call sets the flag and later ones
// return early until the queue is taken or discarded. The lambda holds this, so it must run while
// the connection lives.
void SqlConnection::releaseMemoryAfterCommit()
{
    if (std::exchange(m_releaseAfterCommit, true))
        return;
    m_afterCommit.push_back([this] {
        releaseCache();
        FreedMemory::returnToSystemHere();
    });
}

std::optional<qint64> sqlInteger(const SqlValue& value)
{
    if (const auto* integer = std::get_if<qint64>(&value))
        return *integer;
    if (const auto* real = std::get_if<double>(&value)) {
        // The upper bound, 2^63, is excluded because qint64 ends one below it, while -2^63 still
        // fits; converting a double outside the range is undefined. 2.9 gives 2 and -2.9 gives -2.
        if (std::isfinite(*real) && *real >= -9.2233720368547758e18 && *real < 9.2233720368547758e18)
            return qint64(std::trunc(*real));
    }
    return std::nullopt;
}

std::optional<QString> sqlString(const SqlValue& value)
{
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    if (const auto* blob = std::get_if<QByteArray>(&value)) {
        // Stateless makes a character cut off at the end of the blob an error; otherwise the
        // decoder would wait for the rest. The assignment to QString does the decoding, so
        // hasError is asked after it.
        auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(*blob);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    return std::nullopt;
}

} // namespace velm
