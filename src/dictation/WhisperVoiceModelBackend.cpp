/*
 * Opens whisper.cpp model files as contexts that the dictation code can hold, and refuses
 * conformer models with an error.
 */
#include "dictation/WhisperVoiceModelBackend.h"

#include "transcription/WhisperContext.h"
#include "util/Error.h"

namespace velm {

LoadedWhisperModel::LoadedWhisperModel(std::unique_ptr<WhisperContext> context) : m_context(std::move(context)) {}

// Defined here because unique_ptr needs the complete WhisperContext to delete it, and the header
// only declares that type.
LoadedWhisperModel::~LoadedWhisperModel() = default;

WhisperVoiceModelBackend::WhisperVoiceModelBackend(QString supportFolder, NotificationCenter* progressCenter,
                                                   std::shared_ptr<WhisperLoader> loader)
    : m_supportFolder(std::move(supportFolder)), m_progressCenter(progressCenter), m_loader(std::move(loader))
{
}

QCoro::Task<std::shared_ptr<LoadedVoiceModel>> WhisperVoiceModelBackend::openWhisperModel(const Model& model)
{
    const QString path = model.localFileURL(m_supportFolder);
    auto creating = WhisperContext::createContext(path, m_loader, m_progressCenter);
    std::unique_ptr<WhisperContext> context = co_await std::move(creating);
    co_return std::make_shared<LoadedWhisperModel>(std::move(context));
}

QCoro::Task<void> WhisperVoiceModelBackend::loadConformerModel(const QString& id)
{
    throw DomainError(
        QStringLiteral("CohereTranscribeManager"), 1,
        QStringLiteral("The conformer model %1 needs MLX, which is not available on this system.").arg(id));
    // Never reached, but it makes the function a coroutine, so the error arrives when the task is
    // awaited and not at the call.
    co_return;
}

} // namespace velm
