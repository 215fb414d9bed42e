/*
 * Takes an audio or video file from a link or a picker through the dictation engine. start settles
 * on a path; transcribe then shows the recording view where it is enabled, has the models made
 * ready and awaits the engine. This object may be destroyed during any of the waits, so a weak
 * self pointer is tested before members are used again. A failed transcription is logged and
 * closes the recording window.
 */
#include "app/FileTranscription.h"

#include "app/ApplicationWindows.h"
#include "app/ModelReadiness.h"
#include "app/RecordingWindowPresenter.h"
#include "app/TranscribeFilePicker.h"
#include "dictation/DictationEngine.h"
#include "input/ShortcutManager.h"
#include "util/Logger.h"

#include <QPointer>
#include <QUrl>

namespace velm {

FileTranscription::FileTranscription(DictationEngine& engine, ModelReadiness& readiness,
                                     RecordingWindowPresenter& presenter, ApplicationWindows& windows,
                                     ShortcutManager& shortcuts, TranscribeFilePicker& picker, QObject* parent)
    : QObject(parent), m_engine(engine), m_readiness(readiness), m_presenter(presenter), m_windows(windows),
      m_shortcuts(shortcuts), m_picker(picker)
{
}

FileTranscription::~FileTranscription() = default;

void FileTranscription::start(const QVariant& object)
{
    // The picker may answer after this object is gone; the weak pointer then lets the answer drop.
    QPointer<FileTranscription> self(this);
    const auto transcribeChosen = [self](const QString& path) {
        if (self)
            self->transcribe(path);
    };
    if (object.typeId() == QMetaType::QUrl && object.toUrl().isLocalFile()) {
        transcribeChosen(object.toUrl().toLocalFile());
        return;
    }
    m_picker.chooseFileToTranscribe(transcribeChosen);
}

QCoro::Task<void> FileTranscription::transcribe(QString path)
{
    QPointer<FileTranscription> self(this);
    if (m_presenter.recordingViewEnabled()) {
        m_shortcuts.setShortcutsActive({VLKeyboardShortcutName::cancelRecording}, true);
        logDebug("Present recording view: Transcribe from file");
        m_windows.presentRecordingView();
    }
    // The voice model is a condition: if it is not ready, the work ends here. The language model
    // further down is only waited for, and the transcription goes on whatever came of it.
    auto loadingVoiceModel = m_readiness.ensureVoiceModelLoaded();
    const bool voiceModelReady = co_await std::move(loadingVoiceModel);
    if (!self || !voiceModelReady)
        co_return;
    auto preparingLanguageModel = m_readiness.ensureLanguageModelReady();
    co_await std::move(preparingLanguageModel);
    if (!self)
        co_return;
    try {
        auto transcribing = m_engine.transcribeAudioFile(path);
        co_await std::move(transcribing);
    } catch (const std::exception& error) {
        // The engine has already discarded the session; the file name stays out of the log.
        logErrorMessage(QStringLiteral("Transcribing a file failed: ") + QString::fromUtf8(error.what()));
        if (self)
            m_presenter.closeRecordingWindow();
    }
}

} // namespace velm
