/*
 * Keeps what a full disk refuses of a meeting in a folder on another filesystem, next to a ledger
 * that says what is held. A refusal marks the audio or the record as held, copies it and rewrites
 * the ledger; once the disk has taken it, the mark and the copy go, and the folder goes when
 * neither is held any more. Where the copy would not outlive a restart, or there is none, a small
 * file reserved in the meeting's own folder carries the mark instead, and a later start reads it
 * to name what was lost. The refusal and completion calls take the mutex, and the private helpers
 * rely on it being held.
 */
#include "history/MeetingWriteSpill.h"

#include "history/MeetingWriteSpillLedger.h"
#include "util/FileUtilities.h"
#include "util/Logger.h"
#include "util/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace velm {

using namespace spill;

namespace {

// Owns the descriptor and closes it once, which is why it cannot be copied. Functions can still
// return one by value, because a returned temporary is built directly in the caller's object.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// A link in the last place of the path is refused, and the result is then not valid. Callers open
// files relative to this descriptor, so renaming the folder afterwards does not lead them
// elsewhere.
Descriptor openMeetingFolder(const QString& folder)
{
    return Descriptor(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

/// The reserve as the meeting's start writes it: "{}" padded to its size.
QByteArray blankReserve()
{
    QByteArray blank(MeetingWriteSpill::kReserveBytes, ' ');
    blank.replace(0, 2, "{}");
    blank[MeetingWriteSpill::kReserveBytes - 1] = '\n';
    return blank;
}

// Writes from the start of the file and goes on after a short write. A write the kernel accepted
// can still fail when it is flushed, so only a successful fdatasync counts as success. On failure
// the caller reads errno to tell a full disk from other errors.
bool putAt(int descriptor, const QByteArray& bytes)
{
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t put = ::pwrite(descriptor, bytes.constData() + at, std::size_t(bytes.size() - at), off_t(at));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        at += put;
    }
    return ::fdatasync(descriptor) == 0;
}

/// Writes `note` into the reserve `descriptor` of the meeting's `folder`.
/// Over its own bytes first, which needs no new block on ext4, XFS or a
/// tmpfs; a copy-on-write filesystem (btrfs) needs new blocks even there,
/// so on a full one the spare beside it is removed (removing a file goes
/// through on a full disk) and the freed blocks committed, then the
/// reserve's own blocks are freed and the note written alone.
bool writeReserveNote(int folder, int descriptor, const QByteArray& note)
{
    // Padding to the full size covers whatever a longer earlier note left behind: "{}" gets 4093
    // spaces and a newline. The note must be shorter than the reserve, or the count of spaces
    // would be negative; writeReserve checks this.
    QByteArray padded = note;
    padded += QByteArray(MeetingWriteSpill::kReserveBytes - 1 - note.size(), ' ') + '\n';
    if (putAt(descriptor, padded))
        return true;
    // Freeing blocks helps only against a full disk or quota; for any other error the reserve is
    // left as it is.
    if (errno != ENOSPC && errno != EDQUOT)
        return false;
    // Works once per meeting, as the spare is not made again; afterwards the unlink fails and
    // control falls through to the truncation.
    if (::unlinkat(folder, MeetingWriteSpill::kReserveSpareFileName, 0) == 0) {
        ::syncfs(descriptor);
        if (putAt(descriptor, padded))
            return true;
    }
    // The last resort, because the old note is gone once the file is cut to nothing. The file is
    // then empty, so the note needs no padding to cover old bytes.
    if (::ftruncate(descriptor, 0) != 0)
        return false;
    ::syncfs(descriptor);
    return putAt(descriptor, note + '\n');
}

} // namespace

// The copy's folder takes the last part of the meeting folder's path as its name. m_folder is
// declared before m_meetingFolder and so is set first, while the parameter has not yet been moved
// from; swapping the two members would break this. An empty root leaves m_folder empty, which the
// other methods read as "no copy possible".
MeetingWriteSpill::MeetingWriteSpill(QString root, QString meetingFolder, bool inMemory)
    : m_folder(root.isEmpty() ? QString() : QDir(root).filePath(QFileInfo(meetingFolder).fileName())),
      m_meetingFolder(std::move(meetingFolder)), m_inMemory(root.isEmpty() || inMemory)
{
    // Written while there is room, so that a full disk can still be told
    // what it holds in memory only: over the reserve's own blocks, or into
    // the spare's once it is removed.
    if (m_inMemory) {
        const Descriptor folder = openMeetingFolder(m_meetingFolder);
        bool written = folder.valid();
        for (const auto& [name, bytes] : {std::pair{kReserveFileName, blankReserve()},
                                          std::pair{kReserveSpareFileName, QByteArray(kReserveSpareBytes, '\0')}}) {
            const Descriptor file(folder.valid() ? ::openat(folder.get(), name,
                                                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600)
                                                 : -1);
            // The fsync makes the filesystem assign the blocks now, while there is room, instead
            // of at some later flush.
            written = written && file.valid() && writeAllBytes(file.get(), bytes.constData(), bytes.size()) == 0 &&
                      ::fsync(file.get()) == 0;
        }
        // "{}" is also what writeReserve builds when nothing is held, so it sees no change to
        // write. After a failure the remembered note stays empty, equals no JSON text, and so does
        // not hold back a later try.
        if (written)
            m_reserveNote = "{}";
        else
            logErrorMessage("[IO] The meeting's reserve could not be written");
    }
}

// The copied flags start out true and mean something only together with their held flags. Audio
// held but not copied, with no record held, gives false.
bool MeetingWriteSpill::holdsCopy() const
{
    std::lock_guard lock(m_mutex);
    if (m_folder.isEmpty() || m_inMemory)
        return false;
    return (m_audioHeld && m_audioCopied) || (m_recordHeld && m_recordCopied);
}

void MeetingWriteSpill::writeReserve()
{
    if (!m_inMemory)
        return;
    // With nothing held the object stays empty, and writing it clears an earlier mark. The copy's
    // path goes in so that a later start can see whether the copy survived.
    QJsonObject mark;
    if (m_audioHeld || m_recordHeld) {
        mark.insert(QStringLiteral("audioHeld"), m_audioHeld);
        mark.insert(QStringLiteral("recordHeld"), m_recordHeld);
        if (!m_folder.isEmpty())
            mark.insert(QStringLiteral("copy"), m_folder);
    }
    const QByteArray note = QJsonDocument(mark).toJson(QJsonDocument::Compact);
    // Asked at each chunk of audio held: on a full copy-on-write disk each
    // write frees blocks and flushes the filesystem, so only a change goes.
    if (note.size() >= kReserveBytes || note == m_reserveNote)
        return;
    const Descriptor folder = openMeetingFolder(m_meetingFolder);
    const Descriptor reserve(
        folder.valid() ? ::openat(folder.get(), kReserveFileName, O_WRONLY | O_CLOEXEC | O_NOFOLLOW) : -1);
    if (!reserve.valid())
        return;
    // Remembered only when written, so a failed mark is tried again at the next call even if
    // nothing has changed by then.
    if (writeReserveNote(folder.get(), reserve.get(), note))
        m_reserveNote = note;
    else
        logErrorMessage("[IO] The meeting's reserve could not be marked");
}

void MeetingWriteSpill::audioRefused(qint64 offset, const void* data, std::size_t length)
{
    std::lock_guard lock(m_mutex);
    const bool first = !m_audioHeld;
    // The base stays fixed until audioWritten, since a byte's place in the copy is its stream
    // offset less this base.
    if (!m_audioBase) {
        m_audioBase = offset;
        m_audioCopiedEnd = offset;
    }
    m_audioHeld = true;
    // A write tried again sends the bytes already copied first: only what
    // is new goes into the copy, at its place in the stream.
    const qint64 end = offset + qint64(length);
    if (m_folder.isEmpty()) {
        m_audioCopied = false;
        if (first)
            writeLedger();
    } else if (m_audioCopied && end > m_audioCopiedEnd && offset >= *m_audioBase) {
        // Bytes before `offset` that are not copied reached the file.
        const qint64 from = std::max(offset, m_audioCopiedEnd);
        // The first refusal makes the folder. The copy is opened without truncation because it
        // grows over several refusals.
        bool copied = QDir().mkpath(m_folder);
        if (copied) {
            const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(kAudioFileName));
            const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            copied = descriptor >= 0;
            // Say 200 bytes at offset 1000 were copied first, and 300 bytes at 1000 are now
            // refused. The end is 1300 and copying starts from 1200, so 200 bytes of the data are
            // skipped and 100 are written at place 200 of the copy.
            const char* bytes = static_cast<const char*>(data) + (from - offset);
            qint64 at = from - *m_audioBase;
            for (qint64 left = end - from; copied && left > 0;) {
                const ssize_t put = ::pwrite(descriptor, bytes, std::size_t(left), off_t(at));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0) {
                    copied = false;
                    break;
                }
                bytes += put;
                at += put;
                left -= put;
            }
            if (descriptor >= 0)
                ::close(descriptor);
        }
        if (copied) {
            m_audioCopiedEnd = end;
        } else {
            // Stays false until audioWritten, so after a failed copy no later bytes are added
            // behind a gap.
            m_audioCopied = false;
            logErrorMessage("[IO] The meeting's audio could not be copied off the full disk either");
        }
        // The ledger does not record how far the copy reaches, so a further successful piece
        // leaves it unchanged and needs no rewrite.
        if (!copied || first)
            writeLedger();
    } else if (first) {
        writeLedger();
    }
}

