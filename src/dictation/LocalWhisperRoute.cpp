/*
 * Hands out the whisper context of the model the dictation engine has loaded, and runs
 * transcriptions on it. whisperContext() has the engine load the given model first and throws when
 * no whisper model comes of it. transcribe() loads nothing: it takes the model the engine holds as
 * the run starts. Both throw unavailableError() before they ask for the engine when the library is
 * not built in.
 */
#include "dictation/LocalWhisperRoute.h"

#include "dictation/DictationEngine.h"
#include "dictation/WhisperCppPath.h"
#include "dictation/WhisperVoiceModelBackend.h"
#include "transcription/WhisperContext.h"

namespace velm {

LocalWhisperRoute::LocalWhisperRoute(std::function<DictationEngine*()> engine, bool libraryBuilt)
    // This build has no term vocabulary: transcripts pass through unchanged.
    : m_engine(std::move(engine)), m_libraryBuilt(libraryBuilt),
      m_vocabulary([](const QStringList&) { return std::shared_ptr<const TextVocabulary>(); })
{
}

LocalWhisperRoute::LocalWhisperRoute(std::function<DictationEngine*()> engine)
    : LocalWhisperRoute(std::move(engine), isWhisperLibraryBuilt())
{
}

DomainError LocalWhisperRoute::unavailableError()
{
    return DomainError(QStringLiteral("VoiceModelEngines"), 1,
                       QStringLiteral("The local whisper.cpp engine is not available in this version. "
                                      "Choose another voice model."));
}

QCoro::Task<WhisperContext*> LocalWhisperRoute::whisperContext(const Model& model)
{
    if (!m_libraryBuilt)
        throw unavailableError();
    // The load below suspends, and the engine may be destroyed meanwhile: the QPointer then turns
    // null, which the check after the await sees, where a plain pointer would dangle.
    QPointer<DictationEngine> engine = m_engine ? m_engine() : nullptr;
    if (!engine)
        throw unavailableError();
    auto loading = engine->ensureWhisperModelLoaded(model);
    co_await std::move(loading);
    if (!engine)
        throw DictationModelError(DictationModelError::Kind::couldNotLoadModel);
    auto* loaded = dynamic_cast<LoadedWhisperModel*>(engine->loadedVoiceModel().get());
    if (!loaded)
        throw DictationModelError(DictationModelError::Kind::couldNotLoadModel);
    co_return &loaded->context();
}

QCoro::Task<TranscriptPiece> LocalWhisperRoute::transcribe(Run run)
{
    if (!m_libraryBuilt)
        throw unavailableError();
    DictationEngine* engine = m_engine ? m_engine() : nullptr;
    // Held for the whole run: the idle unload only drops the engine's reference.
    const std::shared_ptr<LoadedVoiceModel> held = engine ? engine->loadedVoiceModel() : nullptr;
    // Null when nothing is loaded and also when the loaded model is not a whisper one; the lambda
    // below then answers a null context. The raw pointer stays valid through the await because
    // `held` lives in this coroutine's frame.
    auto* whisper = dynamic_cast<LoadedWhisperModel*>(held.get());
    WhisperRunOptions options;
    options.language = run.language;
    options.translate = run.translate;
    options.fieldText = std::move(run.fieldText);
    options.vocabulary = std::move(run.vocabulary);
    options.tokenTimestamps = run.tokenTimestamps;
    auto running =
        transcribeWithWhisperCpp([whisper]() -> WhisperContext* { return whisper ? &whisper->context() : nullptr; },
                                 m_vocabulary, std::move(run.samples), std::move(options));
    TranscriptPiece piece = co_await std::move(running);
    co_return piece;
}

} // namespace velm
