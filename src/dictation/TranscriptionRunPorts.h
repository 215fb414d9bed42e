#pragma once

#include "catalog/Model.h"
#include "dictation/DictationPorts.h"
#include "history/RecordingMetadataParts.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace velm {

class RecordingSession;

/// The text of a failure: an exception's message, else "unknown error".
QString describeFailure(std::exception_ptr error);

/// Per-recording state shared by the run and the engine dispatch; reset at
/// the start of every run so nothing of one recording reaches the next.
struct RecordingRunState {
    std::optional<qint64> serverASRDurationMs;
    std::optional<qint64> serverLLMDurationMs;
    bool silenceRemovalTrimmedSamples = false;
    bool onDeviceVADApplied = false;
};

using SpeechSegments = std::vector<VoiceActivityModel::Segment>;

/// The dictation engine and the application as the run needs them. Main thread.
class TranscriptionRunHost {
public:
    virtual ~TranscriptionRunHost() = default;
    virtual DictationModeInfo activeMode() const = 0;
    virtual std::optional<Model> voiceModel(const QString& id) const = 0;
    /// True when no organisation policy forbids cloud models.
    virtual bool cloudModelsAllowed() const = 0;
    /// A Bool setting of the user defaults.
    virtual bool boolSetting(const QString& key) const = 0;
    virtual QString selectedDeviceID() const = 0;
    /// The prompt context of the active mode and its language model, gathered
    /// once at the start of a run. Never fails: an unreadable source is left out.
    virtual QCoro::Task<QJsonObject> renderPromptContext(const DictationModeInfo& mode) = 0;
    /// The realtime transcript so far, untrimmed.
    virtual QString realtimeTranscriptText() const = 0;
    /// The run's samples went to the speech engine (sent, or handed to a
    /// local engine): main-thread work from here on no longer holds them up.
    virtual void samplesSentToEngine() {}
    /// True when a live stream heard the whole recording and gave its text:
    /// that text is the transcript, however long the recording.
    virtual bool realtimeTranscriptCoversRecording() const = 0;
    /// The short-clip voice-activity model's segments; none without a model. Throws.
    virtual QCoro::Task<std::optional<SpeechSegments>> shortClipSegments(std::vector<float> samples) = 0;
    /// The main voice-activity model's segments; none without a model. Throws.
    /// `samples` stays valid until the task ends (no copy of a long recording).
    virtual QCoro::Task<std::optional<SpeechSegments>> speechSegments(const std::vector<float>& samples) = 0;
    /// The engine's silence-removal segments (its voice-activity pass). Throws.
    /// `samples` stays valid until the task ends (no copy of a long recording).
    struct SilencePass {
        SpeechSegments segments;
        bool applied = false;
    };
    virtual QCoro::Task<SilencePass> silenceRemovalSegments(const std::vector<float>& samples) = 0;
    /// The vocabulary of the active settings.
    virtual QStringList settingsVocabulary() const = 0;
    /// Texts of the frontmost application's UI trees.
    virtual QCoro::Task<QStringList> interfaceTexts() = 0;
    virtual void scheduleVoiceModelUnload() = 0;
    /// Loads a conformer model by identifier ahead of its chunks; throws on
    /// failure. Only a head start: without it each chunk loads the model.
    virtual QCoro::Task<void> loadConformerModel(const QString& id);
    /// Speaker labels over the untrimmed samples; the segments as given when no diarizer is present.
    virtual QCoro::Task<std::vector<RecordingSegment>> diarize(std::vector<float> samples,
                                                               std::vector<RecordingSegment> segments) = 0;
    virtual QCoro::Task<QString> postFilter(QString text) = 0;
    virtual std::shared_ptr<RecordingSession> dictationSession() const = 0;
    /// The engine's error path: the user is told, the recording stays for a retry.
    virtual void reportFailure(std::exception_ptr error) = 0;
    /// The transcription failed after the live stream lost part of the
    /// recording, and the stream's text was delivered in its place: the user
    /// is told that its end may be missing; the recording stays for a retry.
    virtual void reportStreamedTextKept(std::exception_ptr error) = 0;
    /// Posts "activeTranscribeProgressUpdate".
    virtual void postProgress(int percent) = 0;
    virtual qint64 nowMs() const = 0;
};

/// Options of one voice-model transcription.
struct VoiceModelRequest {
    std::vector<float> samples;
    std::optional<QString> fieldText;
    QStringList vocabulary;
    bool fromFile = false;
    /// One chunk of a long recording: the realtime transcript and the
    /// recording's Opus file belong to the whole recording, so neither is used.
    bool partOfLongRecording = false;
};

/// The result of the engine choice: an error comes with no text.
struct VoiceModelResult {
    QString text;
    std::vector<RecordingSegment> segments;
    std::exception_ptr error;
    /// As TranscriptPiece::timedOnWholeRecording.
    bool timedOnWholeRecording = false;
};

/// The engine choice with its retries. Main thread.
class VoiceModelTranscriber {
public:
    virtual ~VoiceModelTranscriber() = default;
    virtual QCoro::Task<VoiceModelResult> transcribe(VoiceModelRequest request) = 0;
};

} // namespace velm
