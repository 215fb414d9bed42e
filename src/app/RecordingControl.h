#pragma once

#include <QCoroTask>
#include <QObject>

#include <optional>

namespace velm {

class ApplicationState;
class RecordingEngine;
class ModelReadiness;
class NotificationCenter;
class RecordingEnvironment;

/// Starts, stops, cancels and continues dictations. Every way of driving a
/// dictation (shortcuts, menu, windows, links) ends here. Main thread only.
class RecordingControl : public QObject {
    Q_OBJECT
public:
    static constexpr auto kCancelShortcut = "cancelRecording";
    static constexpr auto kSubmitShortcut = "actionSubmit";

    /// Observes "toggleRecording", "stopRecording", "cancelRecording",
    /// "continueRecording" and "initializeRecording" on `bus`.
    RecordingControl(RecordingEngine* engine, ApplicationState& state, RecordingEnvironment& environment,
                     ModelReadiness& readiness, NotificationCenter& bus, QObject* parent = nullptr);

    /// Starts when idle, stops when recording, otherwise does nothing.
    QCoro::Task<void> toggleRecording();
    QCoro::Task<void> startRecordingIfIdle();
    QCoro::Task<void> stopRecordingIfActive();
    /// The main part runs on the next turn of the event loop.
    void cancelRecording();
    /// "Keep recording": leaves the cancel confirmation.
    void continueRecording();

    /// May switch to the mode of the frontmost application or page.
    QCoro::Task<void> applyModeForFrontmostApplication();
    /// Shows the recording window and starts the engine in tasks of its own.
    void beginRecording();

    int recordingStartGeneration() const { return m_recordingStartGeneration; }
    /// Finished once the engine start of the latest beginRecording() is done.
    bool isEngineStartRunning() const { return m_engineStartRunning; }

signals:
    /// The engine's start failed (after the alert was shown).
    void engineStartFailed();
    /// The engine start of the latest beginRecording() is done, either way.
    void engineStartFinished();

private:
    QCoro::Task<void> startDictation();
    QCoro::Task<void> runEngineStart();
    QCoro::Task<void> stopDictation();
    void finishCancel();

    RecordingEngine* m_engine;
    ApplicationState& m_state;
    RecordingEnvironment& m_environment;
    ModelReadiness& m_readiness;
    NotificationCenter& m_bus;
    int m_recordingStartGeneration = 0;
    bool m_engineStartRunning = false;
    bool m_microphoneAccessGranted = false;
};

} // namespace velm
