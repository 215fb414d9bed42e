#pragma once

#include "transcription/VoiceModelStageOutput.h"
#include "util/Error.h"

#include <exception>
#include <optional>

namespace velm {

/// Failures of the OpenAI-compatible client. The dictation engine repeats a
/// transcription after `networkError` and `serverError`; a time-out is not
/// repeated (a server that does not answer in time rarely does on a retry).
class TranscriptionError : public Error {
public:
    enum class Kind { networkError, responseError, serverError, timeoutError, jsonParsingError, unknownError };

    static TranscriptionError network(std::exception_ptr underlying);
    static TranscriptionError response(int status);
    static TranscriptionError timeout();
    static TranscriptionError jsonParsing();
    /// A well-formed answer that holds no usable transcript; `reason` says why.
    static TranscriptionError invalidAnswer(QString reason);
    /// A success status whose answer is the service's error report.
    static TranscriptionError answerError(int status, QString message);

    Kind kind() const { return m_kind; }
    /// The HTTP status of a response error.
    int status() const { return m_status; }
    std::exception_ptr underlyingError() const { return m_underlying; }
    /// What the service or the answer's check said, when known.
    const QString& detail() const { return m_detail; }

    /// What the chunks before the failing one produced, when a long
    /// recording failed part-way: the caller keeps that text.
    const std::optional<VoiceModelStageOutput>& partialOutput() const { return m_partial; }
    TranscriptionError withPartialOutput(VoiceModelStageOutput output) const;

    QString domain() const override { return QStringLiteral("TranscriptionError"); }
    int code() const override { return int(m_kind); }
    QString localizedDescription() const override;

private:
    explicit TranscriptionError(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    int m_status = 0;
    QString m_detail;
    std::exception_ptr m_underlying;
    std::optional<VoiceModelStageOutput> m_partial;
};

} // namespace velm
