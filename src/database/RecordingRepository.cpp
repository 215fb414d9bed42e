/*
 * Reads and writes table recording together with its full-text companion recording_fts, the two
 * tied by a shared rowid. Writes store the recording row first and then replace its text row,
 * which takes its rowid from the recording. Paged reads first build a Query, SQL plus arguments in
 * placeholder order, which fetchRows turns into RecordingTable values. Methods that are given a
 * connection work inside the caller's transaction, while saveRecording, deleteRecordingRows and
 * deleteAllRecordingRows go through the database queue. Update notifications are held until the
 * commit.
 */
#include "database/RecordingRepository.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/DatabaseValues.h"
#include "util/FreedMemory.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QFileInfo>

namespace velm {

namespace {

// Each full-text row carries its recording's rowid as its own rowid (see the
// schema), so joins look it up by rowid instead of scanning the full-text
// table; the recordingId test keeps a stray row from ever matching.
const QString kTextColumnsR = QStringLiteral(
    "fts.llmResult, fts.rawResult, fts.result, fts.title, fts.privateNotes, fts.attendees, fts.speakers");
// For queries that use the full-text table under its own name; the list above needs the alias fts.
const QString kTextColumnsFull =
    QStringLiteral("recording_fts.llmResult, recording_fts.rawResult, recording_fts.result, recording_fts.title, "
                   "recording_fts.privateNotes, recording_fts.attendees, recording_fts.speakers");
// The meetings list without a search shows no line of the private notes: a
// long note is not read for it.
const QString kTextColumnsListed =
    QStringLiteral("recording_fts.llmResult, recording_fts.rawResult, recording_fts.result, recording_fts.title, "
                   "NULL AS privateNotes, recording_fts.attendees, recording_fts.speakers");
const QString kJoinFull = QStringLiteral(
    "recording_fts ON recording_fts.rowid = recording.rowid AND recording_fts.recordingId = recording.id");

// A sort direction cannot be bound as a parameter, so one of two fixed words is spliced into the
// SQL.
QString direction(bool descending)
{
    return descending ? QStringLiteral("DESC") : QStringLiteral("ASC");
}

// Fills an IN or VALUES list: a count of 3 gives "?,?,?", and 0 gives an empty string.
QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// Turns a text into a pattern for "starts with", in which its own wildcards stand for themselves:
// 50%_a becomes 50\%\_a%. The backslash is doubled first, because the next two steps add
// backslashes that must stay single. The query has to say ESCAPE '\' for this to work, as SQLite
// has no escape character by default.
QString likePattern(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    text.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return text + QLatin1Char('%');
}

// Replaces the text row by deleting and inserting it. The recording row must be in the table
// already: both statements look up the rowid through its id, and without it the subselect gives
// NULL, so the texts would land under a rowid not tied to the recording.
void writeFullTextRow(const RecordingTable& row, SqlConnection& db)
{
    auto& remove =
        db.cached(QStringLiteral("DELETE FROM recording_fts WHERE rowid = (SELECT rowid FROM recording WHERE id = ?)"));
    remove.bind(1, databaseUuid(row.id));
    remove.run();
    auto& insert = db.cached(QStringLiteral(
        "INSERT INTO recording_fts(rowid, recordingId, llmResult, rawResult, result, title, privateNotes, attendees, "
        "speakers) VALUES ((SELECT rowid FROM recording WHERE id = ?), ?, ?, ?, ?, ?, ?, ?, ?)"));
    insert.bind(1, databaseUuid(row.id));
    insert.bind(2, databaseUuid(row.id));
    // Parameter 1 feeds the subselect and 2 the recordingId column, so the seven texts fill 3 to 9
    // and must come in the column order of the INSERT.
    insert.bindAll(row.fullTextValues(), 3);
    insert.run();
    if (row.fullTextChars() < RecordingTable::kLargeTextChars)
        return;
    // The full-text module keeps the values it stored last bound in a
    // statement of its own until its next write: a long meeting's texts, for
    // nothing. A row of no text written and taken away again lets go of
    // them (no recording has a rowid below one).
    db.cached(QStringLiteral("INSERT INTO recording_fts(rowid, recordingId) VALUES (-1, '')")).run();
    db.cached(QStringLiteral("DELETE FROM recording_fts WHERE rowid = -1")).run();
    db.releaseMemoryAfterCommit();
}

} // namespace

// Splits names, in order, into runs of at most size, which keeps a statement below SQLite's limit
// on bound parameters: 2000 names at 900 give runs of 900, 900 and 200. An empty list gives no
// runs. The size must be above zero, or the loop would not advance.
std::vector<QStringList> chunked(const QStringList& names, qsizetype size)
{
    std::vector<QStringList> chunks;
    for (qsizetype start = 0; start < names.size(); start += size)
        chunks.push_back(names.mid(start, size));
    return chunks;
}

RecordingRepository::RecordingRepository(DatabaseManager& database, NotificationCenter* notifications)
    : m_database(database), m_notifications(notifications)
{
}

// Decodes row by row and leaves out a row that throws, after logging it, so one bad row does not
// cost the whole result. A page can therefore hold fewer rows than its limit without being the
// last one.
std::vector<RecordingTable> RecordingRepository::fetchRows(const QString& sql, const std::vector<SqlValue>& arguments,
                                                           SqlConnection& db)
{
    auto& statement = db.cached(sql);
    // The cached statement outlives this call. The destructor resets it on every way out, an
    // exception from step included, so it does not stay open on a row and can be bound again.
    struct ResetLater {
        SqlStatement& statement;
        ~ResetLater() { statement.reset(); }
    } resetLater{statement};
    statement.bindAll(arguments);
    std::vector<RecordingTable> rows;
    while (statement.step()) {
        try {
            rows.push_back(RecordingTable::fromRow(statement));
        } catch (const std::exception& error) {
            // The id is read raw, since decoding the row is what failed. Its stored type decides
            // the log text: a blob as hex, then text, then a number, and "unknown" if none fits.
            const auto id = statement.value(QStringLiteral("id"));
            QString idText = QStringLiteral("unknown");
            if (const auto* blob = std::get_if<QByteArray>(&id))
                idText = QString::fromLatin1(blob->toHex());
            else if (const auto text = sqlString(id))
                idText = *text;
            else if (const auto number = sqlInteger(id))
                idText = QString::number(*number);
            logError(QStringLiteral("Skipped corrupt recording row (id: %1)").arg(idText), &error);
        }
    }
    return rows;
}

// Looks a recording up by its folder name. An empty result means either no such row or a failure,
// which only the log tells apart. With texts set, the LEFT JOIN still finds a recording that has
// no text row; without it the full-text table is not touched.
std::optional<RecordingTable> RecordingRepository::fetchRecording(const QString& folderName, SqlConnection& db,
                                                                  bool texts)
{
    try {
        auto statement =
            db.prepare(texts ? QStringLiteral("SELECT r.*, %1 FROM recording r LEFT JOIN recording_fts fts ON "
                                              "fts.rowid = r.rowid AND fts.recordingId = r.id "
                                              "WHERE r.folderName = ?")
                                   .arg(kTextColumnsR)
                             : QStringLiteral("SELECT r.* FROM recording r WHERE r.folderName = ?"));
        statement.bind(1, folderName);
        if (!statement.step())
            return std::nullopt;
        RecordingTable row = RecordingTable::fromRow(statement);
        // A long text read stays in the page cache for nothing.
        if (row.fullTextChars() >= RecordingTable::kLargeTextChars)
            db.releaseCache();
        return row;
    } catch (const std::exception& error) {
        logError(QStringLiteral("Failed to decode recording (folderName: %1)").arg(folderName), &error);
        return std::nullopt;
    }
}

namespace {

/// The statement of a page of recordings with their texts. The page is cut
/// first, from the full-text index's rowids (with a match) or from table
/// recording alone (its kind and date index), keeping only rowids and dates;
/// only the page's rows are then read whole and joined to their texts. A
/// plain join would read the texts of every match before sorting them.
RecordingRepository::Query pagedQuery(const std::optional<QString>& match, QStringList conditions,
                                      const std::vector<SqlValue>& conditionArguments, bool descending,
                                      std::optional<std::pair<qint64, qint64>> limitOffset, bool walkDateIndex = false,
                                      const QString& textColumns = kTextColumnsFull)
{
    RecordingRepository::Query query;
    QString source = QStringLiteral("recording");
    QString sql = QStringLiteral("WITH ");
    if (match) {
        // MATERIALIZED has the index searched once and its rowids kept, for either of the two
        // plans below to use.
        sql += QStringLiteral("hits AS MATERIALIZED (SELECT rowid AS hitRowid FROM recording_fts WHERE recording_fts "
                              "MATCH ?), ");
        // Arguments bind by position, so they are pushed in the order of their placeholders: the
        // match, then the conditions, then limit and offset.
        query.arguments.push_back(*match);
        // The walk reads recordings by date and tests each against the hits, so it can stop once
        // the page is full. Otherwise hits is the outer loop, which SQLite does not reorder in a
        // CROSS JOIN: each match costs one rowid lookup, and the sort comes afterwards.
        if (walkDateIndex)
            conditions << QStringLiteral("recording.rowid IN (SELECT hitRowid FROM hits)");
        else
            source = QStringLiteral("hits CROSS JOIN recording ON recording.rowid = hits.hitRowid");
    } else {
        // The final join drops a recording without a text row. Testing for one here keeps it from
        // using up a place under LIMIT, which would leave a page of 20 with 19 rows.
        conditions << QStringLiteral(
            "EXISTS (SELECT 1 FROM recording_fts WHERE recording_fts.rowid = recording.rowid)");
    }
    query.arguments.insert(query.arguments.end(), conditionArguments.begin(), conditionArguments.end());
    const QString order = direction(descending);
    sql +=
        QStringLiteral("page AS MATERIALIZED (SELECT recording.rowid AS pageRowid, recording.datetime AS pageDatetime "
                       "FROM %1%2 ORDER BY recording.datetime %3")
            .arg(source,
                 conditions.isEmpty() ? QString()
                                      : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND ")),
                 order);
    if (limitOffset) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        query.arguments.push_back(limitOffset->first);
        query.arguments.push_back(limitOffset->second);
    }
    // The order inside page does not carry through a join, so it is stated again on the date kept
    // there. CROSS JOIN holds page as the outer loop, so full rows and texts are read for its
    // rowids alone.
    sql += QStringLiteral(") SELECT recording.*, %1 FROM page CROSS JOIN recording ON recording.rowid = page.pageRowid "
                          "CROSS JOIN recording_fts ON recording_fts.rowid = page.pageRowid AND "
                          "recording_fts.recordingId = recording.id ORDER BY page.pageDatetime %2")
               .arg(textColumns, order);
    query.sql = sql;
    return query;
}

// Turns the optional kind into a condition with its argument; without a kind, recordings of all
// kinds qualify.
RecordingRepository::Query kindQuery(const std::optional<QString>& match, const std::optional<QString>& kind,
                                     bool descending, std::optional<std::pair<qint64, qint64>> limitOffset,
                                     bool walkDateIndex = false)
{
    QStringList conditions;
    std::vector<SqlValue> arguments;
    if (kind) {
        conditions << QStringLiteral("recording.kind = ?");
        arguments.push_back(*kind);
    }
    return pagedQuery(match, conditions, arguments, descending, limitOffset, walkDateIndex);
}

} // namespace

