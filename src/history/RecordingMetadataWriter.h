#pragma once

#include "history/MetaJsonBounded.h"
#include "history/RecordingMetadata.h"

#include <QHash>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace velm {

/// Every read-change-write of a recording's meta.json goes through here,
/// one at a time per recording folder across the whole process, so that the
/// recording session and the history never lose each other's updates. Files
/// are replaced atomically (temporary file, fsync, rename); a folder that is
/// gone is never created again. Any thread; blocking.
class RecordingMetadataWriter {
public:
    static constexpr auto kFileName = "meta.json";
    /// Domain of the refusal of a record larger than read() accepts (code EFBIG).
    static constexpr auto kErrorDomain = "RecordingMetadataWriter";
    using FileWriter = std::function<void(const QString& path, const QByteArray& data)>;

    /// `fileWriter` replaces a file whole; tests inject failures through it.
    explicit RecordingMetadataWriter(FileWriter fileWriter = {}, MetaJsonBudget budget = {});

    /// Reads a folder's meta.json, bounded past `budget`; throws when it is
    /// missing or unreadable.
    static RecordingMetadata read(const QString& folderPath, const MetaJsonBudget& budget = {});
    /// Why a folder's meta.json cannot be read, for the user: missing, empty,
    /// past the size read() accepts, or `error` (the reader's own).
    static QString damageOf(const QString& folderPath, const QString& error);
    /// The record that stands for a meeting whose meta.json cannot be read:
    /// its kind, its date (from the folder's name) and the damage.
    static RecordingMetadata damagedMeetingRecord(const QString& folderPath, const QString& reason);
    /// Writes the whole record; throws when the folder is gone, the record
    /// is larger than read() accepts (FileSizeLimit::recordingMetadata) or the
    /// write failed. A record read bounded is never written whole: its
    /// changed members are put into the file in place, every other byte
    /// kept, and a change to a bounded list is refused.
    void write(const QString& folderPath, const RecordingMetadata& metadata) const;
    /// Under the folder's lock: `decide` is given meta.json's bytes as they
    /// stand (none when there is no file; read bounded, a link or FIFO
    /// refused) and returns the record to write, or none to leave the file.
    /// Returns whether it wrote; throws as write() and when meta.json is
    /// there but cannot be read.
    using Decision = std::function<std::optional<RecordingMetadata>(const std::optional<QByteArray>& current)>;
    bool writeIfStill(const QString& folderPath, const Decision& decide) const;
    /// Reads, applies `change`, writes; returns the record as written. While
    /// an owner holds the folder, the change goes to it instead.
    RecordingMetadata update(const QString& folderPath, const std::function<void(RecordingMetadata&)>& change) const;

    /// The one writer of a folder's record while it lives (its recording
    /// session): it keeps the record in memory and writes it whole, so a
    /// change made beside it would be overwritten by its next write.
    class Owner {
    public:
        virtual ~Owner() = default;
        /// Applies the change to the record and writes it; throws as update()
        /// does. None: the owner is gone, the file is the record again.
        virtual std::optional<RecordingMetadata> applyChange(const std::function<void(RecordingMetadata&)>& change) = 0;
    };
    /// Held weakly: an owner that is gone gives the folder back to the file.
    void setOwner(const QString& folderPath, std::weak_ptr<Owner> owner) const;
    /// An owner holds the folder now: a change the disk refused stays in its
    /// record and goes to disk with its next write.
    bool isOwned(const QString& folderPath) const;
    /// Removes the folder with the files the application made, once no write
    /// of it is running (a link in its place loses only the link).
    bool removeRecording(const QString& folderPath) const;
    /// Runs `work` while no write or removal of the folder runs, so that
    /// files written beside meta.json never race the folder's removal.
    void withFolderLocked(const QString& folderPath, const std::function<void()>& work) const;

private:
    void writeLocked(const QString& folderPath, const RecordingMetadata& metadata) const;

    FileWriter m_fileWriter;
    /// With the writer of its own, a bounded record's edit copies the
    /// file's unchanged ranges instead of holding the file.
    bool m_writesInPlace = true;
    MetaJsonBudget m_budget;
    mutable std::mutex m_ownersGuard;
    mutable QHash<QString, std::weak_ptr<Owner>> m_owners;
};

} // namespace velm
