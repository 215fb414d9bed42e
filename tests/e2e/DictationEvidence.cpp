/*
 * Reads back what a dictation left on disk, so that a test can check it without the application's
 * own code. Two functions walk a folder tree, one for recording folders and one for the database;
 * the path found by the latter can go to the full-text search, which opens a connection for that
 * call alone. They share no state.
 */
#include "DictationEvidence.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace velm::test {

QList<RecordingFolder> findRecordingFolders(const QString& root)
{
    QList<RecordingFolder> folders;
    // QDir::Hidden also lets the walk enter dot folders such as .local; without it recordings
    // below them would be missed. The order of the results is unspecified.
    QDirIterator it(root, {QStringLiteral("meta.json")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        RecordingFolder folder;
        folder.metaJson = it.next();
        folder.path = QFileInfo(folder.metaJson).absolutePath();
        QFile meta(folder.metaJson);
        // An unreadable meta.json still yields an entry, with metaText left empty.
        if (meta.open(QIODevice::ReadOnly))
            folder.metaText = QString::fromUtf8(meta.readAll());
        const QFileInfoList files =
            QDir(folder.path)
                .entryInfoList({QStringLiteral("*.wav"), QStringLiteral("*.ogg"), QStringLiteral("*.opus"),
                                QStringLiteral("*.m4a"), QStringLiteral("*.flac")},
                               QDir::Files);
        for (const QFileInfo& file : files) {
            // The limit holds for every extension: a file of 44 bytes is left out, one of 45 is
            // listed.
            if (file.size() > 44)
                folder.audioFiles.append(file.fileName());
        }
        folders.append(folder);
    }
    return folders;
}

QString findDatabase(const QString& root)
{
    QDirIterator it(root, {QStringLiteral("velmorandine.sqlite")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

QStringList fullTextSearch(const QString& databasePath, const QString& query, QString* error)
{
    QStringList ids;
    sqlite3* database = nullptr;
    // Read-write open without creating: the application keeps the file in
    // WAL mode, whose readers need the shared-memory file.
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &database, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(database));
        // SQLite usually hands out a handle even when opening fails, so it is closed here too,
        // after its message has been copied.
        sqlite3_close(database);
        return ids;
    }
    sqlite3_busy_timeout(database, 2000);
    sqlite3_stmt* statement = nullptr;
    const char* sql = "SELECT recordingId FROM recording_fts WHERE recording_fts MATCH ?1";
    if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) == SQLITE_OK) {
        const QByteArray text = query.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, which goes out of scope before the
        // statement is finalized.
        sqlite3_bind_text(statement, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        int step;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW)
            ids.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
        // Rows read before a failing step are still returned, so only `error` tells a partial
        // result from a full one.
        if (step != SQLITE_DONE && error)
            *error = QString::fromUtf8(sqlite3_errmsg(database));
    } else if (error) {
        *error = QString::fromUtf8(sqlite3_errmsg(database));
    }
    // Finalizing comes first, as sqlite3_close refuses a connection with open statements; after a
    // failed prepare the statement is null and this does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return ids;
}

} // namespace velm::test