// Before anything is held the number is only remembered; the ledger written at the first refusal
// then includes it.
void MeetingWriteSpill::audioGiven(qint64 samples)
{
    std::lock_guard lock(m_mutex);
    if (m_samplesGiven == samples)
        return;
    m_samplesGiven = samples;
    if (m_audioHeld)
        writeLedger();
}

void MeetingWriteSpill::audioWritten()
{
    std::lock_guard lock(m_mutex);
    if (!m_audioHeld)
        return;
    // Back to the starting state, so the next refusal sets a new base and begins a new copy.
    m_audioHeld = false;
    m_audioCopied = true;
    m_audioBase.reset();
    if (!m_folder.isEmpty())
        QFile::remove(QDir(m_folder).filePath(kAudioFileName));
    // Matters when the record is still held: the ledger must stop naming the audio. With nothing
    // held this returns at once, and removeIfEmpty removes the whole folder.
    writeLedger();
    removeIfEmpty();
}

void MeetingWriteSpill::noteRecordBase()
{
    // Set before reading, so a file that cannot be read keeps size -1 and an empty hash. Once
    // noted, the base is kept over repeated refusals, and each newer record is compared with what
    // the disk holds, not with the previous copy.
    m_baseNoted = true;
    m_baseExists = false;
    m_baseSize = -1;
    m_baseHash.clear();
    m_baseMembers.clear();
    const QString path = QDir(m_meetingFolder).filePath(kRecordFileName);
    try {
        const QByteArray bytes = readFileContents(path, FileSizeLimit::recordingMetadata);
        m_baseExists = true;
        m_baseSize = bytes.size();
        m_baseHash = fileHash(bytes);
        const QJsonObject record = QJsonDocument::fromJson(bytes).object();
        for (auto member = record.begin(); member != record.end(); ++member)
            m_baseMembers.insert(member.key(), memberHash(record, member.key()));
    } catch (const std::exception&) {
        // Missing: the copy may take its place. Unreadable: no hash, so
        // the put-back finds it changed and never writes over it.
        m_baseExists = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    }
}

