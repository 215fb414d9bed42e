// The put-back of what a full disk refused of meetings (MeetingWriteSpill).
//
// What a root (<cache>/held-meetings, <runtime folder>/held-meetings) may
// hold and what is done with each; "kept aside" renames the copy's folder
// <id>.kept-<n>, holding what did not go back under its own name, and tells
// the user where it is.
//
// | found                                                   | done                                            |
// |---------------------------------------------------------|-------------------------------------------------|
// | the root a link, not a folder, another user's, or       | nothing in it read, followed or removed; told   |
// |   writable by group or others                           |                                                 |
// | an entry a link, a file, a FIFO, another user's, or not | left as it is, never followed; logged           |
// |   named by a plain meeting id (<id>.kept-<n> included)  |                                                 |
// | held.json a link, FIFO, not a regular file, another     | the copy kept aside, told: its note is damaged  |
// |   user's, over kLedgerMaxBytes, or no ledger            |   (never removed)                               |
// | held.json naming another folder than <recordings>/<id>  | nothing written anywhere; kept aside, told      |
// | the recordings folder cannot be opened                  | the copy stays, tried again                     |
// | the meeting's folder gone (the meeting was deleted)     | the copy removed                                |
// | the meeting's folder a link, not a folder, another's    | kept aside, told                                |
// | meta.json copy a link, FIFO, another user's, damaged    | kept aside, told: damaged                       |
// | meta.json copy over the record reader's 64 MB           | kept aside, told: too large                     |
// | meta.json copy of another meeting ({}, another kind or  | kept aside, told; the record left as it is      |
// |   start than the record on disk)                        |                                                 |
// | meta.json on disk unchanged since the copy was made     | replaced by the copy, byte for byte             |
// | meta.json changed since, not in the members held        | the held members merged into it                 |
// |   ... and the merged record past the reader's 64 MB     | the record left as it is; kept aside, told      |
// | meta.json changed since in a member held too (an older  | the record left as it is; kept aside, told      |
// |   copy), or it cannot be read                           |                                                 |
// | audio.part whose pages continue output.ogg ("OggS",     | those pages appended; a page cut off at its end |
// |   CRC, serial, sequence)                                |   (a crash while copying) is left out           |
// | audio.part that does not continue it (garbage, another  | nothing appended; kept aside, told              |
// |   stream, a huge sparse file)                           |                                                 |
// | a write the disk refuses as full                        | the copy stays, tried again while the program   |
// |                                                         |   runs; told the disk is still full             |
// | a write refused for another reason                      | the copy stays, tried again; told that reason   |
//
// Files are opened without following links and without blocking (a FIFO
// opens at once and is refused by its type); every read is bounded. What
// goes into a meeting's folder goes through the descriptor of the folder
// checked, never by its path again.
#include "history/MeetingWriteSpill.h"

#include "audio/OggPageChain.h"
#include "audio/RecordingAudioFormat.h"
#include "history/MeetingWriteSpillLedger.h"
#include "history/MetaJsonLayoutCache.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingSession.h"
#include "util/Error.h"
#include "util/FileUtilities.h"
#include "util/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velm {

using namespace spill;

