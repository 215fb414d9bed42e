#pragma once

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
/// The next start puts it back (restore). One folder per meeting,
/// <root>/<meeting folder name>, made at the first refusal and removed once
/// everything is on disk; its held.json says what the disk refused, so that
/// what could not be copied either is named at the restart. Any thread;
/// blocking.
class MeetingWriteSpill {
public:
    static constexpr auto kLedgerFileName = "held.json";
    static constexpr auto kRecordFileName = "meta.json";
    static constexpr auto kAudioFileName = "audio.part";

    MeetingWriteSpill(QString root, QString meetingFolder);

    /// Where the copy is, for the user.
    QString location() const { return m_folder; }
    /// True while something the disk refused is held in the copy.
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

    /// What the restart found of one meeting's copy.
    struct Restored {
        QString folderPath;
        /// Changes the disk refused are neither in meta.json nor in the copy.
        bool recordLost = false;
        /// Seconds of audio given to the stream that are not in the file.
        double audioSecondsLost = 0;
        /// The disk still refuses them: the copy stays for the next start.
        bool stillHeld = false;
    };
    /// Puts every copy under `root` back into its meeting's folder.
    static std::vector<Restored> restore(const QString& root, const RecordingMetadataWriter& writer);
    /// Where copies may be: the cache folder's, then the runtime folder's.
    static QStringList roots();
    /// The first of `roots()` on another filesystem than `recordingsFolder`;
    /// empty when there is none (the refused writes are held in memory only).
    static QString rootFor(const QString& recordingsFolder);

private:
    /// Under m_mutex.
    void writeLedger();
    void removeIfEmpty();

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
};

} // namespace velm
