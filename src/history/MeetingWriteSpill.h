#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

namespace velm {

class RecordingMetadataWriter;

/// A copy, off the recordings' disk, of what a full disk refuses of a
/// meeting: its record as last changed and its audio stream past what is on
/// disk, so that quitting or a crash before there is room loses none of it.
/// The next start, and each try while the program runs, puts it back
/// (restore). One folder per meeting, <root>/<meeting id>, made at the first
/// refusal and removed once everything is on disk; its held.json says what
/// the disk refused and what the record on disk looked like when the copy
/// was made, so that what could not be copied either is named at the
/// restart and a record changed since is never overwritten. Any thread;
/// blocking.
class MeetingWriteSpill {
public:
    static constexpr auto kLedgerFileName = "held.json";
    static constexpr auto kRecordFileName = "meta.json";
    static constexpr auto kAudioFileName = "audio.part";
    /// The largest held.json read: it holds a few hundred bytes.
    static constexpr qint64 kLedgerMaxBytes = 64 * 1024;

    /// The mark on the meeting's own disk that names what is held while it
    /// is held in memory only; written at the meeting's start.
    static constexpr auto kReserveFileName = ".held-writes";
    static constexpr qint64 kReserveBytes = 4096;
    /// Room set aside beside the reserve, freed when the full disk refuses to
    /// write the reserve over itself (copy-on-write filesystems such as
    /// btrfs need new blocks even there); removing a file goes through even
    /// where nothing else does.
    static constexpr auto kReserveSpareFileName = ".held-writes.spare";
    static constexpr qint64 kReserveSpareBytes = 64 * 1024;

    /// `root` empty or `inMemory` (a tmpfs, lost at logout or restart): what
    /// is held is in memory only, and the reserve in the meeting's folder
    /// names it for the next start.
    MeetingWriteSpill(QString root, QString meetingFolder, bool inMemory = false);

    /// Where the copy is, for the user.
    QString location() const { return m_folder; }
    /// True while something the disk refused is held in a copy that outlives
    /// a logout or restart.
    bool holdsCopy() const;

    /// The audio file's writer refused `length` bytes meant for `offset`.
    void audioRefused(qint64 offset, const void* data, std::size_t length);
    /// Samples given to the audio stream so far, counted while audio is held.
    void audioGiven(qint64 samples);
    /// Every byte refused is in the audio file.
    void audioWritten();
    /// The record could not be written; `ended`: the meeting's end is in it.
    void recordRefused(const QByteArray& json, bool ended);
    void recordWritten();
    /// The meeting is deleted: its copy goes too.
    void discard();

    /// What a put-back found of one meeting's copy, or of a root refused.
    struct Restored {
        /// The meeting's folder; for a root refused, the root.
        QString folderPath;
        /// The copy's folder under its root.
        QString copyPath;
        /// Changes the disk refused are neither in meta.json nor in the copy.
        bool recordLost = false;
        /// Seconds of audio given to the stream that are not in the file.
        double audioSecondsLost = 0;
        /// A write was refused: the copy stays and is tried again.
        bool stillHeld = false;
        /// ... and the refusal was a full disk.
        bool diskFull = false;
        /// The root is not a private folder of this user's: nothing in it was read.
        bool rootRefused = false;
        /// Why something was not put back, for the user; empty when all was.
        QString problem;
        /// Where what could not go back is kept (<root>/<id>.kept-<n>), empty when nothing is.
        QString keptAside;
        /// The held record (notes, name, transcript) is among what is kept aside.
        bool recordKeptAside = false;
    };
    /// Writes what the put-back puts into a meeting's folder, through the
    /// descriptor of the folder it checked, never by its path again (another
    /// user who can rename in the recordings folder may have put a link in
    /// its place meanwhile). Tests put faults in between.
    class FolderFileWriter {
    public:
        virtual ~FolderFileWriter() = default;
        /// Replaces `name` in the folder open as `folder` with `bytes`, then
        /// the first `size` bytes of the file open as `source` (none: -1),
        /// copied a piece at a time: a temporary file made there without
        /// following links, synced, renamed over it. Throws a file write
        /// error, `name` left as it was.
        virtual void replace(int folder, const char* name, const QByteArray& bytes, int source = -1,
                             qint64 size = 0) const;
    };
    /// Puts every copy under `root` back into its meeting's folder under
    /// `recordingsFolder`, by the rules beside its definition. `only`: the
    /// meeting ids to try (the copies found at start; a running meeting's own
    /// copy is never touched); none: all. `files`: none, the real files.
    static std::vector<Restored> restore(const QString& root, const QString& recordingsFolder,
                                         const RecordingMetadataWriter& writer,
                                         const std::optional<QSet<QString>>& only = std::nullopt,
                                         const FolderFileWriter* files = nullptr);
    /// Why `folder` is no private folder of this user's (a link, not a
    /// folder, another user's, writable by others); empty when it is one.
    static QString privateFolderProblem(const QString& folder);
    /// True when a meeting's folder may be named `name`: a plain id.
    static bool isMeetingId(const QString& name);
    /// Where copies may be: the cache folder's, then the runtime folder's.
    static QStringList roots();
    /// The first of `roots()` on another filesystem than `recordingsFolder`,
    /// made private; empty when there is none (the refused writes are held
    /// in memory only).
    static QString rootFor(const QString& recordingsFolder);
    /// True when `folder` lies on a filesystem held in memory (tmpfs), lost
    /// at logout or restart.
    static bool isInMemory(const QString& folder);

    /// A meeting whose program ended while the disk held its writes in
    /// memory only, found by its reserve with no copy left to put back.
    struct LostInMemory {
        QString folderPath;
        bool record = false;
        bool audio = false;
    };
    /// The meetings under `recordingsFolder` whose reserve names writes held
    /// in memory and lost; their reserves are cleared. `unfinished`: the
    /// folders still marked as recording (only they can hold such a mark).
    static std::vector<LostInMemory> lostInMemory(const QStringList& unfinished);

private:
    /// Under m_mutex.
    void writeLedger();
    void removeIfEmpty();
    /// What meta.json on disk holds as the record's copy begins.
    void noteRecordBase();
    /// The reserve says what is held now, written in place.
    void writeReserve();

    QString m_folder;
    QString m_meetingFolder;
    mutable std::mutex m_mutex;
    std::optional<qint64> m_audioBase; ///< Offset in the audio file of the copy's first byte.
    qint64 m_audioCopiedEnd = 0;       ///< Offset past the last byte copied.
    qint64 m_samplesGiven = 0;
    bool m_audioHeld = false;
    bool m_audioCopied = true;
    bool m_recordHeld = false;
    bool m_recordCopied = true;
    bool m_ended = false;
    bool m_inMemory = false;
    /// What the reserve says now, as last written.
    QByteArray m_reserveNote;
    // meta.json as it stood when the record's copy began.
    bool m_baseNoted = false;
    bool m_baseExists = false;
    qint64 m_baseSize = 0;
    QByteArray m_baseHash;
    QHash<QString, QByteArray> m_baseMembers; ///< Each member's hash.
    QHash<QString, QByteArray> m_heldMembers; ///< Members the copy changes, with their hash on disk.
};

} // namespace velm
