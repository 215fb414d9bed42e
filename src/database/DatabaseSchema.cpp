// The schema of the recording database file and the migrations that bring
// any older file up to it.
#include "database/DatabaseManager.h"
#include "database/DatabaseValues.h"

#include <QDateTime>
#include <QStringList>

namespace velm {

namespace {

// Goes into the CREATE statement as one more fts5 argument after the columns. porter stems the
// tokens that unicode61 produces, so a search for "run" also finds "running". FTS5 fixes the
// tokenizer at creation, so a change here reaches an existing file only through a rebuild of the
// table.
const QString kFullTextTokenizer = QStringLiteral("tokenize='porter unicode61'");

/// Dates fixed into a table definition: the moment the migration ran. Built
/// from the clock only, so it is safe inside the statement text.
QString defaultDateLiteral()
{
    // The quotes make it an SQL string such as '2024-05-01 09:30:00.000'.
    return QLatin1Char('\'') + formatDatabaseDate(QDateTime::currentDateTimeUtc()) + QLatin1Char('\'');
}

// Has no IF NOT EXISTS, so a rebuild must drop the old recording_fts first or the statement fails.
void createFullTextTable(SqlConnection& connection, const QStringList& columns)
{
    connection.execute(QStringLiteral("CREATE VIRTUAL TABLE recording_fts USING fts5(%1, %2)")
                           .arg(columns.join(QStringLiteral(", ")), kFullTextTokenizer));
}

// The application name read from a prompt context; a damaged context reads as
// absent instead of failing the statement that fires the trigger.
const QString kAppNameExpression = QStringLiteral(
    "CASE WHEN json_valid(%1promptContext) THEN json_extract(%1promptContext, '$.applicationContext.name') END");

// Builds the values of one statistics line. The prefix is "new." inside a trigger and empty when
// selecting straight from recording. SQLite pairs values and columns by position, so the order
// must match statLineColumns and both need the same withKind.
QString statLineValues(const QString& prefix, bool withKind)
{
    // wordCount takes llmWordCount unless that is zero or null, then rawWordCount: 0 and 120 give
    // 120, while 95 and 120 give 95. The COALESCE fallbacks keep a null out of the NOT NULL
    // columns of recording_stat_lines.
    QStringList values{
        prefix + QStringLiteral("folderName"),
        prefix + QStringLiteral("datetime"),
        QStringLiteral("COALESCE(%1fromFile, 0)").arg(prefix),
        QStringLiteral("COALESCE(%1, '')").arg(kAppNameExpression.arg(prefix)),
        QStringLiteral("COALESCE(%1modeName, '')").arg(prefix),
        QStringLiteral("COALESCE(NULLIF(%1llmWordCount, 0), %1rawWordCount, 0)").arg(prefix),
        QStringLiteral("COALESCE(%1llmWordCount, 0)").arg(prefix),
        QStringLiteral("COALESCE(%1duration, 0)").arg(prefix),
        QStringLiteral("COALESCE(%1processingTime, 0)").arg(prefix),
        QStringLiteral("COALESCE(%1languageModelProcessingTime, 0)").arg(prefix),
        QStringLiteral("datetime('now')"),
    };
    if (withKind)
        values << QStringLiteral("COALESCE(%1kind, 'dictation')").arg(prefix);
    return values.join(QStringLiteral(", "));
}

// A column added here needs its value at the same place in statLineValues.
QString statLineColumns(bool withKind)
{
    QString columns = QStringLiteral("folderName, datetime, fromFile, appName, modeName, wordCount, llmWordCount, "
                                     "duration, processingTime, languageModelProcessingTime, updatedAt");
    if (withKind)
        columns += QStringLiteral(", kind");
    return columns;
}

// Yields recording_stat_line_insert or recording_stat_line_update, which keep one line per
// folderName in step with the written row. With ifNotExists, a trigger of that name already in the
// file keeps its old body, so a changed body needs a drop first.
QString statLineTrigger(const QString& event, bool withKind, bool ifNotExists)
{
    // The line is replaced by a delete and an insert rather than INSERT OR
    // REPLACE: inside a trigger fired by an upsert, SQLite applies the outer
    // statement's conflict handling, which turns the REPLACE into a failure.
    return QStringLiteral("CREATE TRIGGER %1recording_stat_line_%2 AFTER %3 ON recording BEGIN "
                          "DELETE FROM recording_stat_lines WHERE folderName = new.folderName; "
                          "INSERT INTO recording_stat_lines (%4) VALUES (%5); END")
        .arg(ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString(), event.toLower(), event,
             statLineColumns(withKind), statLineValues(QStringLiteral("new."), withKind));
}

// The table name becomes part of the SQL text, so pass only fixed identifiers.
qint64 countRows(SqlConnection& connection, const QString& table)
{
    return sqlInteger(connection.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table)).value_or(0);
}

// Compares case-sensitively, although SQLite ignores ASCII case in column names, so spell names as
// in the table definition.
bool contains(const std::vector<QString>& names, const QString& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// With a TEXT primary key, SQLite still keeps a separate integer rowid for each row, which v9 uses
// to link the full-text rows. folderName is unique too and is the key of the statistics tables.
void migrateV1(SqlConnection& connection)
{
    connection.execute(QStringLiteral("CREATE TABLE recording ("
                                      "id TEXT PRIMARY KEY, "
                                      "datetime DATETIME NOT NULL, "
                                      "duration DOUBLE NOT NULL, "
                                      "appVersion TEXT NOT NULL, "
                                      "modelKey TEXT NOT NULL, "
                                      "modelName TEXT NOT NULL, "
                                      "languageModelName TEXT NOT NULL, "
                                      "recordingDevice TEXT NOT NULL, "
                                      "rawWordCount INTEGER NOT NULL, "
                                      "llmWordCount INTEGER NOT NULL, "
                                      "prompt TEXT NOT NULL, "
                                      "processingTime INTEGER NOT NULL, "
                                      "languageModelProcessingTime INTEGER NOT NULL, "
                                      "modeName TEXT NOT NULL, "
                                      "promptContext TEXT NOT NULL, "
                                      "folderName TEXT NOT NULL UNIQUE, "
                                      "fromFile BOOLEAN NOT NULL DEFAULT 0, "
                                      "createdAt DATETIME NOT NULL DEFAULT %1)")
                           .arg(defaultDateLiteral()));
    // Dates in the text form of formatDatabaseDate sort in time order, so the datetime index can
    // serve date ranges and sorting.
    connection.execute(QStringLiteral("CREATE INDEX recording_on_datetime ON recording(datetime);"
                                      "CREATE INDEX recording_on_modelKey ON recording(modelKey);"
                                      "CREATE INDEX recording_on_folderName ON recording(folderName);"));
}

// A virtual table cannot carry a foreign key, so a trigger removes the text when its recording is
// deleted. No trigger in these migrations fills recording_fts; whoever writes a recording has to
// write its text row as well.
void migrateV2(SqlConnection& connection)
{
    createFullTextTable(connection,
                        {QStringLiteral("recordingId"), QStringLiteral("llmResult"), QStringLiteral("rawResult")});
    connection.execute(QStringLiteral("CREATE TRIGGER recording_after_delete AFTER DELETE ON recording BEGIN "
                                      "DELETE FROM recording_fts WHERE recordingId = old.id; END"));
}

// Separate from schema_migrations, which kBookkeepingTable names. The name column is not unique,
// so the table itself accepts the same name twice.
void migrateV3(SqlConnection& connection)
{
    connection.execute(QStringLiteral("CREATE TABLE velmorandine_migrations ("
                                      "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                      "createdAt DATETIME NOT NULL DEFAULT %1, "
                                      "name TEXT NOT NULL)")
                           .arg(defaultDateLiteral()));
}

// SQLite refuses to add a NOT NULL column without a non-null default; existing rows then read as
// an empty string. Nothing checks for the column first, so a second run on the same file would
// fail.
void migrateV5(SqlConnection& connection)
{
    connection.execute(QStringLiteral("ALTER TABLE recording ADD COLUMN languageModelKey TEXT NOT NULL DEFAULT ''"));
}

// Call it only after the old trigger is dropped, because the name must be free. It matches on
// recordingId since rows copied back by a rebuild get new rowids that are not tied to the
// recording.
void recreateDeleteTriggerById(SqlConnection& connection)
{
    connection.execute(QStringLiteral("CREATE TRIGGER recording_after_delete AFTER DELETE ON recording BEGIN "
                                      "DELETE FROM recording_fts WHERE recordingId = old.id; END"));
}

// FTS5 tables cannot gain a column through ALTER TABLE, so the rows are copied out, the table is
// dropped and created again with result, and the rows are copied back. A failed check throws, and
// the transaction around the migration then brings the old table back.
void migrateV6(SqlConnection& connection)
{
    // A leftover backup table on this connection would make the CREATE below fail.
    connection.execute(QStringLiteral("DROP TABLE IF EXISTS fts_backup"));
    connection.execute(
        QStringLiteral("CREATE TEMP TABLE fts_backup AS SELECT recordingId, llmResult, rawResult FROM recording_fts"));
    const qint64 source = countRows(connection, QStringLiteral("recording_fts"));
    const qint64 backup = countRows(connection, QStringLiteral("fts_backup"));
    // Compared before anything is dropped: with 500 source rows and 499 copied, the step stops
    // while the old table still exists.
    if (backup != source) {
        connection.execute(QStringLiteral("DROP TABLE IF EXISTS fts_backup"));
        throw SqliteError(
            1, QStringLiteral("FTS migration backup count mismatch: source=%1, backup=%2").arg(source).arg(backup));
    }
    // The trigger belongs to recording, so dropping recording_fts would not remove it, and
    // creating it again at the end would fail.
    connection.execute(QStringLiteral("DROP TRIGGER IF EXISTS recording_after_delete"));
    connection.execute(QStringLiteral("DROP TABLE IF EXISTS recording_fts"));
    createFullTextTable(connection, {QStringLiteral("recordingId"), QStringLiteral("llmResult"),
                                     QStringLiteral("rawResult"), QStringLiteral("result")});
    // Older rows have no result, so it starts as a copy of rawResult; nulls become empty strings.
    connection.execute(
        QStringLiteral("INSERT INTO recording_fts(recordingId, llmResult, rawResult, result) SELECT recordingId, "
                       "COALESCE(llmResult, ''), COALESCE(rawResult, ''), COALESCE(rawResult, '') FROM fts_backup"));
    const qint64 restored = countRows(connection, QStringLiteral("recording_fts"));
    if (restored != source)
        throw SqliteError(
            1,
            QStringLiteral("FTS migration restore count mismatch: expected=%1, restored=%2").arg(source).arg(restored));
    connection.execute(QStringLiteral("DROP TABLE IF EXISTS fts_backup"));
    recreateDeleteTriggerById(connection);
}

// Keeps one statistics line per folder, filled once from the existing recordings and then by the
// triggers. No trigger here reacts to a delete, so deleting a recording does not by itself remove
// its line.
void migrateV7(SqlConnection& connection)
{
    connection.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS recording_stat_lines ("
                                      "folderName TEXT PRIMARY KEY, "
                                      "datetime DATETIME NOT NULL, "
                                      "fromFile INTEGER NOT NULL DEFAULT 0, "
                                      "appName TEXT NOT NULL DEFAULT '', "
                                      "modeName TEXT NOT NULL DEFAULT '', "
                                      "wordCount INTEGER NOT NULL DEFAULT 0, "
                                      "llmWordCount INTEGER NOT NULL DEFAULT 0, "
                                      "duration REAL NOT NULL DEFAULT 0, "
                                      "processingTime REAL NOT NULL DEFAULT 0, "
                                      "languageModelProcessingTime REAL NOT NULL DEFAULT 0, "
                                      "updatedAt DATETIME)"));
    connection.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS recording_stat_lines_on_datetime ON recording_stat_lines(datetime)"));
    // Left without kind, which v8 adds to both tables.
    for (const auto& event : {QStringLiteral("INSERT"), QStringLiteral("UPDATE")})
        connection.execute(statLineTrigger(event, false, true));
    // OR REPLACE copes with lines already present, which IF NOT EXISTS above allows for. The
    // statement writes only to recording_stat_lines, so the triggers on recording do not fire.
    connection.execute(QStringLiteral("INSERT OR REPLACE INTO recording_stat_lines (%1) SELECT %2 FROM recording")
                           .arg(statLineColumns(false), statLineValues(QString(), false)));
}

// Each part looks at what the file has and adds only what is missing. recording must gain kind
// first, because the index, the statistics fill and the new triggers read it.
void migrateV8(SqlConnection& connection)
{
    const auto recordingColumns = connection.tableColumns(QStringLiteral("recording"));
    const std::pair<QString, QString> added[] = {
        {QStringLiteral("kind"), QStringLiteral("TEXT NOT NULL DEFAULT 'dictation'")},
        {QStringLiteral("templateName"), QStringLiteral("TEXT NOT NULL DEFAULT ''")},
        {QStringLiteral("templateKey"), QStringLiteral("TEXT NOT NULL DEFAULT ''")},
    };
    for (const auto& [name, definition] : added)
        if (!contains(recordingColumns, name))
            connection.execute(QStringLiteral("ALTER TABLE recording ADD COLUMN %1 %2").arg(name, definition));
    connection.execute(QStringLiteral("DROP INDEX IF EXISTS idx_recording_kind"));
    // With kind as the leading column, the index serves a filter on kind alone as well as one kind
    // in date order.
    connection.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_recording_kind_datetime ON recording(kind, datetime)"));

    const auto ftsColumns = connection.tableColumns(QStringLiteral("recording_fts"));
    std::vector<FullTextColumn> missing;
    // Collected first so that a single rebuild adds them all, instead of copying the full text
    // once per column.
    for (const auto* name : {"title", "privateNotes", "attendees", "speakers"})
        if (!contains(ftsColumns, QString::fromLatin1(name)))
            missing.push_back({QString::fromLatin1(name), QStringLiteral("''")});
    if (!missing.empty())
        DatabaseManager::rebuildFullTextTable(QStringLiteral("fts_backup_v8"), ftsColumns, missing, connection);

    // Lines whose recording still exists take over its kind; a line without a recording keeps the
    // default 'dictation'.
    if (!contains(connection.tableColumns(QStringLiteral("recording_stat_lines")), QStringLiteral("kind"))) {
        connection.execute(QStringLiteral(
            "ALTER TABLE recording_stat_lines ADD COLUMN kind TEXT NOT NULL DEFAULT 'dictation';"
            "UPDATE recording_stat_lines SET kind = COALESCE((SELECT kind FROM recording WHERE "
            "recording.folderName = recording_stat_lines.folderName), 'dictation') WHERE EXISTS (SELECT 1 FROM "
            "recording WHERE recording.folderName = recording_stat_lines.folderName)"));
    }
    // The v7 triggers do not write kind, so every line they replace would fall back to
    // 'dictation'. IF NOT EXISTS would keep those old bodies, hence the drop and the plain create.
    for (const auto& event : {QStringLiteral("INSERT"), QStringLiteral("UPDATE")}) {
        connection.execute(QStringLiteral("DROP TRIGGER IF EXISTS recording_stat_line_") + event.toLower());
        connection.execute(statLineTrigger(event, true, false));
    }
}

// Each full-text row takes the rowid of its recording row, so that a save or
// a delete finds it through the rowid instead of scanning the whole
// full-text table for its recordingId. Full-text rows that belong to no
// recording (left behind by earlier upserts that changed ids) are dropped.
void migrateV9(SqlConnection& connection)
{
    // Fills both the insert list and the select list below, so their order cannot differ. It needs
    // the columns that v8 adds.
    const QString textColumns =
        QStringLiteral("llmResult, rawResult, result, title, privateNotes, attendees, speakers");
    connection.execute(QStringLiteral("DROP TABLE IF EXISTS fts_link_backup"));
    // A recording with rowid 42 gives its text row linkedRowid 42, whatever rowid that text row
    // had. The inner join leaves out text rows without a recording, so the row count may drop and
    // is not compared as in the rebuilds.
    connection.execute(QStringLiteral("CREATE TEMP TABLE fts_link_backup AS SELECT r.rowid AS linkedRowid, "
                                      "f.recordingId AS recordingId, f.llmResult AS llmResult, f.rawResult AS "
                                      "rawResult, f.result AS result, f.title AS title, f.privateNotes AS "
                                      "privateNotes, f.attendees AS attendees, f.speakers AS speakers "
                                      "FROM recording_fts f JOIN recording r ON r.id = f.recordingId"));
    connection.execute(QStringLiteral("DROP TRIGGER IF EXISTS recording_after_delete"));
    connection.execute(QStringLiteral("DELETE FROM recording_fts"));
    // Two text rows with the same recordingId share one linkedRowid; OR REPLACE keeps the one
    // inserted last instead of failing.
    connection.execute(QStringLiteral("INSERT OR REPLACE INTO recording_fts(rowid, recordingId, %1) "
                                      "SELECT linkedRowid, recordingId, %1 FROM fts_link_backup")
                           .arg(textColumns));
    connection.execute(QStringLiteral("DROP TABLE fts_link_backup"));
    // From here on, a text row must be written with the rowid of its recording, or this trigger
    // will not find it.
    connection.execute(QStringLiteral("CREATE TRIGGER recording_after_delete AFTER DELETE ON recording BEGIN "
                                      "DELETE FROM recording_fts WHERE rowid = old.rowid; END"));
}

// Which recordings the organisation statistics upload has delivered, so
// that a partial failure neither loses nor repeats a recording.
void migrateV10(SqlConnection& connection)
{
    // Starts empty, so no recording is marked as uploaded right after the migration. No foreign
    // key or trigger ties a row to recording.
    connection.execute(QStringLiteral("CREATE TABLE recording_stat_uploads ("
                                      "folderName TEXT PRIMARY KEY, "
                                      "uploadedAt DATETIME NOT NULL)"));
}

// A meeting cut off by a crash or a power cut is marked when the next launch
// recovers it, so that its row can say so.
void migrateV11(SqlConnection& connection)
{
    // ALTER TABLE fails on a column that already exists, so the check lets such a file pass.
    // Existing recordings read 0.
    if (!contains(connection.tableColumns(QStringLiteral("recording")), QStringLiteral("endedUnexpectedly")))
        connection.execute(
            QStringLiteral("ALTER TABLE recording ADD COLUMN endedUnexpectedly INTEGER NOT NULL DEFAULT 0"));
}

// Existing recordings get an empty string, so readers need no null case.
void migrateV12(SqlConnection& connection)
{
    if (!contains(connection.tableColumns(QStringLiteral("recording")), QStringLiteral("damagedReason")))
        connection.execute(QStringLiteral("ALTER TABLE recording ADD COLUMN damagedReason TEXT NOT NULL DEFAULT ''"));
}

} // namespace

