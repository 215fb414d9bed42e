/*
 * Serialises reads, changes, writes and removals of each folder's meta.json. Every public method
 * that touches the disk for a change takes the folder's lock from one process-wide table, and
 * those that write end in writeLocked(), which chooses between patching the file and replacing it.
 * update() first offers the change to a live owner and turns to the file when there is none.
 * Owners are kept per writer object, under a separate mutex that is not held while files are read
 * or written.
 */
#include "history/RecordingMetadataWriter.h"

#include "database/RecordingFolderRemoval.h"
#include "history/MetaJsonBoundedFile.h"
#include "history/MetaJsonLayoutCache.h"
#include "util/FileUtilities.h"
#include "util/FreedMemory.h"
#include "util/Logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTimeZone>

#include <cerrno>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace velm {

namespace {

// A file whose text costs several times its size to build.
constexpr qsizetype kLargeFileBytes = qsizetype(256) << 10;

/// One lock per recording folder, shared by every writer of the process.
std::shared_ptr<std::mutex> folderLock(const QString& folderPath)
{
    // `guard` protects the table, not the folders, and is held just for the lookup. Finding and
    // creating happen under it together, so two threads asking for a new folder get the same
    // mutex.
    static std::mutex guard;
    // Weak entries let a folder's mutex die with its last user. An expired entry is replaced at
    // the next request, and callers have to keep the returned pointer for as long as they hold the
    // lock.
    static QHash<QString, std::weak_ptr<std::mutex>> locks;
    const QString key = QFileInfo(folderPath).absoluteFilePath();
    std::lock_guard lock(guard);
    if (auto existing = locks.value(key).lock())
        return existing;
    auto created = std::make_shared<std::mutex>();
    locks.insert(key, created);
    return created;
}

QString metaPath(const QString& folderPath)
{
    return QDir(folderPath).filePath(QLatin1String(RecordingMetadataWriter::kFileName));
}

} // namespace

RecordingMetadataWriter::RecordingMetadataWriter(FileWriter fileWriter, MetaJsonBudget budget)
    // Copied, not moved: whether one was given is read after.
    : m_fileWriter(fileWriter ? fileWriter : FileWriter(writePrivateFileAtomically)), m_writesInPlace(!fileWriter),
      m_budget(budget)
{
}

// Takes no folder lock. A read() followed by a separate write() can overwrite a change made in
// between; update() does both under one lock.
RecordingMetadata RecordingMetadataWriter::read(const QString& folderPath, const MetaJsonBudget& budget)
{
    return MetaJsonBoundedFile::read(metaPath(folderPath), budget);
}

// Looks at the disk at the time of the call, not at the moment the read failed. The `error` text
// is used only when the file exists and is not an empty regular file.
QString RecordingMetadataWriter::damageOf(const QString& folderPath, const QString& error)
{
    const QFileInfo info(metaPath(folderPath));
    if (!info.exists())
        return QCoreApplication::translate("RecordingMetadataWriter", "its meta.json was missing");
    if (info.isFile() && info.size() == 0)
        return QCoreApplication::translate("RecordingMetadataWriter", "its meta.json was empty");
    return QCoreApplication::translate("RecordingMetadataWriter", "its meta.json could not be read (%1)").arg(error);
}

RecordingMetadata RecordingMetadataWriter::damagedMeetingRecord(const QString& folderPath, const QString& reason)
{
    RecordingMetadata record;
    record.kind = RecordingKind::meeting;
    bool named = false;
    // The folder's name is taken as seconds since 1970 in UTC: "1700000000" gives
    // 2023-11-14T22:13:20. A name that is no whole number falls back to the folder's modification
    // time.
    const qint64 seconds = QFileInfo(folderPath).fileName().toLongLong(&named);
    record.datetime = formatRecordingDate(named ? QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc())
                                                : QFileInfo(folderPath).lastModified().toUTC());
    record.endedUnexpectedly = true;
    record.damagedReason = reason;
    return record;
}

// The caller must hold the folder's lock. Checks come before the file is replaced, so a refused
// record leaves the old meta.json in place.
void RecordingMetadataWriter::writeLocked(const QString& folderPath, const RecordingMetadata& metadata) const
{
    if (metadata.isReadBounded()) {
        if (!QFileInfo(folderPath).isDir())
            throw fileWriteError(metaPath(folderPath), ENOENT);
        // The size on disk is tested, not the record's, as a bounded record does not hold all of
        // the file. Shifting by 20 turns bytes into the MB shown: 64 << 20 reads as 64.
        if (QFileInfo(metaPath(folderPath)).size() > m_budget.fileBytes)
            throw DomainError(QLatin1String(kErrorDomain), EFBIG,
                              QCoreApplication::translate("RecordingMetadataWriter",
                                                          "This meeting's details are larger than %1 MB, too large "
                                                          "to be changed here; they are kept as they are.")
                                  .arg(m_budget.fileBytes >> 20));
        if (m_writesInPlace) {
            MetaJsonBoundedFile::write(metaPath(folderPath), metadata, m_budget);
            return;
        }
        // With an injected writer the patched file is built in memory and passed on whole, so that
        // writer sees bounded edits too. Nothing is written when the patch changes no byte.
        MetaJsonLayoutCache::shared().forget(metaPath(folderPath));
        const QByteArray current = readFileContents(metaPath(folderPath), m_budget.fileBytes);
        const QByteArray patched = MetaJsonBounded::patched(current, metadata);
        if (patched != current)
            m_fileWriter(metaPath(folderPath), patched);
        return;
    }
    // A large file read whole takes only its changed members when it is the
    // file read; written whole otherwise.
    if (m_writesInPlace && QFileInfo(folderPath).isDir() &&
        MetaJsonBoundedFile::writeChanges(metaPath(folderPath), metadata, FileSizeLimit::recordingMetadata))
        return;
    // Throws for a non-finite number, before anything on disk or in the layout cache is touched.
    const QByteArray data = metadata.toJson();
    // Never a file the reader would refuse: the one on disk stays instead.
    if (data.size() > FileSizeLimit::recordingMetadata)
        throw DomainError(QLatin1String(kErrorDomain), EFBIG,
                          QCoreApplication::translate("RecordingMetadataWriter",
                                                      "The recording's details would be larger than %1 MB, more "
                                                      "than can be read back; the last saved version is kept.")
                              .arg(FileSizeLimit::recordingMetadata >> 20));
    // A recording discarded meanwhile stays discarded.
    if (!QFileInfo(folderPath).isDir())
        throw fileWriteError(metaPath(folderPath), ENOENT);
    MetaJsonLayoutCache::shared().forget(metaPath(folderPath));
    // Building a large file's text took blocks of several times its size,
    // free now: handed back before the file is in place, so that a save
    // of a long note does not leave its peak behind.
    if (data.size() >= kLargeFileBytes)
        FreedMemory::returnToSystemHere();
    m_fileWriter(metaPath(folderPath), data);
}

