#pragma once

#include "transcription/VoiceModelStageOutput.h"
#include "util/Error.h"

#include <exception>
#include <optional>

namespace velm {

/// Failures of the OpenAI-compatible client. The dictation engine repeats a
/// transcription after `networkError`, `timeoutError` and `serverError`.
class TranscriptionError : public Error {
public:
    enum class Kind { networkError, responseError, serverError, timeoutError, jsonParsingError, unknownError };

    static TranscriptionError network(std::exception_ptr underlying);
    static TranscriptionError response(int status);
    static TranscriptionError timeout();
    static TranscriptionError jsonParsing();

    Kind kind() const { return m_kind; }
    /// The HTTP status of a response error.
    int status() const { return m_status; }
    std::exception_ptr underlyingError() const { return m_underlying; }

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
    std::exception_ptr m_underlying;
    std::optional<VoiceModelStageOutput> m_partial;
};

} // namespace velm
