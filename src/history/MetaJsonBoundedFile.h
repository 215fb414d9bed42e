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
};

} // namespace velm
