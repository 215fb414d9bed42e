#pragma once

#include "history/MetaJsonBounded.h"

#include <QString>

namespace velm {

/// A meta.json on disk read bounded: the layout found when it is read is
/// kept with the file's identity, so that reading it again and putting an
/// edit into it need no new scan while the file is unchanged (a file
/// changed meanwhile, in place or renamed over, is scanned again). An edit
/// copies the unchanged ranges of the file, by the kernel where it can,
/// into a file that replaces it atomically. Any thread; blocking.
class MetaJsonBoundedFile {
public:
    /// The record of the meta.json at `path`, as MetaJsonBounded reads it;
    /// throws a file read error or as MetaJsonBounded::read.
    static RecordingMetadata read(const QString& path, const MetaJsonBudget& budget);
    /// Puts the changed members of the bounded `metadata` into the file at
    /// `path`, every other byte kept. Throws as MetaJsonBounded::edits or a
    /// file error, the file left as it was.
    static void write(const QString& path, const RecordingMetadata& metadata, const MetaJsonBudget& budget);
    /// Puts the members of `metadata`, a record read whole, that differ from
    /// the record read into the file at `path`, when it is the file that was
    /// read: the file then holds the value a whole write gives, every byte
    /// of its unchanged lists kept. False, the file untouched, when it cannot
    /// (unknown or changed since read, or larger than `largestFile` after):
    /// the record is to be written whole. Throws as toJson or a file error.
    static bool writeChanges(const QString& path, const RecordingMetadata& metadata, qint64 largestFile);
};

} // namespace velm
