/*
 * Runs the loaded whisper.cpp context over the samples in two steps, transcribe then fetch, and
 * passes the text and segments through the vocabulary swap. The mode's language and the field text
 * shape the prompt and the language code handed to the context.
 */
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

// Only these two codes are mapped; any other, such as "de", passes unchanged.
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
    // The prompt holds the focused field's text: only its length is logged.
    logDebug(QStringLiteral("Using a prompt of %1 chars").arg(prompt.size()));
    if (WhisperContext* whisper = context())
        co_await whisper->fullTranscribe(std::move(samples), whisperLanguageCode(options.language), options.translate,
                                         prompt, options.tokenTimestamps);
    WhisperTranscription transcription;
    // The context is asked for again since the callback may give another one, or none, after the
    // wait; with none the transcription stays empty.
    if (WhisperContext* whisper = context())
        transcription = co_await whisper->getTranscription(options.tokenTimestamps);
    const auto swapped = vocabulary.swapTerms(transcription.text, transcription.segments, options.vocabulary);
    // The comparison decides only whether to log; the swapped text and segments are returned
    // either way.
    if (swapped.text != transcription.text) {
        logDebug(QStringLiteral("[Velmovocab] Text-only pass changed the transcript (%1 -> %2 chars)")
                     .arg(transcription.text.size())
                     .arg(swapped.text.size()));
    }
    co_return TranscriptPiece{swapped.text, {swapped.segments.cbegin(), swapped.segments.cend()}};
}

} // namespace velm
