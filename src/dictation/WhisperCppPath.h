#pragma once

#include "dictation/TranscriptPiece.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace velm {

class VelmovocabCache;
class WhisperContext;

/// The language's vocabulary phrase, then a space and the field text when
/// one is given (also when it is empty).
QString whisperPrompt(const QString& languageCode, const std::optional<QString>& fieldText);
/// The mode's language as whisper.cpp names it.
QString whisperLanguageCode(const QString& code);

struct WhisperRunOptions {
    QString language; ///< The mode's language code.
    bool translate = false;
    std::optional<QString> fieldText;
    QStringList vocabulary;
    bool tokenTimestamps = false;
};

/// Transcribes with the loaded whisper.cpp context (none: empty text), then
/// swaps spotted vocabulary terms in. Never fails; the caller holds the
/// whisper.cpp runner lease. Main thread.
QCoro::Task<TranscriptPiece> transcribeWithWhisperCpp(std::function<WhisperContext*()> context,
                                                      VelmovocabCache& vocabulary, std::vector<float> samples,
                                                      WhisperRunOptions options);

} // namespace velm
