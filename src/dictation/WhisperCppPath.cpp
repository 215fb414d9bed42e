#include "dictation/WhisperCppPath.h"

#include "modes/Language.h"
#include "transcription/VelmovocabCache.h"
#include "transcription/WhisperContext.h"
#include "util/Logger.h"

namespace velm {

QString whisperPrompt(const QString& languageCode, const std::optional<QString>& fieldText)
{
    QString prompt = Language::find(languageCode).vocabularyString;
    if (fieldText)
        prompt += QLatin1Char(' ') + *fieldText;
    return prompt;
}

QString whisperLanguageCode(const QString& code)
{
    if (code == QLatin1String("zh-TW"))
        return QStringLiteral("zh");
    if (code == QLatin1String("en-UK"))
        return QStringLiteral("en");
    return code;
}

QCoro::Task<TranscriptPiece> transcribeWithWhisperCpp(std::function<WhisperContext*()> context,
                                                      VelmovocabCache& vocabulary, std::vector<float> samples,
                                                      WhisperRunOptions options)
{
    const QString prompt = whisperPrompt(options.language, options.fieldText);
    logDebug(QStringLiteral("Using prompt string %1").arg(prompt));
    if (WhisperContext* whisper = context())
        co_await whisper->fullTranscribe(std::move(samples), whisperLanguageCode(options.language), options.translate,
                                         prompt, options.tokenTimestamps);
    WhisperTranscription transcription;
    if (WhisperContext* whisper = context())
        transcription = co_await whisper->getTranscription(options.tokenTimestamps);
    const auto swapped = vocabulary.swapTerms(transcription.text, transcription.segments, options.vocabulary);
    if (swapped.text != transcription.text) {
        logDebug(QStringLiteral("[Velmovocab][raw]   \"%1\"").arg(transcription.text));
        logDebug(QStringLiteral("[Velmovocab][final] \"%1\" (text-only pass)").arg(swapped.text));
    }
    co_return TranscriptPiece{swapped.text, {swapped.segments.cbegin(), swapped.segments.cend()}};
}

} // namespace velm