std::vector<RecordingTable> RecordingRepository::fetchPage(const std::optional<QString>& kind, bool descending,
                                                           qint64 limit, qint64 offset, SqlConnection& db)
{
    const auto query = kindQuery(std::nullopt, kind, descending, std::pair{limit, offset});
    return fetchRows(query.sql, query.arguments, db);
}

// Builds the query without running it. walkDateIndex changes how the matches are reached, not
// which recordings match.
RecordingRepository::Query RecordingRepository::searchPageQuery(const QString& matchExpression,
                                                                const std::optional<QString>& kind, bool descending,
                                                                qint64 limit, qint64 offset, bool walkDateIndex)
{
    return kindQuery(matchExpression, kind, descending, std::pair{limit, offset}, walkDateIndex);
}

bool RecordingRepository::shouldWalkDateIndex(const QString& matchExpression, qint64 limit, qint64 offset,
                                              SqlConnection& db)
{
    // Two ways to a page of matches: look every match up by rowid and sort
    // them (cost grows with the matches), or walk the date index and stop
    // at the page's last match (cost grows with the rows skipped). The walk
    // wins for words found in many recordings; a lookup costs about as much
    // as stepping over 10 index entries (measured on 100,000 recordings).
    const qint64 hits = sqlInteger(db.scalar(QStringLiteral("SELECT COUNT(*) FROM recording_fts WHERE recording_fts "
                                                            "MATCH ?"),
                                             {matchExpression}))
                            .value_or(0);
    // Also keeps the division below from dividing by zero.
    if (hits == 0)
        return false;
    // The largest rowid stands in for the row count; it costs one lookup.
    const qint64 rows = sqlInteger(db.scalar(QStringLiteral("SELECT MAX(rowid) FROM recording"))).value_or(0);
    // Takes the matches as evenly spread over the dates. With 100,000 rows, 5,000 hits and a first
    // page of 50, the walk passes about 1,000 entries, worth 100 lookups against 5,000, so it
    // wins. With 100 hits it would pass 50,000, worth 5,000 lookups against 100, so the lookup
    // wins. The doubles keep the product from overflowing.
    const double skipped = double(rows) * double(offset + limit) / double(hits);
    return skipped / 10.0 < double(hits);
}

