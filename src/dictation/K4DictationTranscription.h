#pragma once

#include "dictation/TranscriptPiece.h"

#include <QByteArray>
#include <QCoroTask>
#include <QStringList>

#include <functional>
#include <optional>

namespace velm {

struct K4TranscriptionRequest;
struct K4TranscriptionResult;

/// The language model's text as the K4 service returns it, finished: the
/// tagged response of the "velmo" mode type, thinking removed, trimmed.
QString cleanServerLanguageModelText(const QString& text, bool velmoModeType);

/// One dictation sent to the K4 cloud service, with the mode's language
/// model run on the server when the voice model carries it.
struct K4DictationRequest {
    std::vector<float> samples;
    QString language;
    QStringList vocabulary;
    /// The mode's language model runs on the server.
    bool carried = false;
    QString prompt; ///< Empty unless carried.
    bool velmoModeType = false;
    std::optional<QByteArray> opusAudio;
    bool onDeviceVADApplied = false;
};

/// What the regional service's dictation is given.
struct K4DictationDependencies {
    /// The service client (K4Cloud::transcribe); throws its error.
    std::function<QCoro::Task<K4TranscriptionResult>(K4TranscriptionRequest)> send;
    /// The user's replacement rules.
    std::function<QString(const QString&)> applyReplacements;
    /// Stores the finished language-model text on the dictation session and
    /// marks it as produced on the server (nothing without a session).
    std::function<void(const QString& text, const QString& prompt, std::optional<qint64> llmMs)>
        saveLanguageModelResult;
};

/// Durations the service reported, in milliseconds; left as they were when absent.
struct K4ServerDurations {
    std::optional<qint64> asrMs;
    std::optional<qint64> llmMs;
};

/// Sends the recording; returns the transcript (never the language model's
/// text, which reaches the application through the session). Throws the
/// client's error. Main thread.
QCoro::Task<TranscriptPiece> transcribeWithK4Cloud(K4DictationRequest request, K4DictationDependencies dependencies,
                                                   K4ServerDurations& durations);

} // namespace velm