void MeetingWriteSpill::recordRefused(const QByteArray& json, bool ended)
{
    std::lock_guard lock(m_mutex);
    if (m_folder.isEmpty()) {
        m_recordCopied = false;
        m_recordHeld = true;
        writeLedger();
        return;
    }
    if (!m_baseNoted)
        noteRecordBase();
    {
        // The members the copy changes from what is on disk.
        const QJsonObject record = QJsonDocument::fromJson(json).object();
        // Worked out afresh each time, because a later record may have changed a member back.
        m_heldMembers.clear();
        // Keys from both sides are needed: a member on disk that the new record has dropped is a
        // change too. A member the disk does not have is held with an empty hash.
        QSet<QString> keys(m_baseMembers.keyBegin(), m_baseMembers.keyEnd());
        for (auto member = record.begin(); member != record.end(); ++member)
            keys.insert(member.key());
        for (const QString& key : keys) {
            const QByteArray before = m_baseMembers.value(key);
            if (memberHash(record, key) != before)
                m_heldMembers.insert(key, before);
        }
    }
    m_recordHeld = true;
    // Once the end has been noted it stays noted, even if a later refused record comes without it.
    m_ended = m_ended || ended;
    try {
        if (!QDir().mkpath(m_folder))
            throw fileWriteError(m_folder, ENOTDIR);
        writePrivateFileAtomically(QDir(m_folder).filePath(kRecordFileName), json);
        m_recordCopied = true;
    } catch (const std::exception& error) {
        // The exchange logs only the step from copied to not copied, so repeated failures do not
        // fill the log; a successful copy sets the flag again.
        if (std::exchange(m_recordCopied, false))
            logErrorMessage("[IO] The meeting's record could not be copied off the full disk either:",
                            localizedDescriptionOf(error));
    }
    writeLedger();
}

