#pragma once

#include "history/MetaJsonLayout.h"
#include "history/RecordingMetadata.h"
#include "util/FileSplice.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace velm {

/// The layouts of meta.json files read bounded, each kept with the identity
/// of the file it was found in and what decided the elements kept, so that
/// reading the record again or putting an edit into it needs no new scan
/// while the file is unchanged. Only the member spans and key texts are
/// kept, and the record a read made of them. Any thread.
class MetaJsonLayoutCache {
public:
    /// What decided the elements kept of each list.
    struct Keep {
        qint64 segments = 0;
        qint64 speakers = 0;
        qint64 attendees = 0;
        qint64 bytes = 0;
        bool operator==(const Keep&) const = default;
    };

    static MetaJsonLayoutCache& shared();

    /// `layout` found in the file at `path` of `identity`; its key texts are
    /// to be set, its value texts are dropped. `record`: what a read of it
    /// by `keep` gives. `readWhole`: the file is read whole, its layout only
    /// to put an edit in place (a read of it needs the record).
    void store(const QString& path, const FileIdentity& identity, const Keep& keep, MetaJsonLayout layout,
               std::shared_ptr<const RecordingMetadata> record = {}, bool readWhole = false);
    struct Found {
        MetaJsonLayout layout;
        Keep keep;
        std::shared_ptr<const RecordingMetadata> record;
        bool readWhole = false;
    };
    /// The layout of the file at `path` when it has `identity` (and was kept
    /// by `keep`, when given); the caller checks it against the bytes.
    std::optional<Found> find(const QString& path, const FileIdentity& identity,
                              const std::optional<Keep>& keep = std::nullopt) const;
    void forget(const QString& path);

private:
    struct Entry {
        QString path;
        FileIdentity identity;
        Keep keep;
        MetaJsonLayout layout;
        std::shared_ptr<const RecordingMetadata> record;
        bool readWhole = false;
    };
    /// A few meetings are open at once; the oldest is dropped.
    static constexpr std::size_t kEntries = 8;
    /// The files' size of the records read whole that are kept.
    static constexpr qint64 kWholeRecordBytes = qint64(128) << 20;
    mutable std::mutex m_guard;
    std::vector<Entry> m_entries;
};

} // namespace velm