void RecordingMetadataWriter::write(const QString& folderPath, const RecordingMetadata& metadata) const
{
    // `lock` has to be declared before `guard`: locals are destroyed in reverse, so the mutex is
    // unlocked before the pointer that may free it goes.
    const auto lock = folderLock(folderPath);
    std::lock_guard guard(*lock);
    writeLocked(folderPath, metadata);
}

// A second owner replaces the first, and an expired pointer clears the entry. update() finds just
// the owners set on this same writer object, unlike the folder locks, which all writers share.
void RecordingMetadataWriter::setOwner(const QString& folderPath, std::weak_ptr<Owner> owner) const
{
    const QString key = QFileInfo(folderPath).absoluteFilePath();
    std::lock_guard guard(m_ownersGuard);
    if (owner.expired())
        m_owners.remove(key);
    else
        m_owners.insert(key, std::move(owner));
}

bool RecordingMetadataWriter::isOwned(const QString& folderPath) const
{
    std::lock_guard guard(m_ownersGuard);
    return !m_owners.value(QFileInfo(folderPath).absoluteFilePath()).expired();
}

RecordingMetadata RecordingMetadataWriter::update(const QString& folderPath,
                                                  const std::function<void(RecordingMetadata&)>& change) const
{
    std::shared_ptr<Owner> owner;
    {
        // The strong pointer keeps the owner alive through applyChange(). The guard ends with this
        // block, so the owner may call setOwner() or isOwned() from there without deadlock.
        std::lock_guard guard(m_ownersGuard);
        owner = m_owners.value(QFileInfo(folderPath).absoluteFilePath()).lock();
    }
    // Outside the folder's lock: the owner writes under it itself.
    if (owner) {
        // No result means the owner no longer speaks for the folder, and the change is then
        // applied to the file below. An exception from the owner passes to the caller without that
        // second attempt.
        if (auto applied = owner->applyChange(change))
            return std::move(*applied);
    }
    const auto lock = folderLock(folderPath);
    std::lock_guard guard(*lock);
    RecordingMetadata metadata = read(folderPath, m_budget);
    // Runs under the folder's lock, which is not recursive: `change` must not call back into a
    // method that locks the same folder. If it throws, nothing is written.
    change(metadata);
    writeLocked(folderPath, metadata);
    return metadata;
}

// Waits for a running write to finish. A write that was waiting in turn finds the folder gone and
// throws ENOENT instead of creating it again. Failure is logged and returned, not thrown.
bool RecordingMetadataWriter::removeRecording(const QString& folderPath) const
{
    const auto lock = folderLock(folderPath);
    std::lock_guard guard(*lock);
    const RecordingFolderRemoval removal = removeRecordingFolder(folderPath);
    if (!removal.removed)
        logErrorMessage("Could not remove recording folder", QFileInfo(folderPath).fileName() + ":", removal.error);
    return removal.removed;
}

bool RecordingMetadataWriter::writeIfStill(const QString& folderPath, const Decision& decide) const
{
    const auto lock = folderLock(folderPath);
    std::lock_guard guard(*lock);
    const QString path = metaPath(folderPath);
    std::optional<QByteArray> current;
    struct stat status {};
    // lstat() does not follow links, so a symbolic link fails the regular-file test even when it
    // points to a regular file. Testing before opening also keeps a FIFO from blocking the read.
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0) {
        if (!S_ISREG(status.st_mode))
            throw fileReadError(path, EINVAL);
        current = readFileContents(path, FileSizeLimit::recordingMetadata);
    } else if (errno != ENOENT) {
        // Only a missing path counts as "no file". Any other error, such as denied access, is
        // thrown so that `decide` does not take an unreadable record for an absent one. A missing
        // folder also gives ENOENT here; writeLocked() then refuses the write.
        throw fileReadError(path, errno);
    }
    // Decided under the same lock as the write, so no other writer of this process can change the
    // file in between.
    const std::optional<RecordingMetadata> record = decide(current);
    if (!record)
        return false;
    writeLocked(folderPath, *record);
    return true;
}

// `work` must not call write(), update(), writeIfStill() or removeRecording() for the same folder,
// since each would lock the same mutex again. The lock is released if `work` throws.
void RecordingMetadataWriter::withFolderLocked(const QString& folderPath, const std::function<void()>& work) const
{
    const auto lock = folderLock(folderPath);
    std::lock_guard guard(*lock);
    work();
}

} // namespace velm
