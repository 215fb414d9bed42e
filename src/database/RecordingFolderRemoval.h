#pragma once

#include <QString>
#include <QStringList>

namespace velm {

/// What removing a recording folder did.
struct RecordingFolderRemoval {
    bool removed = false;  ///< the folder (or the link in its place) is gone
    QStringList keptNames; ///< entries left in place: the application did not make them
    QString error;         ///< why removing failed, when it did
};

/// True for the names the application writes into a recording folder: its
/// meta.json, its audio files and the temporary files their writers leave
/// beside them while replacing one.
bool isRecordingFolderFile(const QString& name);

/// Removes a recording folder, and only what the application put there. A
/// folder that is a symbolic link loses the link, never what it points to;
/// inside a real folder a link is removed itself, and an entry the
/// application did not make stays, with the folder around it. Any thread;
/// blocking.
RecordingFolderRemoval removeRecordingFolder(const QString& path);

} // namespace velm