// Pays for one count of the matches up front to pick the plan, then runs the page on the same
// connection.
std::vector<RecordingTable> RecordingRepository::searchPage(const QString& matchExpression,
                                                            const std::optional<QString>& kind, bool descending,
                                                            qint64 limit, qint64 offset, SqlConnection& db)
{
    const bool walk = shouldWalkDateIndex(matchExpression, limit, offset, db);
    const auto query = searchPageQuery(matchExpression, kind, descending, limit, offset, walk);
    return fetchRows(query.sql, query.arguments, db);
}

// Returns every match with its texts, all in memory at once. The matches are looked up by rowid,
// as there is no page end at which a date walk could stop early.
std::vector<RecordingTable> RecordingRepository::searchAll(const QString& matchExpression,
                                                           const std::optional<QString>& kind, bool descending,
                                                           SqlConnection& db)
{
    const auto query = kindQuery(matchExpression, kind, descending, std::nullopt);
    return fetchRows(query.sql, query.arguments, db);
}

// Reads the whole table, newest first. Unlike the paged queries it uses a LEFT JOIN, so a
// recording without a text row is still returned. Without includeText the rows come back with no
// texts selected.
std::vector<RecordingTable> RecordingRepository::fetchAll(const std::optional<QString>& kind, bool includeText,
                                                          SqlConnection& db)
{
    QString sql =
        includeText
            ? QStringLiteral("SELECT recording.*, %1 FROM recording LEFT JOIN %2 ").arg(kTextColumnsFull, kJoinFull)
            : QStringLiteral("SELECT * FROM recording ");
    std::vector<SqlValue> arguments;
    if (kind) {
        sql += QStringLiteral("WHERE recording.kind = ? ");
        arguments.push_back(*kind);
    }
    sql += QStringLiteral("ORDER BY recording.datetime DESC");
    return fetchRows(sql, arguments, db);
}