namespace {

constexpr qint64 kOpusGranuleRate = 48000;
/// Less than this missing is the stream's own rounding (its last frame, its pre-skip).
constexpr double kLossTolerance = 1.0;
constexpr qint64 kAppendChunkBytes = qint64(1) << 20;

QString spillText(const char* text)
{
    return QCoreApplication::translate("MeetingWriteSpill", text);
}

class HeldDescriptor {
public:
    explicit HeldDescriptor(int fd = -1) : m_fd(fd) {}
    ~HeldDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HeldDescriptor(HeldDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    HeldDescriptor& operator=(HeldDescriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

QByteArray nativeName(const QString& name)
{
    return QFile::encodeName(name);
}

/// Why a folder of this status is not a private one of this user's.
QString folderProblem(const struct stat& status)
{
    if (!S_ISDIR(status.st_mode))
        return spillText("it is not a folder");
    if (status.st_uid != ::geteuid())
        return spillText("it belongs to another user");
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return spillText("other users can write in it");
    return {};
}

/// Opens a folder in `at` without following a link; its status in `status`.
HeldDescriptor openFolder(int at, const QString& name, struct stat& status, QString* problem)
{
    HeldDescriptor fd(::openat(at, nativeName(name).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        const int error = errno;
        if (problem)
            *problem = error == ELOOP     ? spillText("it is a link")
                       : error == ENOTDIR ? spillText("it is not a folder")
                                          : QString::fromLocal8Bit(std::strerror(error));
        errno = error;
        return fd;
    }
    if (::fstat(fd.get(), &status) != 0) {
        if (problem)
            *problem = QString::fromLocal8Bit(std::strerror(errno));
        return HeldDescriptor();
    }
    return fd;
}

enum class HeldRefusal { none, missing, notOurs, tooLarge, unreadable };

/// A regular file of this user's in `folder`, opened without following a
/// link or blocking on a FIFO; its size in `size`.
HeldDescriptor openHeldFile(int folder, const char* name, int flags, qint64& size, HeldRefusal& refusal)
{
    refusal = HeldRefusal::none;
    HeldDescriptor fd(::openat(folder, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) {
        refusal = errno == ENOENT  ? HeldRefusal::missing
                  : errno == ELOOP ? HeldRefusal::notOurs
                                   : HeldRefusal::unreadable;
        return fd;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        refusal = HeldRefusal::unreadable;
        return HeldDescriptor();
    }
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        refusal = HeldRefusal::notOurs;
        return HeldDescriptor();
    }
    size = qint64(status.st_size);
    return fd;
}

std::optional<QByteArray> readHeldFile(int folder, const char* name, qint64 maxBytes, HeldRefusal& refusal)
{
    qint64 size = 0;
    const HeldDescriptor fd = openHeldFile(folder, name, O_RDONLY, size, refusal);
    if (!fd.valid())
        return std::nullopt;
    if (size > maxBytes) {
        refusal = HeldRefusal::tooLarge;
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            refusal = HeldRefusal::unreadable;
            return std::nullopt;
        }
        if (count == 0)
            return bytes;
        if (bytes.size() + count > maxBytes) {
            refusal = HeldRefusal::tooLarge;
            return std::nullopt;
        }
        bytes.append(buffer, count);
    }
}

bool readAt(int fd, QByteArray& into, qint64 at, qint64 count)
{
    const qsizetype start = into.size();
    into.resize(start + qsizetype(count));
    qint64 got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, into.data() + start + got, std::size_t(count - got), off_t(at + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    into.resize(start + qsizetype(got));
    return got == count;
}

bool isOutOfSpace(const std::exception& error)
{
    const auto* refusal = dynamic_cast<const Error*>(&error);
    if (!refusal)
        return false;
    if (refusal->domain() == kCocoaErrorDomain)
        return refusal->code() == FileErrorCode::writeOutOfSpace;
    return refusal->code() == ENOSPC || refusal->code() == EDQUOT;
}

/// The files a copy's folder holds are removed, then the folder; nothing
/// is followed, and a folder inside it stays (then so does the copy's).
void removeCopy(int root, const QString& name)
{
    struct stat status {};
    HeldDescriptor folder = openFolder(root, name, status, nullptr);
    if (!folder.valid())
        return;
    if (DIR* listing = ::fdopendir(::dup(folder.get()))) {
        while (const dirent* entry = ::readdir(listing)) {
            struct stat item {};
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0 ||
                ::fstatat(folder.get(), entry->d_name, &item, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            // A folder goes only when empty.
            ::unlinkat(folder.get(), entry->d_name, S_ISDIR(item.st_mode) ? AT_REMOVEDIR : 0);
        }
        ::closedir(listing);
    }
    ::unlinkat(root, nativeName(name).constData(), AT_REMOVEDIR);
}

/// `<name>.kept-<n>`, never over another; empty when it could not be renamed.
QString keepAside(int root, const QString& name)
{
    for (int n = 1; n < 1000; ++n) {
        const QString aside = QStringLiteral("%1.kept-%2").arg(name).arg(n);
        if (::renameat2(root, nativeName(name).constData(), root, nativeName(aside).constData(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

enum class HeldAudio { notHeld, putBack, lost, keptAside, held };

struct Appended {
    HeldAudio audio = HeldAudio::putBack;
    int writeError = 0;
};

/// Appends the pages of the copy (`copy`, its first byte at `base` in the
/// stream) that continue output.ogg (`target`); the file is cut back to
/// its size when a write fails.
Appended appendContinuingPages(int copy, qint64 copySize, qint64 base, int target)
{
    struct stat status {};
    if (::fstat(target, &status) != 0)
        return {HeldAudio::held, errno};
    const qint64 onDisk = qint64(status.st_size);
    if (onDisk < base || onDisk - base > copySize)
        return {HeldAudio::keptAside};
    if (onDisk - base == copySize)
        return {HeldAudio::putBack}; // all of it reached the file
    const OggPageChain::Tail tail = OggPageChain::tailOf(target, onDisk);
    // The bytes after the last whole page are the start of the next one.
    qint64 pageStart = tail.last ? tail.last->end() : 0;
    if (onDisk - pageStart > OggPageChain::kMaxPageBytes)
        return {HeldAudio::keptAside};
    QByteArray pending;
    if (!readAt(target, pending, pageStart, onDisk - pageStart))
        return {HeldAudio::held, EIO};
    qint64 copyAt = onDisk - base;
    std::optional<OggPageChain::Page> previous = tail.last;
    QByteArray out;
    qint64 outAt = onDisk;
    int pages = 0;
    bool damaged = false;
    const auto flush = [&]() -> int {
        if (out.isEmpty())
            return 0;
        for (qint64 put = 0; put < out.size();) {
            const ssize_t n =
                ::pwrite(target, out.constData() + put, std::size_t(out.size() - put), off_t(outAt + put));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n < 0 ? errno : EIO;
            put += n;
        }
        outAt += out.size();
        out.clear();
        return 0;
    };
    for (;;) {
        qint64 needed = 0;
        std::optional<OggPageChain::Page> page = OggPageChain::parse(pending, &needed);
        if (!page && needed > pending.size()) {
            const qint64 more =
                std::min(std::max(needed - qint64(pending.size()), qint64(64 * 1024)), copySize - copyAt);
            if (more <= 0)
                break; // a page cut off at the copy's end
            if (!readAt(copy, pending, copyAt, more))
                return {HeldAudio::held, EIO};
            copyAt += more;
            continue;
        }
        if (!page) {
            damaged = !pending.isEmpty();
            break;
        }
        if (!OggPageChain::continues(previous, *page)) {
            damaged = true;
            break;
        }
        const qint64 skip = std::max<qint64>(0, onDisk - pageStart);
        out.append(pending.constData() + skip, qsizetype(page->length - skip));
        pending.remove(0, qsizetype(page->length));
        pageStart += page->length;
        previous = page;
        ++pages;
        if (out.size() >= kAppendChunkBytes)
            if (const int error = flush()) {
                ::ftruncate(target, off_t(onDisk));
                return {HeldAudio::held, error};
            }
    }
    int error = flush();
    if (!error && outAt > onDisk && ::fsync(target) != 0)
        error = errno;
    if (error) {
        // A half-written end would not be one stream any more.
        ::ftruncate(target, off_t(onDisk));
        return {HeldAudio::held, error};
    }
    if (damaged)
        return {HeldAudio::keptAside};
    return {pages > 0 || pending.isEmpty() ? HeldAudio::putBack : HeldAudio::keptAside};
}

double secondsIn(int target)
{
    struct stat status {};
    if (::fstat(target, &status) != 0)
        return 0;
    const qint64 granule = OggPageChain::tailOf(target, qint64(status.st_size)).granule;
    return granule > 0 ? double(granule) / double(kOpusGranuleRate) : 0;
}

enum class HeldRecord { notHeld, putBack, lost, keptAside, held };

/// What became of one copy; none when there is nothing to say (the meeting was deleted).
std::optional<MeetingWriteSpill::Restored> restoreCopy(int root, const QString& rootPath, const QString& name,
                                                       const QString& recordingsFolder,
                                                       const RecordingMetadataWriter& writer,
                                                       const MeetingWriteSpill::FolderFileWriter& files)
{
    MeetingWriteSpill::Restored restored;
    restored.folderPath = QDir::cleanPath(QDir(recordingsFolder).filePath(name));
    restored.copyPath = QDir(rootPath).filePath(name);
    struct stat status {};
    const HeldDescriptor copy = openFolder(root, name, status, nullptr);
    if (!copy.valid())
        return std::nullopt;
    HeldRecord record = HeldRecord::notHeld;
    HeldAudio audio = HeldAudio::notHeld;
    QStringList problems;
    const auto keepAll = [&](const QString& why) {
        record = HeldRecord::keptAside;
        audio = HeldAudio::keptAside;
        problems << why;
    };

    HeldRefusal refusal = HeldRefusal::none;
    const std::optional<QByteArray> ledgerBytes =
        readHeldFile(copy.get(), MeetingWriteSpill::kLedgerFileName, MeetingWriteSpill::kLedgerMaxBytes, refusal);
    const QJsonObject ledger = ledgerBytes ? QJsonDocument::fromJson(*ledgerBytes).object() : QJsonObject();
    HeldDescriptor recordings;
    HeldDescriptor meeting;
    if (ledger.isEmpty() || !ledger.value(kFolderKey).isString()) {
        keepAll(spillText("its note of what was held is damaged"));
    } else if (QDir::cleanPath(ledger.value(kFolderKey).toString()) != restored.folderPath ||
               (ledger.contains(kMeetingKey) && ledger.value(kMeetingKey).toString() != name)) {
        keepAll(spillText("it names another folder than its meeting's"));
    } else {
        recordings =
            HeldDescriptor(::open(nativeName(recordingsFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!recordings.valid()) {
            restored.stillHeld = true;
            restored.problem = spillText("the recordings folder cannot be opened");
            return restored;
        }
        QString problem;
        meeting = openFolder(recordings.get(), name, status, &problem);
        if (!meeting.valid() && errno == ENOENT) {
            // The meeting was deleted meanwhile: nothing to put back.
            removeCopy(root, name);
            return std::nullopt;
        }
        // Its mode is the user's umask's: only its owner is checked.
        if (meeting.valid() && status.st_uid != ::geteuid())
            problem = spillText("it belongs to another user");
        if (!meeting.valid() || !problem.isEmpty())
            keepAll(spillText("its meeting's folder cannot be used (%1)").arg(problem));
    }

    if (record == HeldRecord::notHeld && ledger.value(kRecordHeldKey).toBool()) {
        // Read through the descriptor it is then copied from, so that what
        // goes back is the copy that was checked, byte for byte: read back
        // and written again, a copy could grow past what can be read.
        qint64 heldSize = 0;
        HeldDescriptor heldFile;
        std::optional<QByteArray> bytes;
        if (ledger.value(kRecordCopiedKey).toBool()) {
            heldFile = openHeldFile(copy.get(), MeetingWriteSpill::kRecordFileName, O_RDONLY, heldSize, refusal);
            if (heldFile.valid() && heldSize > FileSizeLimit::recordingMetadata) {
                refusal = HeldRefusal::tooLarge;
            } else if (heldFile.valid()) {
                bytes.emplace();
                if (!readAt(heldFile.get(), *bytes, 0, heldSize)) {
                    bytes.reset();
                    refusal = HeldRefusal::unreadable;
                }
            }
        }
        std::optional<RecordingKind> heldKind;
        QString heldDatetime;
        bool readable = false;
        if (bytes) {
            try {
                const RecordingMetadata held = RecordingMetadata::fromJson(*bytes);
                readable = true;
                heldKind = held.kind;
                heldDatetime = held.datetime;
            } catch (const std::exception&) {
            }
        }
        if (!ledger.value(kRecordCopiedKey).toBool() || (!bytes && refusal == HeldRefusal::missing)) {
            record = HeldRecord::lost;
            restored.recordLost = true;
        } else if (!bytes && refusal == HeldRefusal::tooLarge) {
            record = HeldRecord::keptAside;
            problems << spillText("its copy is larger than can be read");
        } else if (!readable) {
            record = HeldRecord::keptAside;
            problems << spillText("its copy is damaged");
        } else if (heldKind != RecordingKind::meeting) {
            record = HeldRecord::keptAside;
            problems << spillText("its copy is not a record of this meeting");
        } else {
            enum class Verdict { none, otherMeeting, changedSince, tooLarge } verdict = Verdict::none;
            bool decided = false;
            const QString metaPath = QDir(restored.folderPath).filePath(MeetingWriteSpill::kRecordFileName);
            // Under the folder's lock, read and written through the folder
            // checked above.
            const auto putBack = [&] {
                HeldRefusal onDiskRefusal = HeldRefusal::none;
                const std::optional<QByteArray> current = readHeldFile(
                    meeting.get(), MeetingWriteSpill::kRecordFileName, FileSizeLimit::recordingMetadata, onDiskRefusal);
                if (!current && onDiskRefusal != HeldRefusal::missing)
                    throw fileReadError(metaPath, onDiskRefusal == HeldRefusal::tooLarge  ? EFBIG
                                                  : onDiskRefusal == HeldRefusal::notOurs ? EINVAL
                                                                                          : EIO);
                decided = true;
                // None: the copy goes back as it is.
                std::optional<QByteArray> merged;
                if (current) {
                    const QJsonObject base = ledger.value(kRecordBaseKey).toObject();
                    const bool unchanged = base.value("exists").toBool() &&
                                           qint64(base.value("size").toDouble(-1)) == current->size() &&
                                           base.value("sha256").toString().toLatin1() == fileHash(*current);
                    std::optional<RecordingMetadata> onDisk;
                    try {
                        onDisk = RecordingMetadata::fromJson(*current);
                    } catch (const std::exception&) {
                    }
                    if (onDisk && (onDisk->datetime != heldDatetime ||
                                   (onDisk->kind && onDisk->kind != RecordingKind::meeting))) {
                        verdict = Verdict::otherMeeting;
                        return;
                    }
                    if (!unchanged) {
                        if (!onDisk || !ledger.value(kHeldMembersKey).isObject()) {
                            verdict = Verdict::changedSince;
                            return;
                        }
                        // Changed since the copy was made: each member the
                        // copy changes goes in only where the record still
                        // has what it had then.
                        const QJsonObject heldObject = QJsonDocument::fromJson(*bytes).object();
                        const QJsonObject now = QJsonDocument::fromJson(*current).object();
                        QJsonObject mergedObject = now;
                        const QJsonObject members = ledger.value(kHeldMembersKey).toObject();
                        for (auto member = members.begin(); member != members.end(); ++member) {
                            const QByteArray then = member.value().toString().toLatin1();
                            const QByteArray mine = memberHash(heldObject, member.key());
                            const QByteArray theirs = memberHash(now, member.key());
                            if (theirs == mine)
                                continue;
                            if (theirs != then) {
                                verdict = Verdict::changedSince;
                                return;
                            }
                            if (heldObject.contains(member.key()))
                                mergedObject.insert(member.key(), heldObject.value(member.key()));
                            else
                                mergedObject.remove(member.key());
                        }
                        try {
                            merged =
                                RecordingMetadata::fromJson(QJsonDocument(mergedObject).toJson(QJsonDocument::Compact))
                                    .toJson();
                        } catch (const std::exception&) {
                            verdict = Verdict::changedSince;
                            return;
                        }
                        // Never a record the reader would refuse: the copy is kept instead.
                        if (merged->size() > FileSizeLimit::recordingMetadata) {
                            verdict = Verdict::tooLarge;
                            return;
                        }
                    }
                }
                if (merged)
                    files.replace(meeting.get(), MeetingWriteSpill::kRecordFileName, *merged);
                else
                    files.replace(meeting.get(), MeetingWriteSpill::kRecordFileName, {}, heldFile.get(), heldSize);
                MetaJsonLayoutCache::shared().forget(metaPath);
            };
            try {
                writer.withFolderLocked(restored.folderPath, putBack);
                record = verdict == Verdict::none ? HeldRecord::putBack : HeldRecord::keptAside;
                if (verdict == Verdict::otherMeeting)
                    problems << spillText("its copy is not a record of this meeting");
                else if (verdict == Verdict::changedSince)
                    problems << spillText("the meeting was changed after the copy was made");
                else if (verdict == Verdict::tooLarge)
                    problems << spillText("the meeting's record with its changes would be larger than can be read");
            } catch (const std::exception& error) {
                if (!decided) {
                    record = HeldRecord::keptAside;
                    problems
                        << spillText("the meeting's own record cannot be read (%1)").arg(localizedDescriptionOf(error));
                } else {
                    record = HeldRecord::held;
                    restored.stillHeld = true;
                    restored.diskFull = isOutOfSpace(error);
                    if (!restored.diskFull)
                        problems << spillText("it cannot be written (%1)").arg(localizedDescriptionOf(error));
                }
            }
        }
    }

    HeldDescriptor target;
    if (audio == HeldAudio::notHeld && meeting.valid()) {
        target = HeldDescriptor(::openat(meeting.get(), nativeName(kRecordingOggFileName).constData(),
                                         O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        const qint64 base = qint64(ledger.value(kAudioOffsetKey).toDouble());
        if (!target.valid() && errno == ENOENT && base == 0 && ledger.value(kAudioHeldKey).toBool())
            target = HeldDescriptor(::openat(meeting.get(), nativeName(kRecordingOggFileName).constData(),
                                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        struct stat targetStatus {};
        if (target.valid() && (::fstat(target.get(), &targetStatus) != 0 || !S_ISREG(targetStatus.st_mode)))
            target = HeldDescriptor();
        if (ledger.value(kAudioHeldKey).toBool() && ledger.value(kAudioCopiedKey).toBool()) {
            qint64 copySize = 0;
            const HeldDescriptor part =
                openHeldFile(copy.get(), MeetingWriteSpill::kAudioFileName, O_RDONLY, copySize, refusal);
            if (!part.valid() && refusal == HeldRefusal::missing) {
                audio = HeldAudio::lost;
            } else if (!part.valid()) {
                audio = HeldAudio::keptAside;
                problems << spillText("its audio copy is damaged");
            } else if (!target.valid()) {
                audio = HeldAudio::keptAside;
                problems << spillText("the meeting's audio file cannot be used");
            } else {
                const Appended appended = appendContinuingPages(part.get(), copySize, base, target.get());
                audio = appended.audio;
                if (audio == HeldAudio::keptAside)
                    problems << spillText("its audio does not continue the meeting's audio file");
                if (audio == HeldAudio::held) {
                    restored.stillHeld = true;
                    const bool full = appended.writeError == ENOSPC || appended.writeError == EDQUOT;
                    restored.diskFull = restored.diskFull || full;
                    if (!full)
                        problems << spillText("its audio cannot be written (%1)")
                                        .arg(QString::fromLocal8Bit(std::strerror(appended.writeError)));
                }
            }
        }
    }
    restored.problem = problems.join(QStringLiteral("; "));
    if (restored.stillHeld)
        return restored;

    if (target.valid() && audio != HeldAudio::keptAside) {
        const double given = ledger.value(kSamplesGivenKey).toDouble() / RecordingSession::kOpusSampleRate;
        const double seconds = secondsIn(target.get());
        if (given - seconds > kLossTolerance)
            restored.audioSecondsLost = given - seconds;
    }
    const bool keptAny = record == HeldRecord::keptAside || audio == HeldAudio::keptAside;
    // The record put back holds the meeting's end: it was not cut off.
    if (ledger.value(kEndedKey).toBool() && !keptAny && record != HeldRecord::lost && meeting.valid())
        ::unlinkat(meeting.get(), nativeName(kMeetingInProgressFileName).constData(), 0);
    if (!keptAny) {
        removeCopy(root, name);
        logMessage(QStringLiteral("[IO] What the full disk refused of meeting %1 was put back").arg(name));
        return restored;
    }
    // What went back leaves the copy; the rest keeps its name.
    if (record == HeldRecord::putBack)
        ::unlinkat(copy.get(), MeetingWriteSpill::kRecordFileName, 0);
    if (audio == HeldAudio::putBack)
        ::unlinkat(copy.get(), MeetingWriteSpill::kAudioFileName, 0);
    restored.recordKeptAside =
        record == HeldRecord::keptAside &&
        ::faccessat(copy.get(), MeetingWriteSpill::kRecordFileName, F_OK, AT_SYMLINK_NOFOLLOW) == 0;
    const QString aside = keepAside(root, name);
    restored.keptAside = QDir(rootPath).filePath(aside.isEmpty() ? name : aside);
    logErrorMessage(QStringLiteral("[IO] What the full disk refused of meeting %1 was kept aside as %2: %3")
                        .arg(name, restored.keptAside, restored.problem));
    return restored;
}

} // namespace

void MeetingWriteSpill::FolderFileWriter::replace(int folder, const char* name, const QByteArray& bytes, int source,
                                                  qint64 size) const
{
    const QString path = QFile::decodeName(name);
    QByteArray temporary;
    HeldDescriptor out;
    for (int attempt = 0; attempt < 16 && !out.valid(); ++attempt) {
        temporary =
            QByteArray(".") + name + ".put-back-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        out = HeldDescriptor(
            ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.valid() && errno != EEXIST)
            throw fileWriteError(path, errno);
    }
    if (!out.valid())
        throw fileWriteError(path, EEXIST);
    int error = writeAllBytes(out.get(), bytes.constData(), bytes.size());
    QByteArray piece;
    for (qint64 at = 0; !error && source >= 0 && at < size; at += piece.size()) {
        piece.clear();
        if (!readAt(source, piece, at, std::min(kAppendChunkBytes, size - at)))
            error = EIO;
        else
            error = writeAllBytes(out.get(), piece.constData(), piece.size());
    }
    if (!error && ::fsync(out.get()) != 0)
        error = errno;
    if (!error && ::renameat(folder, temporary.constData(), folder, name) != 0)
        error = errno;
    if (error) {
        ::unlinkat(folder, temporary.constData(), 0);
        throw fileWriteError(path, error);
    }
    ::fsync(folder);
}

bool MeetingWriteSpill::isMeetingId(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return plain.match(name).hasMatch();
}

QString MeetingWriteSpill::privateFolderProblem(const QString& folder)
{
    struct stat status {};
    QString problem;
    const HeldDescriptor fd = openFolder(AT_FDCWD, folder, status, &problem);
    if (!fd.valid())
        return problem;
    return folderProblem(status);
}

std::vector<MeetingWriteSpill::Restored>
MeetingWriteSpill::restore(const QString& root, const QString& recordingsFolder, const RecordingMetadataWriter& writer,
                           const std::optional<QSet<QString>>& only, const FolderFileWriter* files)
{
    static const FolderFileWriter realFiles;
    std::vector<Restored> found;
    struct stat status {};
    QString problem;
    const HeldDescriptor rootFd = openFolder(AT_FDCWD, root, status, &problem);
    if (!rootFd.valid() && errno == ENOENT)
        return found;
    if (rootFd.valid())
        problem = folderProblem(status);
    if (!problem.isEmpty()) {
        // Another user's, or a link: nothing in it is read, followed or removed.
        logErrorMessage(QStringLiteral("[IO] Meeting copies in %1 are not used: %2").arg(root, problem));
        Restored refused;
        refused.folderPath = root;
        refused.rootRefused = true;
        refused.problem = problem;
        found.push_back(refused);
        return found;
    }
    QStringList names;
    if (DIR* listing = ::fdopendir(::dup(rootFd.get()))) {
        while (const dirent* entry = ::readdir(listing))
            names << QFile::decodeName(entry->d_name);
        ::closedir(listing);
    }
    names.sort();
    for (const QString& name : names) {
        if (name == QLatin1String(".") || name == QLatin1String("..") || (only && !only->contains(name)))
            continue;
        struct stat entry {};
        if (!isMeetingId(name) ||
            ::fstatat(rootFd.get(), nativeName(name).constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
            !folderProblem(entry).isEmpty()) {
            if (!name.contains(QLatin1String(".kept-")))
                logErrorMessage(QStringLiteral("[IO] Left alone in %1, not a meeting's copy: %2").arg(root, name));
            continue;
        }
        if (std::optional<Restored> restored =
                restoreCopy(rootFd.get(), root, name, recordingsFolder, writer, files ? *files : realFiles))
            found.push_back(*restored);
    }
    return found;
}

} // namespace velm
