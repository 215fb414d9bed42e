#pragma once

#include "audio/RecordingState.h"
#include "catalog/Model.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace velm {

QString recordingStateName(RecordingState state);

/// What a dictation (the engine at its start, the run at each step) reads of
/// the active mode.
struct DictationModeInfo {
    QString name;
    QString voiceModelID;
    QString languageModelID;
    bool usesLanguageModel = false;
    std::optional<QString> languageModelName;
    QString language;
    bool literalPunctuation = false;
    bool translateToEnglish = false;
    bool realtimeOutput = false;
    bool diarize = false;
    bool useSystemAudio = false;
    bool contextFromActiveApplication = false;
    bool usesDeepgramStreaming = false;
    bool usesScribeStreaming = false;
    bool usesBundledLanguageModel = false;
    /// The vocabulary of the active settings.
    QStringList vocabulary;
};

/// The active mode and the model catalogue as the engine needs them. Main thread.
class DictationModeSource {
public:
    virtual ~DictationModeSource() = default;
    virtual DictationModeInfo activeMode() const = 0;
    /// The catalogue entry, or none.
    virtual std::optional<Model> voiceModel(const QString& id) const = 0;
    /// The organisation policy turns cloud models off.
    virtual bool cloudModelsDisabled() const = 0;
    /// The model's files are complete on disk.
    virtual bool isModelReady(const Model& model) const = 0;
};

/// The recorder as the engine drives it; the real one is adapted by
/// RecorderDictationAdapter. Lifecycle: main thread; sinks: any thread.
class DictationRecorder {
public:
    using SampleSink = std::function<void(const std::vector<float>&)>;
    virtual ~DictationRecorder() = default;
    virtual QCoro::Task<void> startRecording() = 0;
    /// Returns once every captured sample is handed to the session (which
    /// writes its files afterwards, in order).
    virtual QCoro::Task<void> stopRecording() = 0;
    /// Ends capture; nothing further is written.
    virtual QCoro::Task<void> abortRecording() = 0;
    virtual QCoro::Task<bool> hasSlowInputStart() = 0;
    /// Any thread.
    virtual bool isInputLive() const = 0;
    /// Setting hands the samples recorded so far to the new sink first.
    virtual void setLiveSampleSink(SampleSink sink) = 0;
    virtual void setLiveLongFormSink(SampleSink sink) = 0;
    virtual void setLiveVocabSink(SampleSink sink) = 0;
    virtual void setMicrophoneBufferCallback(SampleSink callback) = 0;
    virtual void setSystemBufferCallback(SampleSink callback) = 0;
    virtual void setMixedBufferCallback(SampleSink callback) = 0;
    /// Takes the live Ogg Opus encoder out of the recorder and drops it.
    virtual void dropOpusStreamEncoder() = 0;
    /// Takes the live Ogg Opus encoder out of the recorder, finishes its
    /// stream and deletes the file; returns the file's bytes. None without an
    /// encoder (a second call finds none), on a failure (logged), or when
    /// `samplesTrimmed` says the samples no longer match the stream.
    virtual QCoro::Task<std::optional<QByteArray>> takeRecordedOpusAudio(bool samplesTrimmed) = 0;
    /// Creates and attaches a 16 kHz Ogg Opus stream encoder; throws on failure.
    virtual void attachOpusStreamEncoder() = 0;
    /// Decodes an audio file into 16 kHz mono samples (file import); throws
    /// on failure. Recorders that cannot decode files say so.
    virtual QCoro::Task<std::vector<float>> readSamplesFromFile(QString path);
};

/// A local voice model held open (a whisper.cpp context).
class LoadedVoiceModel {
public:
    virtual ~LoadedVoiceModel() = default;
};

/// Opens and frees local voice models. Main thread.
class VoiceModelBackend {
public:
    virtual ~VoiceModelBackend() = default;
    /// Opens the model's file; throws the engine's error.
    virtual QCoro::Task<std::shared_ptr<LoadedVoiceModel>> openWhisperModel(const Model& model) = 0;
    /// Loads a conformer model by identifier; throws the engine's error.
    virtual QCoro::Task<void> loadConformerModel(const QString& id) = 0;
    virtual void unloadConformerModel() = 0;
};