void MeetingWriteSpill::recordWritten()
{
    std::lock_guard lock(m_mutex);
    if (!m_recordHeld)
        return;
    m_recordHeld = false;
    m_recordCopied = true;
    // The disk now has a newer record, so the next refusal must read its base again.
    m_baseNoted = false;
    if (!m_folder.isEmpty())
        QFile::remove(QDir(m_folder).filePath(kRecordFileName));
    writeLedger();
    removeIfEmpty();
}

void MeetingWriteSpill::discard()
{
    std::lock_guard lock(m_mutex);
    // Cleared first, as a later audioGiven would otherwise write the ledger and make the folder
    // again.
    m_audioHeld = m_recordHeld = false;
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
}

// Called after each change of state. The reserve comes first because it is the only mark when
// there is no folder. A failure is logged and not passed on, so the caller carries on.
void MeetingWriteSpill::writeLedger()
{
    if (!m_audioHeld && !m_recordHeld)
        return;
    writeReserve();
    if (m_folder.isEmpty())
        return;
    QJsonObject ledger;
    ledger.insert(kMeetingKey, QFileInfo(m_meetingFolder).fileName());
    ledger.insert(kFolderKey, m_meetingFolder);
    ledger.insert(kAudioOffsetKey, m_audioBase.value_or(0));
    ledger.insert(kAudioHeldKey, m_audioHeld);
    ledger.insert(kAudioCopiedKey, m_audioCopied);
    ledger.insert(kRecordHeldKey, m_recordHeld);
    ledger.insert(kRecordCopiedKey, m_recordCopied);
    ledger.insert(kEndedKey, m_ended);
    ledger.insert(kSamplesGivenKey, m_samplesGiven);
    // The base describes the file under a held record; with only audio held it would say nothing
    // of use.
    if (m_recordHeld && m_baseNoted) {
        ledger.insert(
            kRecordBaseKey,
            QJsonObject{{"exists", m_baseExists}, {"size", m_baseSize}, {"sha256", QString::fromLatin1(m_baseHash)}});
        QJsonObject held;
        for (auto member = m_heldMembers.begin(); member != m_heldMembers.end(); ++member)
            held.insert(member.key(), QString::fromLatin1(member.value()));
        ledger.insert(kHeldMembersKey, held);
    }
    try {
        if (!QDir().mkpath(m_folder))
            throw fileWriteError(m_folder, ENOTDIR);
        writePrivateFileAtomically(QDir(m_folder).filePath(kLedgerFileName), QJsonDocument(ledger).toJson());
    } catch (const std::exception& error) {
        logErrorMessage("[IO] What the full disk refused could not be noted off it:", localizedDescriptionOf(error));
    }
}

void MeetingWriteSpill::removeIfEmpty()
{
    if (m_audioHeld || m_recordHeld)
        return;
    // Needed here because writeLedger returns before reaching the reserve when nothing is held;
    // without this call the old mark would stay and a later start would report a loss.
    writeReserve();
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
}

// The order counts: rootFor takes the first that fits and treats the last as the runtime folder.
QStringList MeetingWriteSpill::roots()
{
    return {QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath("held-meetings"),
            QDir(RuntimeFolder::location()).filePath("held-meetings")};
}