// Identifiers are recorded in each database file, so renaming one makes its step pending again,
// and new steps belong at the end. The order matters: v8 alters the table v7 creates, and v9
// copies columns v8 adds. v4 has an empty body and changes nothing in the schema.
std::vector<DatabaseMigration> DatabaseManager::standardMigrations()
{
    return {
        {QStringLiteral("v1"), migrateV1},
        {QStringLiteral("v2_add_fts"), migrateV2},
        {QStringLiteral("v3_velmorandine_migrations"), migrateV3},
        {QStringLiteral("v4_pagination_indexs"), [](SqlConnection&) {}},
        {QStringLiteral("v5_add_language_model_key"), migrateV5},
        {QStringLiteral("v6_add_fts_result"), migrateV6},
        {QStringLiteral("v7_recording_stat_lines"), migrateV7},
        {QStringLiteral("v8_meetings"), migrateV8},
        {QStringLiteral("v9_fts_rowid_link"), migrateV9},
        {QStringLiteral("v10_recording_stat_uploads"), migrateV10},
        {QStringLiteral("v11_ended_unexpectedly"), migrateV11},
        {QStringLiteral("v12_damaged_reason"), migrateV12},
    };
}

// Table names, column names and fill expressions become SQL text, so pass identifiers and
// expressions, never data. Rows come back without their old rowids and the delete trigger goes by
// recordingId; a call after v9 would therefore have to restore the rowid link and its trigger.
void DatabaseManager::rebuildFullTextTable(const QString& backupTable, const std::vector<QString>& existingColumns,
                                           const std::vector<FullTextColumn>& newColumns, SqlConnection& connection)
{
    QStringList existing(existingColumns.begin(), existingColumns.end());
    connection.execute(QStringLiteral("DROP TABLE IF EXISTS ") + backupTable);
    connection.execute(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT %2 FROM recording_fts")
                           .arg(backupTable, existing.join(QStringLiteral(", "))));
    const qint64 source = countRows(connection, QStringLiteral("recording_fts"));
    const qint64 backup = countRows(connection, backupTable);
    // Checked while the original table is still in place, so a short copy never replaces it.
    if (backup != source) {
        connection.execute(QStringLiteral("DROP TABLE IF EXISTS ") + backupTable);
        throw SqliteError(
            1, QStringLiteral("FTS rebuild backup count mismatch: source=%1, backup=%2").arg(source).arg(backup));
    }
    connection.execute(QStringLiteral("DROP TRIGGER IF EXISTS recording_after_delete"));
    connection.execute(QStringLiteral("DROP TABLE IF EXISTS recording_fts"));
    // The two lists pair up by position. Existing recordingId and llmResult plus a new title
    // filled with '' give the columns "recordingId, llmResult, title" and the expressions
    // "recordingId, COALESCE(llmResult, ''), ''".
    QStringList all = existing;
    QStringList expressions;
    for (const auto& column : existing)
        expressions << (column == QLatin1String("recordingId") ? column
                                                               : QStringLiteral("COALESCE(%1, '')").arg(column));
    // The fill expression is evaluated on the backup table, so it may name an existing column as
    // well as a constant.
    for (const auto& column : newColumns) {
        all << column.name;
        expressions << column.fillExpression;
    }
    createFullTextTable(connection, all);
    connection.execute(QStringLiteral("    INSERT INTO recording_fts(%1)\n    SELECT %2 FROM %3")
                           .arg(all.join(QStringLiteral(", ")), expressions.join(QStringLiteral(", ")), backupTable));
    const qint64 restored = countRows(connection, QStringLiteral("recording_fts"));
    // Throwing here relies on the caller's transaction to undo the drop.
    if (restored != source)
        throw SqliteError(
            1,
            QStringLiteral("FTS rebuild restore count mismatch: expected=%1, restored=%2").arg(source).arg(restored));
    connection.execute(QStringLiteral("DROP TABLE IF EXISTS ") + backupTable);
    recreateDeleteTriggerById(connection);
}

} // namespace velm