/// A voice-activity model: speech segments in sample positions.
class VoiceActivityModel {
public:
    struct Segment {
        double start = 0;
        double end = 0;
        friend bool operator==(const Segment&, const Segment&) = default;
    };
    virtual ~VoiceActivityModel() = default;
    /// Throws on failure.
    virtual std::vector<Segment> segments(const std::vector<float>& samples) = 0;
    /// The samples of the segments, each widened by `paddingMs`.
    virtual std::vector<float> speechSamples(const std::vector<float>& samples, const std::vector<Segment>& segments,
                                             int paddingMs) = 0;
};

/// Creates the voice-activity models; none when the model cannot be made.
class VoiceActivityFactory {
public:
    struct Parameters {
        int sampleRate = 16000;
        int windowMs = 32;
        int minSilenceMs = 2000;
        int minSpeechMs = 0;
        float threshold = 0.25f;
    };
    static Parameters mainParameters() { return {}; }
    static Parameters shortClipParameters() { return {16000, 32, 80, 120, 0.5f}; }
    virtual ~VoiceActivityFactory() = default;
    /// Called on the engine's voice-activity strand.
    virtual std::unique_ptr<VoiceActivityModel> create(const Parameters& parameters) = 0;
};

/// The realtime streams of a dictation (cloud sockets and local streams).
/// Main thread.
class DictationStreams {
public:
    virtual ~DictationStreams() = default;
    /// Starts the streams the mode's model uses, with the mode's own model
    /// and the keywords (empty when context from the active application is off).
    virtual QCoro::Task<void> start(const Model& model, QStringList keywords) = 0;
    /// The model streams while the user speaks.
    virtual bool streamsRealtime(const Model& model) const = 0;
    /// The model's stream takes keywords (window and menu texts, vocabulary).
    virtual bool usesKeywords(const Model& model) const = 0;
    /// A recording with this model begins: audio fed from now on is kept
    /// for its stream until the stream connects.
    virtual void prepare(const Model& model) = 0;
    /// Microphone audio for the early-registered socket feed. Any thread.
    virtual void feed(const std::vector<float>& samples) = 0;
    /// Lets each open socket connect and replay what it buffered, then
    /// closes it; true when a socket lost audio.
    virtual QCoro::Task<bool> finishSessions() = 0;
    /// Closes every socket at once.
    virtual void closeSessions() = 0;
    /// Stops a local stream start that may still run.
    virtual QCoro::Task<void> cancelLocalStartup() = 0;
    /// Stops the local stream and waits for its last pass; false when none ran.
    virtual QCoro::Task<bool> stopLocalStream() = 0;
    /// A new recording: the realtime text starts empty (nothing locked).
    virtual void beginRecording() {}
    /// The streams restart after a mode change: the texts are cleared, text
    /// locked before a socket drop is kept for the new stream.
    virtual void clearResults() {}
    /// Clears the accumulated text in the middle of a recording (a re-anchor);
    /// streaming goes on.
    virtual void clearAccumulated() {}
};

/// The decoder that recognises vocabulary words while the user speaks.
/// Any thread.
class LiveVocabularyDecode {
public:
    /// The vocabulary engine's decode of some audio, owned by whoever made
    /// this decoder (it knows the type); null when nothing was decoded.
    using Decoded = std::shared_ptr<const void>;
    virtual ~LiveVocabularyDecode() = default;
    /// Audio as it is recorded.
    virtual void append(const std::vector<float>& samples) = 0;
    /// The final decode over the whole recording. Never throws.
    virtual QCoro::Task<Decoded> finish(std::vector<float> audio) = 0;
    /// The decode of a stretch of the fed audio from `startSample`; null
    /// when the stretch does not match what was fed. Never throws.
    virtual QCoro::Task<Decoded> snapshot(std::vector<float> samples, qint64 startSample) = 0;
};

/// The transcription run that follows the stop. Main thread.
class DictationRun {
public:
    virtual ~DictationRun() = default;
    /// The text to deliver; none when the run ended without one (a failure,
    /// already reported). `cancelled` is requested when the user cancels
    /// during the run; the engine then drops the text (deliverResult).
    virtual QCoro::Task<std::optional<QString>> run(std::vector<float> samples, std::optional<QString> fieldText,
                                                    bool fromFile, std::stop_token cancelled) = 0;
};

/// Time for the engine's waits, so tests can run them without waiting.
class DictationClock {
public:
    virtual ~DictationClock() = default;
    virtual qint64 nowMs() const = 0;
    virtual QCoro::Task<void> sleep(int milliseconds) = 0;
};

/// The wall clock and Qt timers.
class SystemDictationClock final : public DictationClock {
public:
    qint64 nowMs() const override;
    QCoro::Task<void> sleep(int milliseconds) override;
};

} // namespace velm
