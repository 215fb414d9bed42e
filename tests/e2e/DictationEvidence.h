#pragma once

#include <QString>
#include <QStringList>

namespace velm::test {

/// What a finished dictation leaves on disk under a desktop's folders.
struct RecordingFolder {
    QString path;
    QString metaJson;       ///< Its meta.json.
    QStringList audioFiles; ///< Non-empty audio files beside it.
    QString metaText;       ///< meta.json as text.
};

/// Every recording folder (a folder holding a meta.json) under `root`.
QList<RecordingFolder> findRecordingFolders(const QString& root);

/// The first database file named velmorandine.sqlite under `root`, or empty.
QString findDatabase(const QString& root);

/// Recording ids whose full-text columns match `query` (an FTS5 expression),
/// read with the SQLite C API on the application's own file. `error` gets
/// what failed, if anything.
QStringList fullTextSearch(const QString& databasePath, const QString& query, QString* error = nullptr);

} // namespace velm::test
