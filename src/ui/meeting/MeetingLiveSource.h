#pragma once

#include "meeting/MeetingManagerPorts.h"
#include "meeting/MeetingRecordingFailure.h"
#include "meeting/MeetingWindowTranscript.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <functional>

#include <memory>
#include <optional>
#include <vector>

namespace velm {

class RecordingSession;

/// The meeting session controller as the live window's bridge sees it: its
/// published state with change signals, its transcript, the notes it
/// publishes for a finished meeting and the two operations the window uses.
/// `MeetingManagerLiveSource` answers it from `MeetingManager`; tests answer
/// with a fake. Main thread only.
class MeetingLiveSource : public QObject {
    Q_OBJECT
public:
    enum class State { idle, recording, processing };

    /// A summary of a finished meeting with the session it belongs to.
    struct Partial {
        std::weak_ptr<RecordingSession> session;
        QString text;
    };
    struct Final {
        std::weak_ptr<RecordingSession> session;
        MeetingNotesResult value;
    };

    using QObject::QObject;

    virtual State state() const = 0;
    virtual bool usesRealtimeTranscription() const = 0;
    virtual bool isMeetingPaused() const = 0;
    virtual bool isMicMuted() const = 0;
    virtual float inputLevel() const = 0;
    virtual std::optional<QDateTime> recordingStartedAt() const = 0;
    virtual QString startTitle() const = 0;
    virtual std::optional<QString> detectedCallTitle() const = 0;
    /// The speaker-labelled blocks of the meeting being recorded.
    virtual const std::vector<WindowTranscriptSegment>& windowTranscriptSegments() = 0;
    /// The live words heard but not yet confirmed; announced by `transcriptChanged`.
    virtual std::optional<RecordingSegment> hypothesisSegment() const = 0;
    virtual QStringList knownSpeakerNames() const = 0;
    virtual std::shared_ptr<RecordingSession> session() const = 0;
    virtual std::shared_ptr<RecordingSession> lastFinishedSession() const = 0;
    virtual std::optional<Partial> partialSummary() const = 0;
    virtual std::optional<Final> lastSummary() const = 0;
    /// The window's name of the meeting; kept only while recording.
    virtual void renameLiveTitle(const QString& title) = 0;
    /// Writes the window's name and private notes into the recording (the
    /// one recording or just finished) through its own writer; `done`, on
    /// the main thread, says whether meta.json was written.
    virtual void saveWindowNotes(const QString& title, const QString& privateNotes, const QString& privateNotesTitle,
                                 std::function<void(bool written)> done) = 0;

signals:
    void stateChanged();
    void usesRealtimeTranscriptionChanged();
    /// Any of the transcript sources changed.
    void transcriptChanged();
    void isMeetingPausedChanged();
    void detectedCallTitleChanged();
    void isMicMutedChanged();
    void inputLevelChanged();
    void recordingStartedAtChanged();
    void partialSummaryChanged();
    void lastSummaryChanged();
    /// Something failed while the meeting records or is finished.
    void recordingFailed(const velm::MeetingRecordingFailure& failure);
    /// What a failure of `kind` told of is over.
    void recordingFailureResolved(velm::MeetingRecordingFailure::Kind kind);
};

} // namespace velm
