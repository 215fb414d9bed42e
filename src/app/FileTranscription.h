#pragma once

#include <QCoroTask>
#include <QObject>
#include <QVariant>

namespace velm {

class ApplicationWindows;
class DictationEngine;
class ModelReadiness;
class RecordingWindowPresenter;
class ShortcutManager;
class TranscribeFilePicker;

/// Transcribes an audio or video file through the dictation ("startTranscribeFromFile"
/// and the transcribe-file link). Main thread only.
class FileTranscription : public QObject {
    Q_OBJECT
public:
    FileTranscription(DictationEngine& engine, ModelReadiness& readiness, RecordingWindowPresenter& presenter,
                      ApplicationWindows& windows, ShortcutManager& shortcuts, TranscribeFilePicker& picker,
                      QObject* parent = nullptr);
    ~FileTranscription() override;

    /// A file URL is transcribed; anything else asks the user for a file.
    void start(const QVariant& object);
    /// Loads the models the active mode needs, then transcribes the file.
    QCoro::Task<void> transcribe(QString path);

private:
    DictationEngine& m_engine;
    ModelReadiness& m_readiness;
    RecordingWindowPresenter& m_presenter;
    ApplicationWindows& m_windows;
    ShortcutManager& m_shortcuts;
    TranscribeFilePicker& m_picker;
};

} // namespace velm
