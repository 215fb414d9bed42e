#pragma once

#include "audio/RecorderPorts.h"
#include "catalog/Model.h"
#include "meeting/MeetingLanguageTracker.h"
#include "modes/Mode.h"
#include "transcription/RecordingSegment.h"

#include <QCoroTask>
#include <QDateTime>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

// What the meeting controller needs of its neighbours, each behind a small
// interface: the composition root adapts the real services, tests script them.
namespace velm {

class RecordingSession;

/// The meeting mode and the voice-model catalogue. Main thread.
class MeetingModes {
public:
    virtual ~MeetingModes() = default;
    /// The system meeting mode, created when missing.
    virtual Mode ensureMeetingMode() = 0;
    virtual bool meetingModelsNeedSetup(const Mode& mode) const = 0;
    virtual std::optional<Model> voiceModel(const QString& id) const = 0;
    /// Files complete, download finished and not still preloading.
    virtual bool isModelReady(const Model& model) const = 0;
    /// Warms a local model under its runner's lease at deferrable priority,
    /// labelled "meeting-preload"; other models return at once. Throws the
    /// engine's error.
    virtual QCoro::Task<void> preloadVoiceModel(Model /*model*/) { co_return; }
};

/// The shared microphone. Main thread; the tap runs on the microphone's thread.
class MeetingMicrophone {
public:
    /// `capturedAt`: when the block's first sample was captured, on the
    /// SoundCaptureClock; NaN when the microphone cannot tell.
    using Tap = std::function<void(const std::vector<float>& samples, double capturedAt)>;
    virtual ~MeetingMicrophone() = default;
    /// Registers a tap of 16 kHz mono blocks on `deviceID`; throws when the
    /// microphone cannot start. Never blocks the main thread.
    virtual QCoro::Task<QUuid> addTap(uint32_t deviceID, Tap tap) = 0;
    /// Removes the tap; unknown ids are ignored. Never blocks the main thread.
    virtual void removeTap(const QUuid& id) = 0;
};

/// Input-device queries of the audio device manager. Main thread; a query may
/// never answer, its caller bounds it.
class MeetingInputDevices {
public:
    virtual ~MeetingInputDevices() = default;
    /// The user's selected device, or the system default when the user follows it.
    virtual QCoro::Task<std::optional<VLAudioDevice>> currentInputDevice() = 0;
    virtual QCoro::Task<std::optional<uint32_t>> defaultInputDeviceID() = 0;
    /// Lifts a playback suppression a dictation in progress holds.
    virtual void liftPlaybackSuppressionForMeeting() = 0;
};

/// The system-audio hub: what other applications play. Main thread; buffers
/// and states arrive on the hub's delivery thread.
class MeetingSystemAudio {
public:
    /// `capturedAt`: when the block's first sample left the loudspeaker, on
    /// the SoundCaptureClock; NaN when the source cannot tell.
    using BufferHandler = std::function<void(const std::vector<float>& samples, double capturedAt)>;
    using StateHandler = std::function<void(bool alive, std::optional<QString> error)>;
    virtual ~MeetingSystemAudio() = default;
    virtual QCoro::Task<QUuid> subscribe(BufferHandler onBuffer, StateHandler onState) = 0;
    virtual QCoro::Task<void> unsubscribe(QUuid id) = 0;
    /// Starts the capture again; `reason` goes to the hub's log.
    virtual QCoro::Task<void> restart(QString /*reason*/) { co_return; }
};

/// Keeps the machine from idle sleep while a meeting records. Main thread.
class MeetingSleepGuard {
public:
    virtual ~MeetingSleepGuard() = default;
    /// `onFailure` runs on the main thread, at once or later, each time
    /// sleep could not be held off (never after `allowIdleSleep`).
    virtual void preventIdleSleep(std::function<void()> onFailure) = 0;
    virtual void allowIdleSleep() = 0;
};

/// A calendar event around a moment.
struct MeetingCalendarEvent {
    QString id;
    QString title;
    QStringList attendees;
};

/// The calendar as meeting start reads it. Main thread; never blocks it.
class MeetingCalendar {
public:
    virtual ~MeetingCalendar() = default;
    virtual QCoro::Task<std::optional<MeetingCalendarEvent>> meetingEvent(QDateTime moment) = 0;
};

/// The live transcript of the running meeting, whatever route makes it.
/// `start`, `stopAndDrain` and `cancel` on the main thread; `append` on the
/// capture executor, non-blocking. Updates reach the controller on the main
/// thread through the handler installed by `start`.
class MeetingLiveTranscriptPort {
public:
    /// Sent after every rebuild of the live transcript, changed or not.
    struct Update {
        QString text;
        std::vector<RecordingSegment> segments;
        std::vector<LanguageSpan> languageSpans;
        /// The words heard but not yet confirmed; none when there are none.
        std::optional<RecordingSegment> hypothesis;
        /// Where audio still waiting for its text begins (meeting seconds),
        /// while text after it is here already; none when nothing waits.
        std::optional<double> untranscribedFrom;
    };
    struct Final {
        QString text;
        std::vector<RecordingSegment> segments;
        std::vector<LanguageSpan> languageSpans;
        /// The transcriber's compute time in milliseconds; none without one.
        std::optional<qint64> processingTime;
    };
    virtual ~MeetingLiveTranscriptPort() = default;
    /// Starts transcribing `session`, which the capture keeps writing.
    /// Returns false when the route cannot run (the meeting records anyway).
    virtual bool start(std::shared_ptr<RecordingSession> session, Mode mode, std::optional<Model> model,
                       std::function<void(Update)> onUpdate) = 0;
    /// The mix just written, covering [from, to) of the meeting timeline.
    virtual void append(const std::vector<float>& mix, qint64 from, qint64 to) = 0;
    /// A pause: transcribe what is held.
    virtual void pause() = 0;
    /// Chunks cut from now on use `model`.
    virtual void switchVoiceModel(Mode /*mode*/, std::optional<Model> /*model*/) {}
    /// The stop, before output.ogg is finished: a realtime stream replays
    /// what it holds and ends; one that lost audio hands the rest to the
    /// transcriber. Routes without a stream return at once.
    virtual QCoro::Task<void> finishRealtime() { co_return; }
    /// Ends the live transcript and returns the final one.
    virtual QCoro::Task<Final> stopAndDrain() = 0;
    /// Drops everything (a discarded meeting).
    virtual void cancel() = 0;
    /// `onFailure` runs on the main thread each time a stretch of the meeting
    /// could not be transcribed (it is tried again later), with the reason.
    virtual void setChunkFailureHandler(std::function<void(QString detail)> /*onFailure*/) {}
};

/// The notes of a finished meeting as the controller publishes them.
struct MeetingNotesResult {
    QString title;
    QString summaryBody; ///< Markdown without its "# " title line; the transcript when no notes were written.
    bool succeeded = false;
    QString rawResponse;
    QString prompt;
    qint64 processingTime = 0; ///< Milliseconds; 0 when no model ran.
    std::optional<Model> languageModel;
    QString generatedTitle;
    /// The template the notes were written with; none when no template was used.
    std::optional<QString> templateKey;
    QString templateName;
};

/// Notes written from a finished meeting's transcript. Main thread.
class MeetingNotesPort {
public:
    struct Request {
        QString transcript;
        QString title; ///< Empty: the meeting has none.
        std::optional<QString> templateKey;
        std::optional<QString> calendarTitle;
        QStringList attendees;
        QDateTime date;
        std::optional<Mode> mode; ///< The meeting's mode; none: transcript-only notes.
        std::optional<QString> userName;
        std::optional<QString> ownEmail;
        /// The languages spoken, by stretch; empty: from the mode and the transcript.
        std::vector<LanguageSpan> languageSpans;
        /// The notes so far, up to their last completed line, as they are
        /// written; main thread. Empty: nobody follows them.
        std::function<void(const QString&)> onCompletedLines;
    };
    virtual ~MeetingNotesPort() = default;
    /// Never throws; a failure answers the transcript itself with `succeeded` false.
    virtual QCoro::Task<MeetingNotesResult> summarize(Request request, std::stop_token stop) = 0;
};

/// Notes without a language model: the transcript itself under a title made
/// from the date and its first words. Nothing is stored.
class TranscriptOnlyMeetingNotes final : public MeetingNotesPort {
public:
    static MeetingNotesResult transcriptOnly(const QString& transcript, const QDateTime& date);
    QCoro::Task<MeetingNotesResult> summarize(Request request, std::stop_token stop) override;
};

/// Speaker labelling of a meeting: the streaming diarization fed while it
/// records and awaited at the stop, and the speaker identities and call
/// roster names. Later work fills it in; until then the base prepares no
/// diarizer, labels nothing and waits for nothing. Main thread, but
/// `feedCapture`, which runs on the capture executor and never waits.
class MeetingSpeakerLabelling {
public:
    /// Reconciled speakers of `session`: segments labelled with stable ranks,
    /// and the speaker each rank stands for.
    /// One stretch of a diarized voice on the meeting timeline (seconds).
    struct TimelineVoice {
        qint64 mint = 0;
        float start = 0;
        float end = 0;
        std::optional<QString> stream; ///< "sys", "mic"; absent without a microphone diarizer.
        bool operator==(const TimelineVoice&) const = default;
    };
    struct Publication {
        const RecordingSession* session = nullptr;
        std::vector<LabeledSegment> segments;
        std::map<qint64, qint64> rankIdentities;
        /// The voices the segments stand for, the evidence of the name vote.
        std::vector<TimelineVoice> voices;
    };
    using PublicationHandler = std::function<void(Publication)>;

