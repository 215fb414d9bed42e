#pragma once

#include "history/RecordingMetadata.h"
#include "meeting/MeetingChunkPlanning.h"
#include "meeting/RecoveringMeetings.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace velm {

class MeetingModes;
class MeetingVoiceModel;

/// Meetings whose program ended while they recorded (a crash, a kill, a
/// power cut), taken up at the next launch: their meta.json holds what the
/// last transcript checkpoint wrote, so its duration is short of the audio
/// and the audio after the last transcribed segment has no text. The
/// recovery gives the meeting the length of its decodable audio, transcribes
/// that tail with the meeting mode's voice model and marks the meeting as
/// ended unexpectedly; every other field stays as it is. Main thread only.
class MeetingRecovery : public QObject {
    Q_OBJECT
public:
    /// Changes a recording's meta.json (then its row and the history);
    /// false when it could not be written.
    using MetadataUpdate =
        std::function<QCoro::Task<bool>(QString folderPath, std::function<void(RecordingMetadata&)> change)>;
    struct Dependencies {
        MeetingModes& modes;
        MeetingVoiceModel& voiceModel;
        MetadataUpdate updateMetadata;
    };

    /// A tail shorter than this is not worth a transcription.
    static constexpr double kMinimumTailSeconds = 0.5;
    /// The tail goes to the voice model with this much of the audio before
    /// it, as a chunk of the running meeting does: a word cut at the tail's
    /// start is heard whole, and what the stored transcript already holds is
    /// left out again at the seam.
    static constexpr qint64 kTailPreRollSamples = 16000;

    explicit MeetingRecovery(Dependencies dependencies, QObject* parent = nullptr);

    /// The meeting folders of `recordingsFolder` that a cut-off meeting left,
    /// oldest first. Cheap: one look per folder. Any thread.
    static QStringList unfinishedMeetingFolders(const QString& recordingsFolder);

    /// Recovers each folder in turn; a folder that cannot be recovered is
    /// logged and skipped. The folders are taken at launch, before a new
    /// meeting can start, so a meeting recording now is never among them.
    QCoro::Task<void> recover(QStringList folderPaths);

    /// What the history rows show of the recovery: the folders whose tail
    /// is being transcribed, and those whose tail could not be.
    const RecoveringMeetings& recoveringMeetings() const { return m_published; }

signals:
    /// One folder is done: recovered (`recovered`) or left as it was.
    void folderRecovered(const QString& folderPath, bool recovered);

private:
    QCoro::Task<bool> recoverFolder(QString folderPath);

    Dependencies m_deps;
    RecoveringMeetings m_published;
};

/// A transcribed tail, on the meeting's timeline, appended to a meeting's
/// stored transcript, less the words at its start that the stored
/// transcript ends with (the seam of two chunks).
void appendRecoveredTail(RecordingMetadata& metadata, const MeetingChunkResult& tail);

} // namespace velm