QString MeetingWriteSpill::rootFor(const QString& recordingsFolder)
{
    struct stat recordings {};
    if (::stat(QFile::encodeName(recordingsFolder).constData(), &recordings) != 0)
        return {};
    const QStringList candidates = roots();
    for (const QString& root : candidates) {
        // The fallback runtime folder under /tmp is made private before anything goes in.
        if (root == candidates.back() && !RuntimeFolder::prepare())
            continue;
        // Its nearest folder that exists tells the filesystem it is on.
        QString existing = root;
        // If /a/b/held-meetings and /a/b are both missing, this stops at /a. The comparison with
        // its own parent ends the loop at the top of the tree.
        while (!QFileInfo::exists(existing) && QFileInfo(existing).dir().path() != existing)
            existing = QFileInfo(existing).dir().path();
        struct stat candidate {};
        struct statvfs space {};
        const QByteArray native = QFile::encodeName(existing);
        // The same device would be the same full disk, so such a root is passed over, as is one
        // with no blocks available to ordinary users.
        if (::stat(native.constData(), &candidate) != 0 || candidate.st_dev == recordings.st_dev ||
            ::statvfs(native.constData(), &space) != 0 || space.f_bavail == 0)
            continue;
        // Made private before anything goes in, and used only when it is.
        QDir().mkpath(QFileInfo(root).path());
        const QByteArray path = QFile::encodeName(root);
        ::mkdir(path.constData(), 0700);
        struct stat made {};
        // lstat does not follow a link, so the permissions are tightened only on a real folder
        // owned by this user. privateFolderProblem then decides whether the result may be used.
        if (::lstat(path.constData(), &made) == 0 && S_ISDIR(made.st_mode) && made.st_uid == ::geteuid() &&
            (made.st_mode & 077) != 0)
            ::chmod(path.constData(), 0700);
        const QString problem = privateFolderProblem(root);
        if (!problem.isEmpty()) {
            logErrorMessage(QStringLiteral("[IO] Not holding meeting copies in %1: %2").arg(root, problem));
            continue;
        }
        return root;
    }
    return {};
}

bool MeetingWriteSpill::isInMemory(const QString& folder)
{
    constexpr long kTmpfs = 0x01021994;
    constexpr long kRamfs = static_cast<long>(0x858458f6);
    struct statfs filesystem {};
    // A filesystem that cannot be queried counts as not in memory.
    if (::statfs(QFile::encodeName(folder).constData(), &filesystem) != 0)
        return false;
    return long(filesystem.f_type) == kTmpfs || long(filesystem.f_type) == kRamfs;
}

std::vector<MeetingWriteSpill::LostInMemory> MeetingWriteSpill::lostInMemory(const QStringList& unfinished)
{
    std::vector<LostInMemory> lost;
    for (const QString& folder : unfinished) {
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(kReserveFileName));
        // Opened for writing too, since the same descriptor clears the mark below. O_NONBLOCK
        // keeps the open from waiting on something that is not a regular file; the fstat then
        // checks type and owner on the opened file itself.
        const int descriptor = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (descriptor < 0)
            continue;
        struct stat status {};
        QByteArray bytes(kReserveBytes, Qt::Uninitialized);
        const ssize_t got = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()
                                ? ::pread(descriptor, bytes.data(), std::size_t(bytes.size()), 0)
                                : -1;
        // A failed read or a rejected file leaves no bytes, which parse to an empty object with
        // both flags false, so the meeting is passed over.
        bytes.truncate(std::max<ssize_t>(got, 0));
        const QJsonObject mark = QJsonDocument::fromJson(bytes.trimmed()).object();
        const QString copy = mark.value(QStringLiteral("copy")).toString();
        struct stat copyStatus {};
        const bool copyLeft = !copy.isEmpty() && ::lstat(QFile::encodeName(copy).constData(), &copyStatus) == 0;
        const bool record = mark.value(QStringLiteral("recordHeld")).toBool();
        const bool audio = mark.value(QStringLiteral("audioHeld")).toBool();
        // A copy still there is put back by its own rules.
        if ((record || audio) && !copyLeft) {
            // Listed before the mark is cleared, so the loss is reported even if clearing fails;
            // the mark then remains for the next start to find.
            lost.push_back({folder, record, audio});
            const Descriptor meeting = openMeetingFolder(folder);
            if (!meeting.valid() || !writeReserveNote(meeting.get(), descriptor, "{}"))
                logErrorMessage("[IO] A meeting's reserve could not be cleared");
        }
        ::close(descriptor);
    }
    return lost;
}

} // namespace velm
