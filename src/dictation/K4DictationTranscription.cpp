/*
 * Sends one recording to the K4 service and sorts the answer into a transcript, the language
 * model's text and the reported durations. When the mode's language model is carried, its text is
 * cleaned, passed through the replacements and stored through a callback, while the speech alone
 * is returned. An error from the send leaves the coroutine before any duration or result is
 * written.
 */
#include "dictation/K4DictationTranscription.h"

#include "modes/TaggedResponse.h"
#include "transcription/K4Cloud.h"
#include "transcription/K4Errors.h"
#include "transcription/TranscriptLimits.h"

#include <QRegularExpression>

#include <cmath>

namespace velm {

namespace {

// Rounds instead of truncating: 0.29f is slightly below 0.29, so its product with 1000 is just
// under 290 and would be cut to 289.
qint64 milliseconds(float seconds)
{
    return qint64(std::round(double(seconds) * 1000.0));
}

} // namespace

QString cleanServerLanguageModelText(const QString& text, bool velmoModeType)
{
    QString cleaned = velmoModeType ? extractTaggedResponse(text) : text;
    static const QRegularExpression thinkBlock(QStringLiteral("<think>([\\s\\S]*?)<\\/think>"));
    // Anchored to the start of the text, so only leading lines holding nothing but the marker word
    // go; a first word such as thoughtful stays.
    static const QRegularExpression thinkLines(QStringLiteral("^(?:\\s*(?:think|thought)\\s*(?:\\r?\\n|$))+"),
                                               QRegularExpression::CaseInsensitiveOption);
    // Blocks go first, so that a marker line behind one becomes the start: a block followed by the
    // lines "thought" and "Hello" leaves "Hello".
    cleaned.remove(thinkBlock);
    cleaned.remove(thinkLines);
    // An answer goes where transcripts go: no terminal or reordering controls.
    return withoutControlCharacters(cleaned).trimmed();
}

// The durations are written after the suspension, so the caller must keep that object alive until
// the task ends. The send function must be set; the other two callbacks may be empty.
QCoro::Task<TranscriptPiece> transcribeWithK4Cloud(K4DictationRequest request, K4DictationDependencies dependencies,
                                                   K4ServerDurations& durations)
{
    K4TranscriptionRequest sent;
    // Samples and Opus bytes are moved out as they are not needed again; the prompt is copied
    // because it is stored with the result later.
    sent.samples = std::move(request.samples);
    sent.language = request.language;
    sent.vocabulary = request.vocabulary;
    sent.sendsPrompt = request.carried;
    sent.enableAudioVocab = false;
    sent.prompt = request.prompt;
    sent.encodedAudio = std::move(request.opusAudio);
    // The server drops silence only when no on-device pass has done it already.
    sent.silenceGate = !request.onDeviceVADApplied;
    auto sending = dependencies.send(std::move(sent));
    const K4TranscriptionResult result = co_await std::move(sending);

    if (result.asrDuration)
        durations.asrMs = milliseconds(*result.asrDuration);
    if (request.carried) {
        QString finished = cleanServerLanguageModelText(result.text, request.velmoModeType);
        if (dependencies.applyReplacements)
            finished = dependencies.applyReplacements(finished);
        // Set before the save below, which passes this duration on.
        if (result.llmDuration)
            durations.llmMs = milliseconds(*result.llmDuration);
        if (dependencies.saveLanguageModelResult)
            dependencies.saveLanguageModelResult(finished, request.prompt, durations.llmMs);
    }
    // With the language model on the server, "text" is its answer and
    // "transcription" the speech; without it "text" is the speech.
    TranscriptPiece transcript{request.carried ? result.transcription : result.text,
                               {result.segments.cbegin(), result.segments.cend()}};
    co_return transcript;
}

} // namespace velm
