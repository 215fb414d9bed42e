#pragma once

#include "history/FinishedMeetingNotes.h"
#include "history/RecordingMetadata.h"
#include "meeting/MeetingChunkPlanning.h"
#include "meeting/RecoveringMeetings.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velm {

class DesktopNotifications;
class MeetingClock;
class MeetingModes;
class MeetingNotesPort;
class MeetingVoiceModel;

/// Meetings whose program ended while they recorded (a crash, a kill, a
/// power cut), taken up at the next launch: their meta.json holds what the
/// last transcript checkpoint wrote, so its duration is short of the audio
/// and the audio after the last transcribed segment has no text. The
/// recovery gives the meeting the length of its decodable audio, transcribes
/// that tail with the meeting mode's voice model and marks the meeting as
/// ended unexpectedly; then, as at the end of any meeting, its notes are
/// written (or, without a model, its title made from the date and its first
/// words) unless it already has them. Every other field stays as it is.
/// Main thread only.
class MeetingRecovery : public QObject {
    Q_OBJECT
public:
    /// Changes a recording's meta.json (then its row and the history);
    /// false when it could not be written.
    using MetadataUpdate =
        std::function<QCoro::Task<bool>(QString folderPath, std::function<void(RecordingMetadata&)> change)>;
    /// Reads a meta.json whole; throws as readFileContents does. Any thread.
    using MetadataFileReader = std::function<QByteArray(const QString& metaPath)>;
    struct Dependencies {
        MeetingModes& modes;
        MeetingVoiceModel& voiceModel;
        MetadataUpdate updateMetadata;
        /// The waits between attempts; none: the system clock.
        MeetingClock* clock = nullptr;
        /// Writes the notes a meeting gets at its end; none: the title is
        /// made from the date and the first words, as without a model.
        MeetingNotesPort* notes = nullptr;
        /// Whether the organisation lets meeting notes be written; none: yes.
        std::function<bool()> notesAllowed;
        /// None: the file as it is on disk, up to the size a record may have.
        MetadataFileReader readMetadataFile;
        /// Where a meeting that cannot be recovered now is told; none: only
        /// its history row says so.
        DesktopNotifications* notices = nullptr;
    };

    /// A tail shorter than this is not worth a transcription.
    static constexpr double kMinimumTailSeconds = 0.5;
    /// The tail goes to the voice model with this much of the audio before
    /// it, as a chunk of the running meeting does: a word cut at the tail's
    /// start is heard whole, and what the stored transcript already holds is
    /// left out again at the seam.
    static constexpr qint64 kTailPreRollSamples = 16000;
    /// A long tail (the transcription had fallen behind) goes in pieces of
    /// at most this much, each stored once transcribed, so a failure costs
    /// one piece and a crash during the recovery keeps what was done.
    static constexpr qint64 kTailPieceSamples = 60 * 16000;
    /// A piece the voice model fails (an error, a time-out) is tried again
    /// after each of these waits, in seconds, before the recovery gives up.
    static constexpr double kRetryDelaysSeconds[] = {2, 5, 10, 20};
    /// A meta.json that cannot be read for a reason other than damage (too
    /// many open files, an I/O error, a record of another version) is read
    /// again after each of these waits; then the folder is left as it is,
    /// told, and tried again at the next launch. Only a meta.json that is
    /// missing, empty, too large or not JSON is set aside as damaged (as
    /// meta.json.damaged, or .damaged-2 and on beside an earlier one) and a
    /// record rebuilt for the audio.
    static constexpr double kReadRetryDelaysSeconds[] = {1, 3, 10};

    explicit MeetingRecovery(Dependencies dependencies, QObject* parent = nullptr);
    ~MeetingRecovery() override;

    /// The meeting folders of `recordingsFolder` that a cut-off meeting left,
    /// oldest first. Cheap: one look per folder. Any thread.
    static QStringList unfinishedMeetingFolders(const QString& recordingsFolder);

    /// Recovers each folder in turn; a folder that cannot be recovered is
    /// logged and skipped. The folders are taken at launch, before a new
    /// meeting can start, so a meeting recording now is never among them.
    QCoro::Task<void> recover(QStringList folderPaths);

    /// A meeting that ended while a full disk held part of its audio: its
    /// transcription could not hear that part. Once it is on disk, the part
    /// after the stored transcript is transcribed as a cut-off meeting's tail
    /// is, and the meeting gets the length of its audio; it is not marked as
    /// ended unexpectedly and keeps the notes it has.
    QCoro::Task<void> transcribeHeldTail(QString folderPath);

    /// What the history rows show of the recovery: the folders whose tail
    /// is being transcribed, and those whose tail could not be.
    const RecoveringMeetings& recoveringMeetings() const { return m_published; }

signals:
    /// One folder is done: recovered (`recovered`) or left as it was.
    void folderRecovered(const QString& folderPath, bool recovered);

private:
    /// `cutOff`: the program ended while the meeting recorded (else its
    /// end held audio back and the tail is all that is missing).
    QCoro::Task<bool> recoverFolder(QString folderPath, bool cutOff = true);
    /// The transcription of the tail's `nominal` range (heard with its
    /// lead-in), tried until it succeeds or the retries run out; then the
    /// last error is thrown.
    QCoro::Task<MeetingChunkResult> transcribePiece(std::shared_ptr<const std::vector<float>> samples,
                                                    SampleRange nominal, QString folderName);
    QCoro::Task<bool> store(QString folderPath, qint64 durationMs, std::optional<MeetingChunkResult> piece,
                            bool cutOff);
    /// The notes the meeting would have got at its end, when it has none.
    QCoro::Task<void> writeNotes(QString folderPath);

    Dependencies m_deps;
    std::unique_ptr<MeetingClock> m_ownClock;
    RecoveringMeetings m_published;
};

/// The pieces the untranscribed audio from `from` to `end` is sent in: at
/// most kTailPieceSamples each, cut at the quietest tenth of a second of a
/// piece's last ten seconds so no sentence is split where a pause is near.
/// Pure; any thread.
std::vector<SampleRange> recoveredTailPieces(const std::vector<float>& samples, qint64 from, qint64 end);

/// A transcribed tail, on the meeting's timeline, appended to a meeting's
/// stored transcript, less the words at its start that the stored
/// transcript ends with (the seam of two chunks).
void appendRecoveredTail(RecordingMetadata& metadata, const MeetingChunkResult& tail);

struct MeetingNotesResult;
/// The notes stage's output as the history stores it at a meeting's end.
FinishedMeetingNotes finishedMeetingNotesOf(const MeetingNotesResult& notes);

} // namespace velm
