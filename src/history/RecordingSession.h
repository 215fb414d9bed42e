#pragma once

#include "audio/RecordingAudioFormat.h"
#include "history/FinishedMeetingNotes.h"
#include "history/RecordingMetadata.h"

#include <QString>
#include <QUuid>

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace velm {

class Error;
class MeetingWriteSpill;
class NotificationCenter;
class OpusOggStreamEncoder;
class RecordingMetadataWriter;
class RecordingRepository;
class SerialExecutor;

/// One recording while it is made: its folder, its audio and its metadata.
/// Every file write and every change of the metadata runs on the session's
/// own serial writer, in the order queued; the metadata is written
/// atomically through the recording's one metadata writer, then the
/// database row, then "recordingSaved". Methods: any thread; writes return
/// at once, reads wait for the writes queued before them. A meeting's writes
/// that a full disk or a removed folder refuse are kept (the record in
/// memory, the audio in its stream) and tried again with its audio, and
/// after its end when asked (retryHeldWritesAfterEnd), until they land or
/// the meeting is discarded; its folder, removed while it records, is made
/// again. A discarded session's folder never is. While the session lives it
/// is the one writer of its record: changes made through the metadata
/// writer's update() (the history, the review) are applied to the record it
/// holds, so no later write of it undoes them.
class RecordingSession {
public:
    enum class Kind { dictation, meeting };
    enum class Source { microphone, file };
    static constexpr int kOpusSampleRate = 16000;

    struct Options {
        Kind kind = Kind::dictation;
        Source source = Source::microphone;
        QString baseDirectory; ///< The recordings folder.
        RecordingAudioFormat audioFormat = RecordingAudioFormat::ogg;
        /// Filled from the mode by the creator (models, language, flags, mode name).
        RecordingMetadata initialMetadata;
        bool llmEnabled = false;
        std::optional<QString> organizationId;
        /// Writes the audio stream's bytes (::write when empty); tests put a
        /// full disk in its place.
        std::function<ssize_t(int descriptor, const void* data, std::size_t length)> audioByteWriter;
        /// Where a meeting keeps a copy of what a full disk refuses
        /// (MeetingWriteSpill's root); empty: in memory only.
        QString heldWritesFolder;
        /// That folder is held in memory (a tmpfs): lost at logout or restart.
        bool heldWritesInMemory = false;
    };

    /// How a meeting's writes fare while the disk or its folder fails them.
    enum class StorageEvent {
        audioHeld,       ///< The disk refused audio: it is kept in memory and written later.
        audioWritten,    ///< The audio held is on disk again.
        metadataWritten, ///< meta.json was written again after failed writes.
        folderRestored,  ///< The folder was removed while recording and made again, the audio so far in it.
        folderLost,      ///< The folder was removed and could not be made again yet.
    };

    RecordingSession(Options options, const RecordingMetadataWriter& writer, const RecordingRepository* repository,
                     NotificationCenter* notifications);
    /// Runs the writes already queued; the files stay.
    ~RecordingSession();
    RecordingSession(const RecordingSession&) = delete;
    RecordingSession& operator=(const RecordingSession&) = delete;

    const QUuid& id() const { return m_id; }
    Kind kind() const { return m_kind; }
    Source source() const { return m_source; }
    RecordingAudioFormat audioFormat() const { return m_audioFormat; }
    /// None when the folder could not be created.
    const std::optional<QString>& folderPath() const { return m_folderPath; }
    std::optional<qint64> startedAt() const { return m_startedAt; }
    std::optional<QString> audioFilePath() const;

    /// Called on the writer when the audio stream fails, once per failure.
    void setAudioWriteFailureHandler(std::function<void(const Error&)> handler);
    /// Called on the writer when meta.json could not be written.
    void setSaveFailureHandler(std::function<void(const QString& error)> handler);
    /// Called on the writer (or the encoder's worker) as a meeting's writes
    /// are held, retried and land again; `detail` is the system's reason.
    void setStorageEventHandler(std::function<void(StorageEvent event, const QString& detail)> handler);
    /// A meeting's writes that failed are tried again, while it records, at
    /// most this often (with its next audio).
    static constexpr int kRetryIntervalMs = 1000;
    /// Seconds of audio wholly on disk in output.ogg (Ogg sessions).
    double audioSecondsOnDisk();
    /// True when audio given to the stream will never reach the disk (the
    /// stream failed); audio a full disk holds is not lost.
    bool audioLost();
    /// The folder of the copy of what a full disk refused, while one is
    /// kept there; none when what is held is in memory only. Any thread.
    std::optional<QString> heldWritesCopy() const;
    /// True once everything the meeting gave its session is on disk:
    /// meta.json as last changed and the whole audio stream.
    bool filesAreWhole();

    // Audio.
    /// Append when `append` is true (none: when the file exists). A rewrite
    /// (append false over an existing file) writes beside the old file and
    /// swaps by rename, so a failure keeps the old audio.
    void writeWaveSamples(std::vector<float> samples, std::optional<bool> append = std::nullopt,
                          std::function<void()> completion = {});
    /// Streams into output.ogg; a rewrite encodes the samples into a new file
    /// beside the old one and swaps them by rename once it is complete.
    void writeOpusSamples(std::vector<float> samples, bool rewrite, std::function<void()> completion = {});
    void writeMeetingChunk(std::vector<float> samples);
    void finishOpusStream(std::function<void()> completion = {});
    /// A meeting's final transcript is stored: its folder no longer counts
    /// as a meeting cut off while recording, once its files are whole (a
    /// meta.json write still failing keeps the mark, and a later write that
    /// lands takes it away). Queued after the writes before it.
    void markMeetingEnded();
    /// The audio written so far; empty on any failure.
    std::vector<float> loadSamples();
    /// A dictation from the microphone keeps the samples handed to it in
    /// memory, so that its transcription never waits for the files: moves
    /// them out and keeps no more from then on. Empty for other sessions,
    /// after the first call, and once the dictation grew longer than
    /// kCapturedSecondsMost (its samples are then read from the file with
    /// loadSamples). Any thread; never waits for the writer.
    std::vector<float> takeCapturedSamples();
    static constexpr int kCapturedSecondsMost = 30;
    /// Seconds of audio written (for WAV, the file's length).
    double audioDuration();
    /// The length of the audio and the size of its file in bytes.
    struct AudioInfo {
        float duration = 0;
        std::optional<quint64> fileSize;
    };
    /// For Ogg sessions: the seconds written and the size of output.ogg;
    /// none without a folder, or when nothing was written and there is no file.
    std::optional<AudioInfo> oggAudioInfo();
    /// For WAV sessions: the length and size of output.wav; no size when the
    /// file cannot be read, (0, no size) without a folder.
    AudioInfo wavAudioInfo();
    qint64 elapsedMilliseconds() const;
    /// Deletes the folder and the database row; later writes fail and never
    /// recreate the folder.
    void discard();

    // Metadata.
    RecordingMetadata metadata();
    /// The record as it stands once the writes queued before have run
    /// (whether or not the disk took them), handed to `done` on the writer.
    /// Returns at once.
    void readMetadata(std::function<void(RecordingMetadata)> done);
    void save();
    /// Changes the metadata on the writer, then writes meta.json and the row.
    void updateMetadata(std::function<void(RecordingMetadata&)> change);
    /// The server-side language model produced this session's llmResult. Any thread.
    bool usedBundledLanguageModelFlag() const { return m_usedBundledLanguageModel.load(); }
    void setUsedBundledLanguageModelFlag(bool used) { m_usedBundledLanguageModel.store(used); }
    void saveResult(QString text, std::vector<RecordingSegment> segments, std::vector<RecordingSpeaker> speakers,
                    std::optional<qint64> processingTime);
    /// Stores the length of the audio written, for a recording kept without
    /// a transcript. Queued after the writes before it.
    void saveAudioDuration();
    /// A dictation whose text will not come (the program ends before its
    /// transcription): the length of its audio is stored and the record
    /// marked as ended unexpectedly, so that the history offers to
    /// transcribe it; nothing when its text is stored already. Queued after
    /// the writes before it.
    void keepUntranscribed();
    void updateVoiceModel(QString key, QString name);
    void updateMeetingDetails(std::optional<QString> title, QStringList attendees,
                              std::optional<QString> calendarEventID, std::optional<QString> calendarEventTitle);
    void saveLanguageModelResult(std::optional<QString> llmResult, QString prompt,
                                 std::optional<qint64> processingTime);
    /// The meeting's name and private notes as its window shows them (empty:
    /// none); `done`, on the writer, says whether meta.json was written.
    void updateNotes(QString title, QString privateNotes, std::optional<QString> privateNotesTitle,
                     std::function<void(bool written)> done = {});
    /// The notes written at the meeting's end, stored by the one rule of
    /// finished notes (applyFinishedMeetingNotes).
    void saveMeetingNotes(FinishedMeetingNotes notes);
    /// After the meeting's end: what a full disk still holds (the record, the
    /// end of the audio) is tried again; `done`, on the writer, says whether
    /// nothing is held any more (written, or the meeting discarded or its
    /// folder deleted). Returns at once.
    void retryHeldWritesAfterEnd(std::function<void(bool nothingHeld)> done);
    /// Waits until every write queued so far has run, the audio through the
    /// encoder included.
    void waitForWrites();
    /// The repository goes before this session (the application ends):
    /// what was queued runs first, and no row is saved through it after.
    void forgetRepository();

private:
    class RecordOwner;
    /// Whether a failed write is told through the save failure handler: a
    /// write the recording asked for is, each retry of it is not.
    enum class Telling { told, quiet };
    /// Where a meeting's record stands against meta.json.
    enum class RecordWrite {
        written,  ///< meta.json holds the record as last changed.
        pending,  ///< The last write failed; the record waits in memory.
        tooLarge, ///< Refused as larger than can be read back: only a change can mend it.
    };
    /// A meeting's phase, for its writes: only while it records is its
    /// folder made again; once ended, the mark goes when the files are whole.
    enum class MeetingPhase { none, recording, ended };

    template <typename Function> auto onWriter(Function function);
    bool saveOnWriter(Telling telling = Telling::told);
    /// On the writer: the review's change of the record (through the
    /// metadata writer's owner), written with the rest.
    RecordingMetadata applyOwnedChange(const std::function<void(RecordingMetadata&)>& change);
    /// On the writer: the held end of the audio stream, once the disk takes it.
    void finishHeldStream();
    bool nothingHeld();
    /// On the writer: true (after calling `completion`) once the session was discarded.
    bool skipDiscarded(const std::function<void()>& completion);
    void failStream(const Error& error);
    void resetStream();
    /// On the writer: a meeting's folder removed while it records is made
    /// again, and what failed is written again, at most every kRetryIntervalMs.
    void retryHeldWrites(bool now = false);
    void restoreFolder();
    void removeMarkerIfWhole();
    void tellStorage(StorageEvent event, const QString& detail = {});

    QUuid m_id = QUuid::createUuid();
    Kind m_kind;
    Source m_source;
    RecordingAudioFormat m_audioFormat;
    std::optional<QString> m_folderPath;
    std::optional<qint64> m_startedAt;
    bool m_llmEnabled;
    std::optional<QString> m_organizationId;
    const RecordingMetadataWriter& m_writer;
    const RecordingRepository* m_repository;
    NotificationCenter* m_notifications;

    // Writer-only state.
    RecordingMetadata m_metadata;
    std::unique_ptr<OpusOggStreamEncoder> m_encoder;
    qint64 m_opusSamplesWritten = 0;
    bool m_opusStreamFailed = false;
    std::function<void(const Error&)> m_onAudioWriteFailure;
    std::function<void(const QString&)> m_onSaveFailure;
    std::function<void(StorageEvent, const QString&)> m_onStorageEvent;
    std::function<ssize_t(int, const void*, std::size_t)> m_audioByteWriter;
    /// Shared with the audio stream's writer, which runs on its own worker.
    std::shared_ptr<MeetingWriteSpill> m_spill;
    // A meeting's write state, on the writer. The audio's own hold is the
    // encoder's (isHolding); after the end it stays until written.
    MeetingPhase m_phase = MeetingPhase::none;
    RecordWrite m_record = RecordWrite::written;
    QString m_recordFailure; ///< Why the last write of the record failed.
    bool m_folderLostTold = false;
    bool m_audioIncomplete = false; ///< Audio given to the stream is not all on disk, and never will be.
    qint64 m_opusSamplesOnDisk = 0; ///< Of the finished stream.
    qint64 m_lastRetryAt = 0;       ///< Steady clock, milliseconds.
    std::atomic<bool> m_usedBundledLanguageModel{false};
    std::atomic<bool> m_discarded{false};
    // Captured samples of a microphone dictation, in the order handed over.
    void captureSamples(const std::vector<float>& samples, bool replace);
    mutable std::mutex m_capturedMutex;
    bool m_capturing = false;
    bool m_capturedTooLong = false;
    std::vector<float> m_captured;

    std::shared_ptr<RecordOwner> m_owner;
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
    std::unique_ptr<SerialExecutor> m_executor;
};

/// The file a meeting's folder holds from its start until its final
/// transcript is stored; one left behind marks a meeting whose program ended
/// while it recorded.
inline const QString kMeetingInProgressFileName = QStringLiteral(".meeting-in-progress");

/// The next free folder "<unix seconds>" in `baseDirectory`, created; none
/// when it cannot be created. Two calls in one second get n and n + 1.
std::optional<QString> makeRecordingFolder(const QString& baseDirectory);

} // namespace velm
