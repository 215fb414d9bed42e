#pragma once

#include "audio/RecorderPorts.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace velm {

/// What the application needs of the dictation engine. The engine publishes
/// its state changes itself ("whisperStateChange" on the bus). Main thread only.
class RecordingEngine {
public:
    virtual ~RecordingEngine() = default;

    virtual RecordingState currentState() const = 0;
    virtual void setState(RecordingState state) = 0;
    /// True while startRecording() runs.
    virtual bool isStartingRecording() const = 0;
    /// Set by the recording control when a stop arrives during a start; the
    /// engine clears it when a start begins.
    virtual bool isStopRequestedDuringStart() const = 0;
    virtual void setStopRequestedDuringStart(bool requested) = 0;
    /// The current dictation began more than 30 seconds ago.
    virtual bool isLongRecording() const = 0;
    /// Percentage of the running transcription, 0 to 100.
    virtual int progress() const = 0;

    /// Claims the microphone and records; throws a user-facing error on failure.
    virtual QCoro::Task<void> startRecording() = 0;
    /// Stops capture and transcribes; the completion arrives later.
    virtual QCoro::Task<void> stopRecording(const QString& text) = 0;
    /// Stops capture without transcribing and discards the dictation.
    virtual QCoro::Task<void> cancelRecording() = 0;
    /// Replaces the realtime streams with the active mode's while recording;
    /// does nothing otherwise.
    virtual QCoro::Task<void> restartRealtimeStreaming() = 0;

    /// Id of the voice model in memory, if any.
    virtual std::optional<QString> loadedModel() const = 0;
    /// Loads the active mode's voice model; throws on failure.
    virtual QCoro::Task<void> loadModel() = 0;
};

} // namespace velm