// Counts the rows of table recording alone, whether or not they have a text row.
qint64 RecordingRepository::count(const std::optional<QString>& kind, SqlConnection& db)
{
    if (kind)
        return sqlInteger(db.scalar(QStringLiteral("SELECT COUNT(*) FROM recording WHERE kind = ?"), {*kind}))
            .value_or(0);
    return sqlInteger(db.scalar(QStringLiteral("SELECT COUNT(*) FROM recording"))).value_or(0);
}

// Joining the matches to recording leaves out text rows whose rowid belongs to no recording, and
// makes the kind available to test. The match argument comes first, as its placeholder does.
qint64 RecordingRepository::countMatching(const QString& matchExpression, const std::optional<QString>& kind,
                                          SqlConnection& db)
{
    QString sql =
        QStringLiteral("SELECT COUNT(*) FROM (SELECT rowid AS hitRowid FROM recording_fts WHERE recording_fts "
                       "MATCH ?) hits CROSS JOIN recording ON recording.rowid = hits.hitRowid");
    std::vector<SqlValue> arguments{matchExpression};
    if (kind) {
        sql += QStringLiteral(" WHERE recording.kind = ?");
        arguments.push_back(*kind);
    }
    return sqlInteger(db.scalar(sql, arguments)).value_or(0);
}