    virtual ~MeetingSpeakerLabelling() = default;
    /// A new meeting, `session`: forget the previous one's speakers.
    virtual void resetStreamingDiarization(std::shared_ptr<RecordingSession> /*session*/) {}
    /// Prepares the diarizers for `session` while it records.
    virtual QCoro::Task<void> prepareDiarizationWhileRecording(std::shared_ptr<RecordingSession> /*session*/)
    {
        co_return;
    }
    /// The cleaned microphone and the system audio of one flushed span, [from, to) on the timeline.
    virtual void feedCapture(const std::vector<float>& /*microphone*/, const std::vector<float>& /*system*/,
                             qint64 /*from*/, qint64 /*to*/)
    {
    }
    /// Waits, bounded, for labelling to catch up before the final pass.
    virtual QCoro::Task<void> waitForDiarizationAtStop(std::shared_ptr<RecordingSession> /*session*/) { co_return; }
    /// After the final flush: finishes both streams and publishes the final speakers.
    virtual QCoro::Task<void> finishStreamingDiarization(std::shared_ptr<RecordingSession> /*session*/) { co_return; }
    /// Where reconciled speakers go; called on the main thread.
    virtual void setPublicationHandler(PublicationHandler /*handler*/) {}
    /// Why live labelling is unavailable; none while it works or before it ran.
    virtual std::optional<QString> streamingDiarizerUnavailableReason() const { return std::nullopt; }
    // Speaker identity jobs of the roster names, run in order on the
    // labelling's own queue; those with a session apply only to it.
    virtual void setSpeakerRosterSize(std::optional<qint64> /*size*/) {}
    virtual void setSpeakerNameOverrides(std::map<qint64, QString> /*names*/) {}
    virtual void setAttributedMints(std::set<qint64> /*mints*/, const RecordingSession* /*session*/) {}
    /// Reconciles the speakers again and publishes them.
    virtual void reconcileSpeakerIdentities(bool /*isFinal*/, const RecordingSession* /*session*/) {}
};

/// Later parts of the meeting that are not here yet: the detection service's
/// notices, the speaker monitor, the recorder pill's waveform, the meeting
/// window. Each call of the base class does nothing. Main thread.
class MeetingNeighbours {
public:
    virtual ~MeetingNeighbours() = default;
    virtual void meetingRecordingDidStart(const QDateTime& /*at*/) {}
    virtual void meetingRecordingDidEnd() {}
    virtual void setSpeakerMonitorActive(bool /*active*/) {}
    virtual void noteAudioActivity() {}
    virtual void pushPillWaveform(const QDateTime& /*at*/, float /*mic*/, float /*system*/) {}
    virtual void resetPillWaveform() {}
    virtual void dismissMeetingToast() {}
    /// Shows the live meeting window (`fresh` false: as it was).
    virtual void showMeetingWindow(bool /*fresh*/) {}
    /// The reason the last start failed or the meeting stopped, for the window.
    virtual void setStartError(const std::optional<QString>& /*message*/) {}
};

} // namespace velm