QStringList RecordingRepository::folderNames(const QString& kind, SqlConnection& db)
{
    auto statement = db.prepare(QStringLiteral("SELECT folderName FROM recording WHERE kind = ?"));
    statement.bind(1, kind);
    QStringList names;
    while (statement.step())
        names << statement.text(0);
    return names;
}

// Adds each condition together with its argument, so placeholders and arguments stay in step;
// pagedQuery puts the match ahead of them. Lower bounds are inclusive and upper ones exclusive, so
// neighbouring ranges share no recording: a duration of 120 falls outside a maximum of 120 and
// inside a minimum of 120.
RecordingRepository::Query RecordingRepository::meetingsPageQuery(const RecordingFilters& filters, qint64 offset,
                                                                  qint64 limit, bool descending, const QDateTime& now,
                                                                  const QTimeZone& zone)
{
    const auto match = filters.matchExpression();
    QStringList conditions;
    Query query;
    if (filters.kind) {
        conditions << QStringLiteral("recording.kind = ?");
        query.arguments.push_back(*filters.kind);
    }
    if (const auto after = filters.effectiveAfter(now, zone)) {
        conditions << QStringLiteral("recording.datetime >= ?");
        query.arguments.push_back(databaseDate(*after));
    }
    if (const auto before = filters.effectiveBefore(now, zone)) {
        conditions << QStringLiteral("recording.datetime < ?");
        query.arguments.push_back(databaseDate(*before));
    }
    if (filters.minDuration) {
        conditions << QStringLiteral("recording.duration >= ?");
        query.arguments.push_back(*filters.minDuration);
    }
    if (filters.maxDuration) {
        conditions << QStringLiteral("recording.duration < ?");
        query.arguments.push_back(*filters.maxDuration);
    }
    // One fitting template is enough, by the start of its name or by its exact key. Each entry
    // binds twice, pattern first and plain text second, so two entries add four arguments. The
    // outer parentheses keep the ORs from loosening the conditions joined with AND.
    if (!filters.templates.isEmpty()) {
        QStringList group;
        for (const auto& name : filters.templates) {
            group << QStringLiteral("(recording.templateName LIKE ? ESCAPE '\\' OR recording.templateKey = ?)");
            query.arguments.push_back(likePattern(name));
            query.arguments.push_back(name);
        }
        conditions << QLatin1Char('(') + group.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    // A search text of blanks counts as no search. The rows then carry NULL for privateNotes, so
    // they must not be written back: replacing the text row from one of them would lose the stored
    // note.
    const bool searching = !filters.searchText.trimmed().isEmpty();
    return pagedQuery(match, conditions, query.arguments, descending, std::pair{limit, offset}, false,
                      searching ? kTextColumnsFull : kTextColumnsListed);
}

std::vector<RecordingTable> RecordingRepository::fetchMeetingsPage(const RecordingFilters& filters, qint64 offset,
                                                                   qint64 limit, bool descending, SqlConnection& db)
{
    const auto query = meetingsPageQuery(filters, offset, limit, descending);
    std::vector<RecordingTable> rows = fetchRows(query.sql, query.arguments, db);
    // Its texts went through the page cache, and so did a long note passed
    // over on the way to the columns after it; sorting the page copied its
    // rows' texts: megabytes for a long meeting, free now.
    db.releaseCache();
    // The sum over the page decides, so many medium texts count as much as one long one.
    qsizetype chars = 0;
    for (const RecordingTable& row : rows)
        chars += row.fullTextChars();
    if (chars >= RecordingTable::kLargeTextChars)
        FreedMemory::returnToSystemHere();
    return rows;
}

// Writes many rows in three steps: it takes over the ids already stored, upserts table recording,
// then rewrites each text row. It returns the count from the bulk upsert and, unlike
// upsertRecording, posts no notification.
qint64 RecordingRepository::upsertRecordings(std::vector<RecordingTable> rows, SqlConnection& db)
{
    if (rows.empty())
        return 0;
    // A folder that already has a row keeps that row's id.
    QStringList names;
    for (const auto& row : rows)
        names << row.folderName;
    QHash<QString, QUuid> existing;
    for (const auto& chunk : chunked(names, 900)) {
        auto statement = db.prepare(QStringLiteral("SELECT folderName, id FROM recording WHERE folderName IN (%1)")
                                        .arg(placeholders(chunk.size())));
        for (qsizetype i = 0; i < chunk.size(); ++i)
            statement.bind(int(i + 1), chunk[i]);
        while (statement.step()) {
            const auto id = statement.value(1);
            // An id is accepted as a 16-byte blob or as text. With anything else the folder gets
            // no entry here, and its row keeps the id it came with.
            if (const auto* blob = std::get_if<QByteArray>(&id); blob && blob->size() == 16)
                existing.insert(statement.text(0), QUuid::fromRfc4122(*blob));
            else if (const auto text = sqlString(id))
                existing.insert(statement.text(0), QUuid::fromString(*text));
        }
    }
    std::vector<std::vector<SqlValue>> values;
    values.reserve(rows.size());
    for (auto& row : rows) {
        // The stored id has to be in place before bulkValues reads the row, and writeFullTextRow
        // later finds the rowid through the same id.
        if (const auto found = existing.constFind(row.folderName); found != existing.constEnd())
            row.id = *found;
        values.push_back(row.bulkValues());
    }
    const qint64 written = DatabaseManager::bulkUpsert(QStringLiteral("recording"), RecordingTable::bulkColumns(),
                                                       values, 100, QStringLiteral("folderName"), db);
    // Comes after the upsert, because a new folder has no rowid for its text row until then.
    for (const auto& row : rows)
        writeFullTextRow(row, db);
    return written;
}

// Saves one recording: it adopts the id stored for the folder, updates by that id, inserts if
// nothing was updated, then rewrites the text row and registers the notification. The returned row
// carries the id actually used, which can differ from the one passed in.
RecordingTable RecordingRepository::upsertRecording(RecordingTable row, SqlConnection& db) const
{
    auto& lookup = db.cached(QStringLiteral("SELECT id FROM recording WHERE folderName = ?"));
    lookup.bind(1, row.folderName);
    if (lookup.step()) {
        const auto id = lookup.value(0);
        if (const auto* blob = std::get_if<QByteArray>(&id); blob && blob->size() == 16)
            row.id = QUuid::fromRfc4122(*blob);
        else if (const auto text = sqlString(id))
            row.id = QUuid::fromString(*text);
    }
    // Ends the lookup before the writes, so the cached statement is not left open on its row.
    lookup.reset();

    const auto& columns = RecordingTable::recordingColumns();
    const auto values = row.recordingValues();
    // An update keeps the row (and its rowid); only a new folder inserts.
    static const QString update = [&columns] {
        QStringList assignments;
        // Starts at 1 because column 0 is the id, which belongs in the WHERE clause and is not
        // reassigned.
        for (std::size_t i = 1; i < columns.size(); ++i)
            assignments << columns[i] + QStringLiteral(" = ?");
        return QStringLiteral("UPDATE recording SET %1 WHERE id = ?").arg(assignments.join(QStringLiteral(", ")));
    }();
    auto& updateStatement = db.cached(update);
    updateStatement.bindAll(std::vector<SqlValue>(values.begin() + 1, values.end()));
    // The id is the last placeholder of the UPDATE: with 10 values, the other nine take parameters
    // 1 to 9 and the id takes 10.
    updateStatement.bind(int(values.size()), values[0]);
    updateStatement.run();
    // SQLite counts a row the UPDATE matched even if its values stayed the same, so zero means
    // that no row has this id. The count must be read before another write replaces it.
    if (db.changes() == 0) {
        static const QString insert = [&columns] {
            const QStringList names(columns.begin(), columns.end());
            return QStringLiteral("INSERT INTO recording (%1) VALUES (%2)")
                .arg(names.join(QStringLiteral(", ")), placeholders(names.size()));
        }();
        auto& insertStatement = db.cached(insert);
        insertStatement.bindAll(values);
        insertStatement.run();
    }
    writeFullTextRow(row, db);
    postUpdate(db, row);
    return row;
}

// True only when the stored reason changed. Setting the same reason again matches no row and gives
// false, as does an unknown folder. The reason is bound twice, once to store and once to compare.
bool RecordingRepository::setDamagedReason(const QString& folderName, const QString& reason, SqlConnection& db)
{
    return db.execute(
               QStringLiteral("UPDATE recording SET damagedReason = ? WHERE folderName = ? AND damagedReason <> ?"),
               {reason, folderName, reason}) > 0;
}

// Registers the notification to go out after the commit, so a receiver that reads the database
// finds the change there. A saved row travels with it; the deletes pass none, which arrives as an
// empty QVariant.
void RecordingRepository::postUpdate(SqlConnection& db, const std::optional<RecordingTable>& row) const
{
    if (!m_notifications)
        return;
    // The callback holds this pointer and a copy of the row, not the repository or the caller's
    // row, which may be gone by the time of the commit. The notification center itself has to live
    // that long.
    NotificationCenter* notifications = m_notifications;
    db.afterCommit([notifications, row] {
        notifications->post(notifications::DBRecordingUpdate, row ? QVariant::fromValue(*row) : QVariant());
    });
}

// Needs an organization id in the context. With llmEnabled set, it also holds back until llmResult
// has text; with it unset, an empty llmResult is no obstacle.
bool RecordingRepository::shouldStartStatsSync(const RecordingTable& row, const RecordingContext& context)
{
    return context.organizationId && (!context.llmEnabled || !row.llmResult.isEmpty());
}

// The context overrides the row's id, folder name and fromFile, though upsertRecording may still
// swap the id for the one already stored. The folder name is the last part of the path:
// /data/rec/a1 gives a1, while a path ending in a slash would give an empty name. Without an open
// queue nothing is stored and the result is empty.
std::optional<RecordingTable> RecordingRepository::saveRecording(RecordingTable row,
                                                                 const RecordingContext& context) const
{
    row.id = context.id;
    row.folderName = QFileInfo(context.folderPath).fileName();
    row.fromFile = context.fromFile;
    std::optional<RecordingTable> saved;
    if (DatabaseQueue* queue = m_database.queue())
        saved = queue->write([this, &row](SqlConnection& db) { return upsertRecording(row, db); });
    // Called outside the write block, so the trigger does not run while the connection is in use
    // for this save.
    if (m_statsSyncTrigger && shouldStartStatsSync(row, context))
        m_statsSyncTrigger(*context.organizationId);
    return saved;
}

qint64 RecordingRepository::deleteRecordingRows(const QStringList& folderNames) const
{
    DatabaseQueue* queue = m_database.queue();
    if (folderNames.isEmpty() || !queue)
        return 0;
    // All chunks share one write, and a single notification follows however many there are.
    return queue->write([this, &folderNames](SqlConnection& db) {
        qint64 count = 0;
        for (const auto& chunk : chunked(folderNames, 900)) {
            std::vector<SqlValue> arguments(chunk.begin(), chunk.end());
            db.execute(QStringLiteral("DELETE FROM recording WHERE folderName IN (%1)").arg(placeholders(chunk.size())),
                       arguments);
            count += chunk.size();
        }
        if (count > 0)
            postUpdate(db, std::nullopt);
        return count;
    });
}

qint64 RecordingRepository::deleteAllRecordingRows() const
{
    DatabaseQueue* queue = m_database.queue();
    if (!queue)
        return 0;
    return queue->write([this](SqlConnection& db) {
        // Counted before the DELETE, when the rows are still there. An already empty table gives 0
        // and no notification.
        const qint64 rows = count(std::nullopt, db);
        db.execute(QStringLiteral("DELETE FROM recording"));
        if (rows > 0)
            postUpdate(db, std::nullopt);
        return rows;
    });
}

// Deletes on the caller's connection and posts no notification, unlike the two deletes above; an
// unknown id changes nothing.
void RecordingRepository::deleteRecordingRow(const QUuid& id, SqlConnection& db)
{
    db.execute(QStringLiteral("DELETE FROM recording WHERE id = ?"), {databaseUuid(id)});
}

} // namespace velm
